// Forms and the application object.
#pragma once

#include <exception>
#include <functional>

#include "Controls.h"
#include "StdCtrls.h"
#include "win32/types.h"

class QEventLoop;
class QVBoxLayout;
class TMainMenu;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TPosition { poDesigned, poScreenCenter, poDesktopCenter };

using TBorderIcons = unsigned;
constexpr TBorderIcons biSystemMenu = 1;
constexpr TBorderIcons biMinimize = 2;
constexpr TBorderIcons biMaximize = 4;

using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

template <class C>
TCloseQueryEvent Handler(C* object, void (C::*method)(TObject*, bool&)) {
  return [object, method](TObject* sender, bool& canClose) { (object->*method)(sender, canClose); };
}
template <class C>
TCloseEvent Handler(C* object, void (C::*method)(TObject*, TCloseAction&)) {
  return [object, method](TObject* sender, TCloseAction& action) {
    (object->*method)(sender, action);
  };
}

// A top-level window with a window handle that FindWindowA sees under the caption. Its
// components are placed at absolute positions in the client area below the menu.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  AnsiString Caption() const;
  void SetCaption(const AnsiString& caption);
  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  void SetBorderStyle(TFormBorderStyle style);
  void SetBorderIcons(TBorderIcons icons);
  void SetPosition(TPosition position);
  void SetMenu(TMainMenu* menu);
  HWND Handle() const { return handle_; }

  void Show();
  void Hide();
  // Asks OnCloseQuery, then runs OnClose and hides the form; a modal form ends its modal
  // loop with mrCancel, the main form ends the application.
  void Close();
  TModalResult ShowModal();
  bool Modal() const { return modalLoop_ != nullptr; }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result);

  QWidget* ClientWidget() const override { return client_; }

  TNotifyEvent OnCreate;
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;

 protected:
  // Fires OnCreate. A form's constructor calls it last, once its components stand.
  void DoCreate();

 private:
  friend class FormWindow;
  // Enter presses the default button, Esc the cancel button.
  void PressButton(bool defaultButton);
  bool CloseQuery();
  TCloseAction DoClose();
  void ApplyWindowFlags();
  void PlaceOnScreen();

  QWidget* client_;
  QVBoxLayout* layout_;
  HWND handle_;
  AnsiString caption_;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TPosition position_ = poDesigned;
  TModalResult modalResult_ = mrNone;
  QEventLoop* modalLoop_ = nullptr;
};

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Binds the GUI thread to the caller when none is bound yet; the entry point has made the
  // Qt application.
  void Initialize();
  AnsiString Title() const { return title_; }
  // The caption of the standard exception box.
  void SetTitle(const AnsiString& title) { title_ = title; }

  // Creates a form owned by the application; the first one becomes the main form.
  template <class T>
  void CreateForm(T*& reference) {
    reference = new T(this);
    if (!mainForm_) mainForm_ = reference;
  }
  TForm* MainForm() const { return mainForm_; }
  // Shows the main form and runs the message loop until the application is terminated.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }

  // A modal message box owned by the main form (MB_* flags); returns the button pressed.
  int MessageBox(const AnsiString& text, const AnsiString& caption, int flags);
  // The standard box for an exception: its message, the title as caption, a stop icon.
  void ShowException(const std::exception& error);
  // Runs an event handler; an exception escaping it is shown, as the message loop does.
  void HandleEvent(const std::function<void()>& handler);

 private:
  friend class TForm;
  void FormDestroyed(TForm* form);

  AnsiString title_;
  TForm* mainForm_ = nullptr;
  QEventLoop* loop_ = nullptr;
  bool terminated_ = false;
};

extern TApplication* Application;
