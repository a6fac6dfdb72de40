// Labels, group boxes, buttons and combo boxes.
#pragma once

#include <functional>
#include <vector>

#include "Controls.h"

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* owner);

  AnsiString Caption() const;
  // "\r\n" in a caption breaks the line.
  void SetCaption(const AnsiString& caption);
  bool AutoSize() const;
  void SetAutoSize(bool autoSize);
  void SetWordWrap(bool wrap);
  void SetAlignment(TAlignment alignment);
  void Click();

  TNotifyEvent OnClick;

 private:
  void FitSize();

  AnsiString caption_;
  bool autoSize_ = true;
};

class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* owner);
  AnsiString Caption() const;
  void SetCaption(const AnsiString& caption);
};

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);

  AnsiString Caption() const;
  void SetCaption(const AnsiString& caption);
  // The default button is pressed by Enter, the cancel button by Esc, anywhere in its form.
  bool Default() const;
  void SetDefault(bool isDefault);
  bool Cancel() const;
  void SetCancel(bool isCancel);
  // A non-zero modal result is given to the form when the button is pressed.
  void SetModalResult(TModalResult result);
  // Presses the button: OnClick, then the modal result.
  void Click();

  TNotifyEvent OnClick;

 private:
  bool default_ = false;
  bool cancel_ = false;
  TModalResult modalResult_ = mrNone;
};

// A list of strings that tells its owner of every change. GUI thread only.
class TStrings {
 public:
  int Count() const { return static_cast<int>(strings_.size()); }
  const AnsiString& Strings(int index) const { return strings_.at(index); }
  int IndexOf(const AnsiString& text) const;
  int Add(const AnsiString& text);
  void Clear();

  std::function<void()> OnChange;

 private:
  std::vector<AnsiString> strings_;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* owner);
  ~TComboBox() override;

  void SetStyle(TComboBoxStyle style);
  // -1 when no entry is selected.
  int ItemIndex() const;
  void SetItemIndex(int index);
  // The selected entry; empty when none is selected.
  AnsiString Text() const;

  TStrings* const Items;
};
