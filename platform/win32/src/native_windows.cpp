#include "win32/native_windows.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>
#include <QWindow>

#include "win32/windows_messages.h"

namespace {

// Lives as a child of the widget it watches.
class NativeWindowFollower : public QObject {
 public:
  NativeWindowFollower(HWND window, QWidget* widget) : QObject(widget), window_(window) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->testAttribute(Qt::WA_WState_Created))
        win32::PublishNativeWindow(window_, widget->internalWinId());
    }
    return false;
  }

 private:
  HWND window_;
};

}  // namespace

namespace win32 {

void FollowNativeWindow(HWND window, QWidget* widget) {
  new NativeWindowFollower(window, widget);
}

void PlaceOverWindowOfAnotherProcess(QWidget* widget, HWND owner) {
  // Only the X platform takes a window of another client as a transient parent.
  if (widget->parentWidget() || QGuiApplication::platformName() != "xcb") return;
  const std::uint64_t ownerId = NativeWindowOfAnotherProcess(owner);
  if (ownerId == 0) return;
  widget->winId();  // the widget's own window, which takes the transient parent
  QWindow* ownerWindow = QWindow::fromWinId(static_cast<WId>(ownerId));
  ownerWindow->QObject::setParent(widget);
  widget->windowHandle()->setTransientParent(ownerWindow);
}

}  // namespace win32
