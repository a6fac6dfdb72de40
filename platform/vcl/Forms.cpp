/*
 * Builds forms on a top-level FormWindow that holds a fixed-size vertical layout with an optional
 * menu bar above the client widget. A native handle follows the window for its caption and for
 * WM_CLOSE. The close box, WM_CLOSE and Close all lead to CloseQuery and DoClose; for a modal form
 * these run inside ShowModal's loop. TApplication is a static object that owns the forms, runs the
 * event loop until Terminate, and passes handlers through HandleEvent so that an exception they
 * throw is shown.
 */
#include "Forms.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "GuiThread.h"
#include "Menus.h"
#include "QtBridge.h"
#include "win32/dialogs.h"
#include "win32/native_windows.h"

namespace {
// As a static object, its destructor deletes any forms still owned at program exit.
TApplication applicationObject;
}  // namespace
TApplication* Application = &applicationObject;

// The form's top-level window: the close box and Alt+F4 ask the form, Enter and Esc press
// its default and cancel buttons.
class FormWindow : public QWidget {
 public:
  explicit FormWindow(TForm* form) : form_(form) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // Ignoring the event keeps Qt from closing the window itself; Close decides instead.
    event->ignore();
    Application->HandleEvent([this] { form_->Close(); });
  }
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // Nothing happens when no default button is both visible and enabled.
        form_->PressButton(true);
        break;
      case Qt::Key_Escape:
        form_->PressButton(false);
        break;
      default:
        // Every other key goes on to Qt's normal handling.
        QWidget::keyPressEvent(event);
    }
  }

 private:
  TForm* form_;
};

namespace {
// A window of a dialog border cannot be widened by the operator: it is as wide as its client
// area, or as its title needs where that is wider (the room goes to the right of the client).
void FitToTitle(QWidget* window, const QWidget* client, const AnsiString& title) {
  // For example, if the title needs 300 and the client's minimum width is 200, the right margin is
  // 100. If the title needs only 150, the margin is max(0,-50)=0.
  const int room = win32::WindowWidthForTitle(title.str()) - client->minimumWidth();
  window->layout()->setContentsMargins(0, 0, std::max(0, room), 0);
}
}  // namespace

TForm::TForm(TComponent* owner)
    : TWinControl(owner, new FormWindow(this)), client_(new QWidget), layout_(new QVBoxLayout) {
  Widget()->setLayout(layout_);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  // The fixed-size constraint ties the window to the layout's size hint, so the window follows the
  // client's fixed size.
  layout_->setSizeConstraint(QLayout::SetFixedSize);
  layout_->addWidget(client_);
  // The handle starts with an empty caption until SetCaption sets one. WM_CLOSE takes the same
  // path as the close box, and the procedure returns 0 for every message.
  handle_ = win32::CreateWindowHandle("", [this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_CLOSE) Application->HandleEvent([this] { Close(); });
    return 0;
  });
  win32::FollowNativeWindow(handle_, Widget());
  // New forms start hidden, and Show places them on screen the first time.
  SetVisible(false);
  // This runs inside the constructor, so it calls the TForm or TControl version and not a subclass
  // override.
  ApplyFont();
  ApplyWindowFlags();
}

TForm::~TForm() {
  DestroyComponents();  // the components go while the form still stands
  // Clears mainForm_ so that message boxes no longer use this form's handle.
  Application->FormDestroyed(this);
  if (QWidget* bar = layout_->menuBar()) {
    layout_->setMenuBar(nullptr);
    // Without this, deleting the window widget in ~TControl would delete the bar as one of its
    // children.
    bar->setParent(nullptr);  // the bar belongs to its main menu
  }
  win32::DestroyWindowHandle(handle_);
}

AnsiString TForm::Caption() const {
  return vcl::OnGuiThread([&] { return caption_; });
}

void TForm::SetCaption(const AnsiString& caption) {
  vcl::OnGuiThread([&] {
    caption_ = caption;
    Widget()->setWindowTitle(vcl::ToQString(caption));
    // Keeps the native window text the same as the Qt title.
    SetWindowTextA(handle_, caption.c_str());
  });
}

int TForm::ClientWidth() const {
  return vcl::OnGuiThread([&] { return client_->width(); });
}
int TForm::ClientHeight() const {
  return vcl::OnGuiThread([&] { return client_->height(); });
}

// Forms keep the client size they were designed with.
void TForm::SetClientWidth(int width) {
  vcl::OnGuiThread([&] {
    client_->setFixedWidth(width);
    // Children are laid out again against the new client width.
    AlignControls();
  });
}
void TForm::SetClientHeight(int height) {
  vcl::OnGuiThread([&] {
    client_->setFixedHeight(height);
    AlignControls();
  });
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  vcl::OnGuiThread([&] {
    borderStyle_ = style;
    ApplyWindowFlags();
  });
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  vcl::OnGuiThread([&] {
    borderIcons_ = icons;
    ApplyWindowFlags();
  });
}

void TForm::ApplyWindowFlags() {
  // A bsDialog form gets no minimize or maximize button, whatever borderIcons_ says.
  Qt::WindowFlags flags = borderStyle_ == bsDialog ? Qt::Dialog : Qt::Window;
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (borderIcons_ & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (borderStyle_ != bsDialog) {
    if (borderIcons_ & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
    if (borderIcons_ & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
  }
  Widget()->setWindowFlags(flags);
}

void TForm::SetPosition(TPosition position) {
  vcl::OnGuiThread([&] { position_ = position; });
}

void TForm::PlaceOnScreen() {
  // poScreenCenter and poDesktopCenter both centre the form on the primary screen's available
  // area.
  if (position_ == poDesigned) return;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // adjustSize runs first so that frameGeometry reports the laid-out size.
  Widget()->adjustSize();
  const QRect area = screen->availableGeometry();
  QRect frame = Widget()->frameGeometry();
  frame.moveCenter(area.center());
  Widget()->move(frame.topLeft());
}

void TForm::SetMenu(TMainMenu* menu) {
  vcl::OnGuiThread([&] { layout_->setMenuBar(menu ? menu->MenuBar() : nullptr); });
}

void TForm::Show() {
  vcl::OnGuiThread([&] {
    if (borderStyle_ == bsDialog) FitToTitle(Widget(), client_, caption_);
    // Placement happens only when the form is hidden, so a visible form the operator has moved
    // stays where it is.
    if (!Visible()) PlaceOnScreen();
    SetVisible(true);
    Widget()->raise();
    Widget()->activateWindow();
  });
}

void TForm::Hide() {
  SetVisible(false);
}

void TForm::Close() {
  vcl::OnGuiThread([&] {
    if (modalLoop_) {
      // OnCloseQuery and OnClose are not asked here, so ShowModal does not ask them twice.
      SetModalResult(mrCancel);  // the modal loop asks and closes
      return;
    }
    if (!CloseQuery()) return;
    if (DoClose() == caNone) return;
    Hide();
    // Closing any other form only hides it.
    if (Application->MainForm() == this) Application->Terminate();
  });
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

TCloseAction TForm::DoClose() {
  // caNone keeps the form open. caFree and caMinimize hide it just as caHide does.
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  return action;
}

TModalResult TForm::ShowModal() {
  vcl::RequireGuiThread();
  QEventLoop loop;
  modalLoop_ = &loop;
  modalResult_ = mrNone;
  Widget()->setWindowModality(Qt::ApplicationModal);
  Show();
  for (;;) {
    // The loop is entered only when no result is set yet, because SetModalResult may already have
    // set one.
    if (modalResult_ == mrNone) loop.exec();
    if (modalResult_ == mrNone) modalResult_ = mrCancel;  // the application ends
    // If OnCloseQuery refuses, the result goes back to mrNone and the loop waits again. The next
    // line ends that once the application has been terminated.
    if (CloseQuery() && DoClose() != caNone) break;
    if (Application->Terminated()) break;
    modalResult_ = mrNone;
  }
  modalLoop_ = nullptr;
  Hide();
  // Modality is reset so that a later Show opens the form modeless.
  Widget()->setWindowModality(Qt::NonModal);
  return modalResult_;
}

void TForm::SetModalResult(TModalResult result) {
  vcl::OnGuiThread([&] {
    modalResult_ = result;
    // Setting mrNone only stores it and leaves the loop running.
    if (modalLoop_ && result != mrNone) modalLoop_->quit();
  });
}

namespace {
// Searches depth first in controls_ order and returns the first visible, enabled match, so a
// button earlier in the list wins over one nested in a later container.
TButton* FindButton(const TWinControl* parent, bool defaultButton) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* control = parent->Controls(i);
    if (auto* button = dynamic_cast<TButton*>(control)) {
      const bool wanted = defaultButton ? button->Default() : button->Cancel();
      if (wanted && button->Visible() && button->Enabled()) return button;
    }
    if (auto* container = dynamic_cast<TWinControl*>(control)) {
      if (TButton* found = FindButton(container, defaultButton)) return found;
    }
  }
  return nullptr;
}
}  // namespace

void TForm::PressButton(bool defaultButton) {
  if (TButton* button = FindButton(this, defaultButton)) {
    // The click runs through HandleEvent, so an exception from its handler is shown in the
    // standard box.
    Application->HandleEvent([button] { button->Click(); });
  }
}

void TForm::DoCreate() {
  if (OnCreate) Application->HandleEvent([this] { OnCreate(this); });
}

TApplication::TApplication() : TComponent(nullptr) {}

// The forms go while the application still stands: their destructors call back into it.
TApplication::~TApplication() {
  DestroyComponents();
}

void TApplication::Initialize() {
  if (!win32::IsGuiThread()) win32::BindGuiThread();
}

void TApplication::Run() {
  vcl::RequireGuiThread();
  // Without a main form, Run returns at once.
  if (!mainForm_) return;
  mainForm_->Show();
  QEventLoop loop;
  loop_ = &loop;
  // A Terminate that came before Run sets only the flag, because loop_ is still null then; this
  // check keeps the loop from starting.
  if (!terminated_) loop.exec();
  loop_ = nullptr;
}

void TApplication::Terminate() {
  terminated_ = true;
  if (loop_) loop_->quit();
}

int TApplication::MessageBox(const AnsiString& text, const AnsiString& caption, int flags) {
  // When there is no main form, the box has no owner window.
  return MessageBoxA(mainForm_ ? mainForm_->Handle() : nullptr, text.c_str(), caption.c_str(),
                     static_cast<UINT>(flags));
}

void TApplication::ShowException(const std::exception& error) {
  MessageBoxA(mainForm_ ? mainForm_->Handle() : nullptr, error.what(), title_.c_str(),
              MB_OK | MB_ICONERROR);
}

void TApplication::HandleEvent(const std::function<void()>& handler) {
  try {
    // Only std::exception is caught and shown; any other exception passes on to the caller.
    handler();
  } catch (const std::exception& error) {
    ShowException(error);
  }
}

void TApplication::FormDestroyed(TForm* form) {
  // Any other form leaves the main form as it is.
  if (mainForm_ == form) mainForm_ = nullptr;
}
