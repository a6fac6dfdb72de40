/*
 * Implements CWnd on top of an afx::Window that pairs a win32 HWND with a Qt widget. Nearly every
 * member does its work inside OnGuiThread, reading or changing the bound afx::Window and its
 * widget, and gives FALSE, 0, null or an empty rectangle when no window is bound. The m_ownsWindow
 * flag decides what teardown does: a window made through Create and AttachCreated is deleted with
 * the object, while one taken over by Attach is only unbound. Messages enter through WindowProc,
 * which tries WM_COMMAND routing, then the message map, then the built-in handlers, then the
 * window's default procedure; Default replays whichever message is being handled.
 */
#include "afxwnd.h"

#include <QApplication>
#include <QMetaObject>
#include <QScrollArea>
#include <QWidget>
#include <utility>

#include "afxapp.h"
#include "afxdd.h"
#include "afxdoc.h"
#include "afxqt.h"
#include "afxwindow.h"
#include "win32/gui_thread.h"

using win32::OnGuiThread;

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd() {
  if (!m_pWindow) return;
  // The widget may only be touched on the GUI thread, so the deletion or unbinding runs there, and
  // the call waits, which keeps the captured this valid throughout.
  OnGuiThread([&] {
    if (m_ownsWindow)
      delete m_pWindow;
    else if (m_pWindow)
      m_pWindow->Unbind(this);
  });
  m_pWindow = nullptr;
  m_hWnd = nullptr;
}

void CWnd::AttachCreated(afx::Window* window) {
  window->Bind(this);
  m_ownsWindow = true;
}

QWidget* CWnd::GetWidget() const {
  return m_pWindow ? m_pWindow->Widget() : nullptr;
}

CWnd* CWnd::FromHandle(HWND window) {
  return OnGuiThread([&]() -> CWnd* {
    afx::Window* found = afx::Window::FromHandle(window);
    return found ? found->ObjectOrStandIn() : nullptr;
  });
}

BOOL CWnd::Attach(HWND window) {
  return OnGuiThread([&]() -> BOOL {
    afx::Window* found = afx::Window::FromHandle(window);
    // Unknown handles are refused, and so is rebinding an object already tied to a different
    // window; binding again to the same window falls through to Bind, whose result is returned.
    if (!found || (m_pWindow && m_pWindow != found)) return FALSE;
    return found->Bind(this);
  });
}

// The handle is read before Unbind, so the caller gets the handle bound on entry; an owned window
// is not unbound here.
HWND CWnd::Detach() {
  return OnGuiThread([&]() -> HWND {
    const HWND window = m_hWnd;
    if (m_pWindow && !m_ownsWindow) m_pWindow->Unbind(this);
    return window;
  });
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  CWnd* item = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
  return item ? Attach(item->m_hWnd) : FALSE;
}

// Releases the window just as the destructor does, but also resets all three fields so the object
// can later Create or Attach again.
BOOL CWnd::DestroyWindow() {
  const BOOL destroyed = OnGuiThread([&]() -> BOOL {
    if (!m_pWindow) return FALSE;
    if (m_ownsWindow)
      delete m_pWindow;
    else
      m_pWindow->Unbind(this);
    m_pWindow = nullptr;
    m_hWnd = nullptr;
    m_ownsWindow = false;
    return TRUE;
  });
  // PostNcDestroy runs only when a window was really released, and only after the GUI-thread step
  // is done with the members, so an object that deletes itself there is not touched again; the
  // local copy is what gets returned.
  if (destroyed) PostNcDestroy();
  return destroyed;
}

// --- text ------------------------------------------------------------------------------------

void CWnd::SetWindowText(LPCTSTR text) {
  SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

void CWnd::GetWindowText(CString& text) const {
  text = OnGuiThread(
      [&] { return m_pWindow ? CString(std::string(m_pWindow->Text()).c_str()) : CString(); });
}

int CWnd::GetWindowText(LPTSTR buffer, int maxCount) const {
  if (maxCount <= 0) return 0;
  return static_cast<int>(
      SendMessage(WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int CWnd::GetWindowTextLength() const {
  return static_cast<int>(SendMessage(WM_GETTEXTLENGTH));
}

// --- state -----------------------------------------------------------------------------------

BOOL CWnd::EnableWindow(BOOL enable) {
  // The result is the previous disabled state, not success: enabling a disabled window gives TRUE,
  // disabling an enabled one gives FALSE, and with no window the result is FALSE.
  return OnGuiThread([&]() -> BOOL {
    if (!m_pWindow) return FALSE;
    const BOOL wasDisabled = !m_pWindow->Enabled();
    m_pWindow->SetEnabled(enable);
    return wasDisabled;
  });
}

BOOL CWnd::IsWindowEnabled() const {
  return OnGuiThread([&]() -> BOOL { return m_pWindow && m_pWindow->Enabled(); });
}

BOOL CWnd::ShowWindow(int cmdShow) {
  return OnGuiThread([&]() -> BOOL {
    if (!m_pWindow) return FALSE;
    const BOOL wasVisible = m_pWindow->Shown();
    QWidget* widget = m_pWindow->Widget();
    // Every command except SW_HIDE counts as shown; the maximise, minimise and restore calls below
    // apply only to top-level widgets, which are the only ones with a window state.
    m_pWindow->SetShown(cmdShow != SW_HIDE);
    if (widget && widget->isWindow()) {
      switch (cmdShow) {
        case SW_SHOWMAXIMIZED:
          widget->showMaximized();
          break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
          widget->showMinimized();
          break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
          widget->showNormal();
          break;
        default:
          break;
      }
    }
    if (cmdShow != SW_HIDE) m_pWindow->RefreshColours(true);
    return wasVisible;
  });
}

BOOL CWnd::IsWindowVisible() const {
  return OnGuiThread([&]() -> BOOL {
    // Walks up from this window through its parents, and any hidden one makes the answer FALSE, so
    // a shown button inside a hidden dialog is not visible; with no window the loop never runs and
    // the final check gives FALSE.
    for (const afx::Window* window = m_pWindow; window; window = window->Parent())
      if (!window->Shown()) return FALSE;
    return m_pWindow != nullptr;
  });
}

DWORD CWnd::GetStyle() const {
  return OnGuiThread([&]() -> DWORD { return m_pWindow ? m_pWindow->Style() : 0; });
}

DWORD CWnd::GetExStyle() const {
  return OnGuiThread([&]() -> DWORD { return m_pWindow ? m_pWindow->ExStyle() : 0; });
}

namespace {

// Climbs the parent widgets until one carries an afxHwnd property naming a known window. Focus on
// an inner widget therefore maps to its enclosing control, a property whose handle is no longer
// known is skipped, and the result is null when no ancestor qualifies.
CWnd* ObjectOfWidget(QWidget* widget) {
  // The window whose widget holds the focus (a combo box's edit field belongs to the combo).
  for (; widget; widget = widget->parentWidget()) {
    const QVariant handle = widget->property("afxHwnd");
    if (handle.isValid())
      if (afx::Window* window =
              afx::Window::FromHandle(reinterpret_cast<HWND>(handle.value<quintptr>())))
        return window->ObjectOrStandIn();
  }
  return nullptr;
}

}  // namespace

CWnd* CWnd::SetFocus() {
  return OnGuiThread([&]() -> CWnd* {
    CWnd* previous = ObjectOfWidget(QApplication::focusWidget());
    if (QWidget* widget = GetWidget()) widget->setFocus(Qt::OtherFocusReason);
    return previous;
  });
}

CWnd* CWnd::GetFocus() {
  return OnGuiThread([]() -> CWnd* { return ObjectOfWidget(QApplication::focusWidget()); });
}

// --- family ----------------------------------------------------------------------------------

CWnd* CWnd::GetDlgItem(int id) const {
  return OnGuiThread([&]() -> CWnd* {
    afx::Window* child = m_pWindow ? m_pWindow->Child(id) : nullptr;
    return child ? child->ObjectOrStandIn() : nullptr;
  });
}

int CWnd::GetDlgCtrlID() const {
  return OnGuiThread([&]() -> int { return m_pWindow ? m_pWindow->Id() : 0; });
}

CWnd* CWnd::GetParent() const {
  return OnGuiThread([&]() -> CWnd* {
    afx::Window* parent = m_pWindow ? m_pWindow->Parent() : nullptr;
    return parent ? parent->ObjectOrStandIn() : nullptr;
  });
}

CFrameWnd* CWnd::GetParentFrame() const {
  for (CWnd* parent = GetParent(); parent; parent = parent->GetParent())
    if (auto* frame = dynamic_cast<CFrameWnd*>(parent)) return frame;
  return nullptr;
}

// --- place -----------------------------------------------------------------------------------

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL) {
  OnGuiThread([&] {
    if (QWidget* widget = GetWidget()) widget->setGeometry(x, y, width, height);
  });
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
  // Converts the edges to a size, so {10, 20, 110, 70} moves the window to 10,20 with size 100 by
  // 50; a null rect does nothing.
  if (rect)
    MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

void CWnd::GetWindowRect(LPRECT rect) const {
  if (!rect) return;
  *rect = OnGuiThread([&]() -> RECT {
    QWidget* widget = GetWidget();
    if (!widget) return RECT{0, 0, 0, 0};
    // A top-level window reports its frame including the decorations; a child maps its own
    // top-left corner to the screen and keeps its size. Right and bottom are left plus width and
    // top plus height.
    const QRect frame = widget->isWindow()
                            ? widget->frameGeometry()
                            : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return RECT{frame.left(), frame.top(), frame.left() + frame.width(),
                frame.top() + frame.height()};
  });
}

void CWnd::GetClientRect(LPRECT rect) const {
  if (!rect) return;
  *rect = OnGuiThread([&]() -> RECT {
    QWidget* widget = GetWidget();
    if (!widget) return RECT{0, 0, 0, 0};
    QSize size = widget->size();
    // A view scrolled in its frame: the client area is the part in view.
    if (const QWidget* viewport = widget->parentWidget())
      if (auto* area = qobject_cast<const QScrollArea*>(viewport->parentWidget());
          area && area->widget() == widget)
        size = viewport->size();
    return RECT{0, 0, size.width(), size.height()};
  });
}

// --- messages and timers ---------------------------------------------------------------------

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  QCoreApplication* app = QCoreApplication::instance();
  if (!m_hWnd || !app) return FALSE;
  // The handle is copied into the queued lambda so the later send does not use this object, which
  // may be gone by the time the queue runs.
  const HWND window = m_hWnd;
  QMetaObject::invokeMethod(
      app, [=] { ::SendMessageA(window, message, wParam, lParam); }, Qt::QueuedConnection);
  return TRUE;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC callback) {
  return m_hWnd ? ::SetTimer(m_hWnd, id, elapse, callback) : 0;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
  return ::KillTimer(m_hWnd, id);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Saves the enclosing message and installs this one for Default. The outer message is restored
  // before returning, so a handler that sends another message to the same object leaves Default
  // working for the outer one.
  const CurrentMessage outer = std::exchange(m_current, CurrentMessage{message, wParam, lParam});
  LRESULT result = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) result = DefWindowProc(message, wParam, lParam);
  } else if (const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message)) {
    // Message map entries take priority over the built-in WM_CREATE and WM_CTLCOLOR dispatch
    // below.
    result = entry->pfn(this, wParam, lParam);
  } else {
    switch (message) {
      case WM_CREATE:
        result = OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));
        break;
      case WM_CTLCOLOR: {
        const auto* request = reinterpret_cast<const std::pair<CWnd*, UINT>*>(lParam);
        result = reinterpret_cast<LRESULT>(
            OnCtlColor(reinterpret_cast<CDC*>(wParam), request->first, request->second));
        break;
      }
      default:
        result = DefWindowProc(message, wParam, lParam);
    }
  }
  m_current = outer;
  return result;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Menu items and accelerators (no control behind them) are plain commands.
  return OnCmdMsg(LOWORD(wParam), lParam == 0 ? 0 : HIWORD(wParam));
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_pWindow ? m_pWindow->DefaultProc(message, wParam, lParam) : 0;
}

LRESULT CWnd::Default() {
  return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

int CWnd::OnCreate(LPCREATESTRUCT) {
  return 0;
}

void CWnd::OnTimer(UINT_PTR) {}

HBRUSH CWnd::OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
  const std::pair<CWnd*, UINT> request{control, ctlColor};
  // Builds the same control and kind pair that WindowProc unpacks for WM_CTLCOLOR; the pair lives
  // in this stack frame, so the default procedure must use it only during this call.
  return reinterpret_cast<HBRUSH>(
      DefWindowProc(WM_CTLCOLOR, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(&request)));
}

// --- data exchange and painting --------------------------------------------------------------

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  // DoDataExchange does the actual copying in the chosen direction; a refused value throws
  // CUserException, which becomes FALSE here, and any other exception passes through.
  CDataExchange exchange(this, saveAndValidate);
  try {
    DoDataExchange(&exchange);
  } catch (const CUserException&) {
    return FALSE;
  }
  return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::Invalidate(BOOL) {
  OnGuiThread([&] {
    if (!m_pWindow || !m_pWindow->Widget()) return;
    m_pWindow->RefreshColours(true);
    m_pWindow->Widget()->update();
  });
}

void CWnd::UpdateWindow() {
  OnGuiThread([&] {
    if (QWidget* widget = GetWidget(); widget && widget->isVisible()) widget->repaint();
  });
}

BOOL CWnd::RedrawWindow(LPCRECT, CRgn*, UINT flags) {
  OnGuiThread([&] {
    if (!m_pWindow || !m_pWindow->Widget()) return;
    // The rect and region are ignored and the whole widget is redrawn; RefreshColours gets true
    // when RDW_ALLCHILDREN is set or the window has any children. RDW_UPDATENOW paints at once,
    // otherwise the paint is queued.
    m_pWindow->RefreshColours((flags & RDW_ALLCHILDREN) != 0 || !m_pWindow->Children().empty());
    if (flags & RDW_UPDATENOW)
      m_pWindow->Widget()->repaint();
    else
      m_pWindow->Widget()->update();
  });
  return TRUE;
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
  return ::MessageBoxA(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

// --- creation --------------------------------------------------------------------------------

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) {
  return TRUE;
}

BOOL CWnd::Create(LPCTSTR, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext*) {
  return OnGuiThread([&]() -> BOOL {
    if (m_pWindow) return FALSE;
    QWidget* parentWidget = parent ? parent->GetWidget() : nullptr;
    auto* widget = new QWidget(parentWidget);
    widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    // The unique_ptr owns the new window object until AttachCreated takes it over, after which
    // this CWnd owns and deletes it.
    auto window = std::make_unique<afx::Window>(widget, static_cast<int>(id), style, 0,
                                                windowName ? windowName : "", parent == nullptr);
    if (parent) window->LinkParent(parent->m_pWindow);
    AttachCreated(window.release());
    // The window's visibility follows WS_VISIBLE, so a window created without that style stays
    // hidden until ShowWindow is called.
    widget->setVisible(style & WS_VISIBLE);
    return TRUE;
  });
}
