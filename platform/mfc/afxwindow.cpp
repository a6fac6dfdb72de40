#include "afxwindow.h"

#include <QPalette>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "afxqt.h"

namespace afx {

namespace {

std::map<HWND, Window*>& Windows() {
  static std::map<HWND, Window*> windows;
  return windows;
}

}  // namespace

Window::Window(QWidget* widget, int id, DWORD style, DWORD exStyle, const std::string& title,
               bool topLevel)
    : widget_(widget),
      id_(id),
      style_(style),
      exStyle_(exStyle),
      title_(title),
      topLevel_(topLevel) {
  // Only a top-level window gives its title to the handle. The procedure looks the Window up in
  // the map on each call, so a message to a handle that is no longer registered returns 0.
  handle_ = win32::CreateWindowHandle(topLevel ? title : std::string(),
                                      [](HWND window, UINT message, WPARAM w, LPARAM l) {
                                        Window* target = FromHandle(window);
                                        return target ? target->Dispatch(message, w, l) : 0;
                                      });
  Windows()[handle_] = this;
  if (widget) {
    // This is the palette before any WM_CTLCOLOR answer is applied; ApplyColours always starts
    // from it.
    basePalette_ = widget->palette();
    // Stores the handle on the widget as an integer property, so it can be read back from the
    // widget.
    widget->setProperty("afxHwnd", QVariant::fromValue(reinterpret_cast<quintptr>(handle_)));
  }
}

Window::~Window() {
  // Children are destroyed first, while this window is still registered and their parent pointer
  // is still valid.
  children_.clear();
  if (object_) {
    object_->m_pWindow = nullptr;
    object_->m_hWnd = nullptr;
  }
  if (standIn_) {
    standIn_->m_pWindow = nullptr;
    standIn_->m_hWnd = nullptr;
  }
  Windows().erase(handle_);
  // Windows joined through LinkParent are not owned, so they are only detached here.
  for (auto& [handle, window] : Windows())
    if (window->parent_ == this) window->parent_ = nullptr;
  win32::DestroyWindowHandle(handle_);
  // The QPointer is null if Qt already deleted the widget, in which case this deletes nothing.
  delete widget_.data();
}

Window* Window::FromHandle(HWND window) {
  const auto it = Windows().find(window);
  return it == Windows().end() ? nullptr : it->second;
}

Window* Window::Child(int id) const {
  for (const auto& child : children_)
    if (child->id_ == id) return child.get();
  return nullptr;
}

Window* Window::AddChild(std::unique_ptr<Window> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return children_.back().get();
}

CWnd* Window::ObjectOrStandIn() {
  if (object_) return object_;
  if (!standIn_) {
    standIn_ = MakeStandIn();
    standIn_->m_pWindow = this;
    standIn_->m_hWnd = handle_;
  }
  return standIn_.get();
}

std::unique_ptr<CWnd> Window::MakeStandIn() const {
  return std::make_unique<CWnd>();
}

bool Window::Bind(CWnd* object) {
  // Binding the same object again succeeds, just as Unbind ignores an object that is not bound.
  if (object_ && object_ != object) return false;
  object_ = object;
  object->m_pWindow = this;
  object->m_hWnd = handle_;
  return true;
}

void Window::Unbind(CWnd* object) {
  if (object_ != object) return;
  object_ = nullptr;
  object->m_pWindow = nullptr;
  object->m_hWnd = nullptr;
}

LRESULT Window::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  if (object_) return object_->WindowProc(message, wParam, lParam);
  return DefaultProc(message, wParam, lParam);
}

LRESULT Window::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      SetText(reinterpret_cast<LPCSTR>(lParam) ? reinterpret_cast<LPCSTR>(lParam) : "");
      return TRUE;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPSTR>(lParam);
      if (buffer == nullptr || wParam == 0) return 0;
      const std::string text = Text();
      // wParam is the buffer size including the NUL. For example, "Hello" into 4 bytes copies
      // "Hel" and returns 3.
      const std::size_t count = std::min<std::size_t>(text.size(), wParam - 1);
      std::memcpy(buffer, text.data(), count);
      buffer[count] = '\0';
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(Text().size());
    case WM_CTLCOLOR: {
      // lParam points to the (object, CTLCOLOR kind) pair built by RefreshColours. Edits and list
      // boxes get the window colour; every other kind gets the button face.
      const auto* request = reinterpret_cast<const std::pair<CWnd*, UINT>*>(lParam);
      const bool window = request->second == CTLCOLOR_EDIT || request->second == CTLCOLOR_LISTBOX;
      return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    default:
      return 0;
  }
}

void Window::SetText(const std::string& text) {
  title_ = text;
  // The title is always stored, but only a top-level window with a widget shows it.
  if (QWidget* widget = Widget(); widget && topLevel_) {
    widget->setWindowTitle(ToQString(text));
    ::SetWindowTextA(handle_, text.c_str());
  }
}

void Window::SetStyleBits(DWORD bits, bool on) {
  style_ = on ? (style_ | bits) : (style_ & ~bits);
}

void Window::SetEnabled(bool enabled) {
  SetStyleBits(WS_DISABLED, !enabled);
  if (QWidget* widget = Widget()) widget->setEnabled(enabled);
  // The parent's colour answer is asked for again after the state change.
  RefreshColours();
}

void Window::SetShown(bool shown) {
  SetStyleBits(WS_VISIBLE, shown);
  if (QWidget* widget = Widget()) widget->setVisible(shown);
}

void Window::RefreshColours(bool withChildren) {
  // refreshing_ stops a handler that triggers another refresh of this window from recursing. The
  // fresh CDC records only the colours the handler chose.
  if (parent_ && Widget() && !refreshing_) {
    refreshing_ = true;
    CDC dc;
    const std::pair<CWnd*, UINT> request{ObjectOrStandIn(), CtlColorKind()};
    const auto brush = reinterpret_cast<HBRUSH>(parent_->Dispatch(
        WM_CTLCOLOR, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(&request)));
    ApplyColours(dc, brush);
    refreshing_ = false;
  }
  if (withChildren)
    for (const auto& child : children_) child->RefreshColours(true);
}

void Window::ApplyColours(const CDC& dc, HBRUSH brush) {
  QWidget* widget = Widget();
  // Starting from the base palette each time drops the colours of an earlier answer.
  QPalette palette = basePalette_;
  if (dc.TextColorChosen()) {
    const QColor text = ToQColor(dc.GetTextColor());
    // Only the active and inactive groups change, so disabled text keeps its base colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
      for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(group, role, text);
  }
  std::optional<QColor> background;
  if (dc.BkColorChosen() && dc.GetBkMode() == OPAQUE) background = ToQColor(dc.GetBkColor());
  // A non-system brush overrides the DC's background. A system brush, like the ones DefaultProc
  // returns, adds nothing, so without a DC colour auto-fill stays off and the base palette shows.
  if (brush && !brush->system) background = brush->color;
  if (background)
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
      palette.setColor(role, *background);
  widget->setAutoFillBackground(background.has_value());
  widget->setPalette(palette);
}

void Window::NotifyParent(UINT code) {
  if (parent_)
    parent_->Dispatch(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id_), static_cast<WORD>(code)),
                      reinterpret_cast<LPARAM>(handle_));
}

std::vector<Window*> RadioGroup(Window* first) {
  std::vector<Window*> group;
  Window* parent = first ? first->Parent() : nullptr;
  if (parent == nullptr) return group;
  const auto& siblings = parent->Children();
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [&](const auto& sibling) { return sibling.get() == first; });
  // Walks the siblings in child order starting from first, stops at the next WS_GROUP item and
  // skips non-radio items in between. A window with no parent, or one not found among its parent's
  // children, gives an empty group.
  for (; it != siblings.end(); ++it) {
    Window* item = it->get();
    if (item != first && (item->Style() & WS_GROUP)) break;
    if (item->IsRadioButton()) group.push_back(item);
  }
  return group;
}

Qt::WindowFlags TopLevelFlags(DWORD style) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
  // WS_CAPTION is two style bits, so both must be set. CustomizeWindowHint makes Qt show only the
  // hints added here, and the minimize and maximize buttons come only with WS_SYSMENU.
  if ((style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
  if (style & WS_SYSMENU) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  }
  return flags;
}

}  // namespace afx
