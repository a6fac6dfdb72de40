// Components and controls. Every control stands on a Qt widget that belongs to the GUI
// thread; its setters and getters may be called from any thread and reach the GUI thread
// synchronously (the Windows sent-message rule), so a worker's update is on screen before
// the worker goes on.
#pragma once

#include <vector>

#include "Graphics.h"
#include "System.h"

class QWidget;

// Owns the components created with it as owner and deletes them with itself.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  // Deletes the owned components, the last created first.
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
};

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TCursor { crDefault, crHandPoint };

class TWinControl;

class TControl : public TComponent {
 public:
  friend class TWinControl;
  ~TControl() override;

  TWinControl* Parent() const;
  void SetParent(TWinControl* parent);

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  virtual void SetBounds(int left, int top, int width, int height);

  TAlign Align() const;
  void SetAlign(TAlign align);
  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  AnsiString Hint() const;
  void SetHint(const AnsiString& hint);
  bool ShowHint() const;
  void SetShowHint(bool show);
  void SetCursor(TCursor cursor);

  // Paints the control at once (before the call returns).
  void Repaint();

  // The control's font; a control whose font was never changed shows its parent's.
  TFont* const Font;

  // The Qt widget behind the control (screenshots, tests).
  QWidget* Widget() const;

 protected:
  TControl(TComponent* owner, QWidget* widget);
  // Applies Font to the widget; GUI thread.
  virtual void ApplyFont();

 private:
  void ApplyHint();

  QWidget* widget_;
  TWinControl* parent_ = nullptr;
  TAlign align_ = alNone;
  bool visible_ = true;
  AnsiString hint_;
  bool showHint_ = false;
};

class TWinControl : public TControl {
 public:
  ~TWinControl() override;
  void SetBounds(int left, int top, int width, int height) override;
  // The widget that holds the children's widgets.
  virtual QWidget* ClientWidget() const;
  // Places the children that have an alignment into the client area.
  void AlignControls();
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(index); }

 protected:
  TWinControl(TComponent* owner, QWidget* widget);

 private:
  friend class TControl;
  std::vector<TControl*> controls_;
};
