/*
 * Runs the document, view and frame classes on Qt widgets. A single-document template creates the
 * document, then a frame (a QMainWindow whose menus and accelerators send WM_COMMAND to the
 * frame's handle), and the frame's WM_CREATE handler creates the view named in the creation
 * context. A form view builds its dialog items inside a scroll area and records their size, which
 * ResizeParentToFit uses to size the frame, once more after the window manager has framed it.
 * Commands pass from the frame to its view, the view's document, the frame itself and then the
 * application. A document and its view point at each other and each clears the other's pointer
 * when destroyed; frames and views delete themselves once their window is gone.
 */
#include "afxdoc.h"

#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <algorithm>
#include <utility>

#include "afxapp.h"
#include "afxgdiobjects.h"
#include "afxqt.h"
#include "afxwindow.h"
#include "win32/gui_thread.h"

using win32::OnGuiThread;

namespace {

// The child id that OnCreateClient gives the view it creates in the frame.
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

// The command id goes in the low word and the code in the high word: menus send 0 and accelerators
// send 1.
void SendCommand(HWND window, UINT id, WORD code) {
  ::SendMessageA(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code), 0);
}

// Recursive: an item with sub-items becomes a submenu, an item with empty text becomes a
// separator, and any other item becomes an action. Each lambda captures the handle and id by
// value, so it still works after the loop is done.
void AddMenuItems(QMenu* menu, const std::vector<afx::MenuItem>& items, HWND frame) {
  for (const afx::MenuItem& item : items) {
    if (!item.items.empty()) {
      AddMenuItems(menu->addMenu(afx::ToQString(item.text)), item.items, frame);
    } else if (item.text.empty()) {
      menu->addSeparator();
    } else {
      const UINT id = item.id;
      QObject::connect(menu->addAction(afx::ToQString(item.text)), &QAction::triggered,
                       [frame, id] { SendCommand(frame, id, 0); });
    }
  }
}

// The Qt keys of an accelerator's key: Enter is both Return and the keypad's Enter.
std::vector<int> QtKeys(const afx::ACCEL& accel) {
  // Without FVIRTKEY the key is a character code, which is passed on unchanged as the Qt key.
  if (!(accel.fVirt & FVIRTKEY)) return {accel.key};
  const WORD key = accel.key;
  if (key == VK_RETURN) return {Qt::Key_Return, Qt::Key_Enter};
  if (key == VK_ESCAPE) return {Qt::Key_Escape};
  // Both key sets are consecutive, so VK_F1 + 5 maps to Qt::Key_F1 + 5, which is F6.
  if (key >= VK_F1 && key < VK_F1 + 24) return {Qt::Key_F1 + (key - VK_F1)};
  // Virtual-key codes for digits and capital letters equal their character codes, and so do Qt's
  // key values.
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return {key};
  // Any other virtual key gives no Qt key, so the accelerator gets no shortcut.
  return {};
}

// Each Qt key gets its own shortcut, owned by the frame widget and active only while that window
// is active. For example, Ctrl+VK_RETURN gives Ctrl+Return and Ctrl+Enter, and both send the same
// command.
void AddAccelerators(QWidget* frameWidget, const std::vector<afx::ACCEL>& table, HWND frame) {
  for (const afx::ACCEL& accel : table) {
    int modifiers = 0;
    if (accel.fVirt & FSHIFT) modifiers |= Qt::SHIFT;
    if (accel.fVirt & FCONTROL) modifiers |= Qt::CTRL;
    if (accel.fVirt & FALT) modifiers |= Qt::ALT;
    for (int key : QtKeys(accel)) {
      // The modifiers are OR-ed into the key code, so the sequence has a single key combination.
      auto* shortcut = new QShortcut(QKeySequence(key | modifiers), frameWidget);
      shortcut->setContext(Qt::WindowShortcut);
      const UINT id = accel.cmd;
      QObject::connect(shortcut, &QShortcut::activated, [frame, id] { SendCommand(frame, id, 1); });
    }
  }
}

// The frame's client area around a form: scroll bars while the frame is too small for it,
// and the focus scrolls a control into view, however it got there.
QScrollArea* ScrollingArea(QWidget* form) {
  auto* area = new QScrollArea;
  area->setFrameShape(QFrame::NoFrame);
  area->setFocusPolicy(Qt::NoFocus);  // the focus goes to the controls, never to the view
  area->setWidget(form);
  // Runs on every focus change in the application. Because the area is the connection's context,
  // the connection ends when the area is destroyed.
  QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* focus) {
    const QWidget* form = area->widget();
    // Ignores a focus that was lost, and any focus outside this form, such as a control in another
    // window.
    if (!focus || !form || !form->isAncestorOf(focus)) return;
    // The whole control: ensureWidgetVisible shows only the text cursor of an edit.
    const QRect control(focus->mapTo(form, QPoint(0, 0)), focus->size());
    // Margins of half the size plus one around the centre cover the whole control. An 80x20
    // control at (300,500) gives centre (340,510) and margins 41 and 11.
    area->ensureVisible(control.center().x(), control.center().y(), control.width() / 2 + 1,
                        control.height() / 2 + 1);
  });
  return area;
}

// The client size that a frame around a form of the given size (menu bar included) takes
// in the room it has: the whole form where it fits; a side that does not fit scrolls, and the
// other side then takes that scroll bar as well while the room allows, so that one bar never
// pushes out the other.
QSize FormFit(QSize wanted, QSize room, QSize bars) {
  // Example with 16-pixel bars: wanted 510x490 in room 500x500 is not too low, but it is too wide.
  // Its horizontal bar makes 490+16=506 too high, so both sides scroll and the result is 526x506,
  // bounded to 500x500.
  const bool tooLow = wanted.height() > room.height();
  // The vertical bar's width counts only when the height already overflows.
  const bool scrollsAcross = wanted.width() + (tooLow ? bars.width() : 0) > room.width();
  // The height also overflows when the horizontal bar's height pushes it past the room.
  const bool scrollsDown =
      tooLow || wanted.height() + (scrollsAcross ? bars.height() : 0) > room.height();
  // Room is added for each bar, so the form and its bars both fit wherever the room allows.
  // boundedTo then cuts any side that still does not fit.
  if (scrollsDown) wanted.rwidth() += bars.width();
  if (scrollsAcross) wanted.rheight() += bars.height();
  return wanted.boundedTo(room);
}

// Fits a frame to its form within the limit and the work area of the frame's screen, the
// window manager's frame (title bar, borders) included once the frame has one.
void FitFrameToForm(QMainWindow* window, QSize form, QSize limit, bool fixedSize) {
  // The menu bar lies inside the window's size, above the form, so its height is added to the
  // form's.
  const int menuHeight = window->menuWidget() ? window->menuWidget()->sizeHint().height() : 0;
  QSize room = limit;
  if (const QScreen* screen = window->screen()) {
    // The decoration is zero until the window manager has framed the window. Taking it from the
    // work area keeps the outer frame on the screen.
    const QSize decoration = window->frameGeometry().size() - window->size();
    room = room.boundedTo(screen->availableGeometry().size() - decoration);
  }
  QSize bars;
  // Only a scroll area as the central widget (a form view) gets room for bars; otherwise the bars
  // stay 0x0.
  if (const auto* area = qobject_cast<QScrollArea*>(window->centralWidget()))
    bars = QSize(area->verticalScrollBar()->sizeHint().width(),
                 area->horizontalScrollBar()->sizeHint().height());
  window->resize(FormFit(QSize(form.width(), form.height() + menuHeight), room, bars));
  // setFixedSize sets both the minimum and the maximum to the size just fitted, so the user cannot
  // resize the frame.
  if (fixedSize) window->setFixedSize(window->size());
}

// Fits the frame once more when a window manager has put its frame around it, which it does
// only after the frame is shown. The limit is the first fit's: a side that the title bar
// makes too short may still give the other side its scroll bar.
class FitWhenFramed : public QObject {
 public:
  // Because the window is its parent, this object is deleted with the window if no fit ever
  // happens.
  FitWhenFramed(QMainWindow* window, QSize form, QSize limit, bool fixedSize)
      : QObject(window), window_(window), form_(form), limit_(limit), fixedSize_(fixedSize) {
    // One at a time: a later fit replaces the one before.
    delete window->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly);
    setObjectName(kName);
    // Watches the window's own Move and Resize events to see when it is framed.
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The frame geometry differs from the widget size only once the window manager has added its
    // decoration.
    if (watched == window_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        window_->frameGeometry().size() != window_->size()) {
      // The filter is removed first, so the resize that the fit makes does not come back into this
      // filter.
      window_->removeEventFilter(this);
      FitFrameToForm(window_, form_, limit_, fixedSize_);
      // deleteLater, because this object is still running inside its own eventFilter.
      deleteLater();
    }
    // The event always goes on to the window.
    return false;
  }

 private:
  // The object name by which the constructor finds and replaces an earlier fit on the same window.
  static constexpr const char* kName = "fit when framed";
  QMainWindow* window_;
  QSize form_;
  QSize limit_;
  bool fixedSize_;
};

}  // namespace

// --- document --------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

// The view keeps no pointer to the document once the document is gone.
CDocument::~CDocument() {
  if (m_pView) m_pView->m_pDocument = nullptr;
}

// OpenDocumentFile calls this again to empty the single existing document. DeleteContents is the
// hook where subclasses clear their data.
BOOL CDocument::OnNewDocument() {
  DeleteContents();
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::Serialize(CArchive&) {}

// Only stores the title; InitialUpdateFrame puts it into the frame's window text.
void CDocument::SetTitle(LPCTSTR title) {
  m_strTitle = title;
}

// --- views -----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)
IMPLEMENT_DYNAMIC(CFormView, CScrollView)

BEGIN_MESSAGE_MAP(CView, CWnd)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CScrollView, CView)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CFormView, CScrollView)
END_MESSAGE_MAP()

CView::CView() = default;

// Clears the document's back-pointer only if it still points at this view, so a newer view stays
// linked.
CView::~CView() {
  if (m_pDocument && m_pDocument->m_pView == this) m_pDocument->m_pView = nullptr;
}

// The view's own handlers come first; the document gets only the commands the view did not handle.
BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CView::OnInitialUpdate() {
  Invalidate();
}

void CView::OnDraw(CDC*) {}

// Printing and preview run the same sequence and differ only in the flag they set.
// OnPreparePrinting returning FALSE stops it before anything is drawn.
void CView::OnFilePrint() {
  CPrintInfo info;
  info.m_bDirect = FALSE;
  if (!OnPreparePrinting(&info)) return;
  CDC dc;  // no printer behind it: the page stays empty
  OnBeginPrinting(&dc, &info);
  OnPrint(&dc, &info);
  OnEndPrinting(&dc, &info);
}

void CView::OnFilePrintPreview() {
  CPrintInfo info;
  info.m_bPreview = TRUE;
  if (!OnPreparePrinting(&info)) return;
  CDC dc;
  OnBeginPrinting(&dc, &info);
  OnPrint(&dc, &info);
  OnEndPrinting(&dc, &info);
}

// With the default DoPreparePrinting this always returns TRUE, so printing goes on unless a
// subclass overrides it.
BOOL CView::OnPreparePrinting(CPrintInfo* info) {
  return DoPreparePrinting(info);
}
void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
// Printing draws the page through the same OnDraw that draws the screen.
void CView::OnPrint(CDC* dc, CPrintInfo*) {
  OnDraw(dc);
}
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

BOOL CView::DoPreparePrinting(CPrintInfo*) {
  return TRUE;
}

// The view must be allocated on the heap, as OnCreateClient does through CreateObject.
void CView::PostNcDestroy() {
  delete this;
}

// Does nothing without a parent frame, or when the frame's widget is not a QMainWindow. A frame
// without WS_THICKFRAME is fixed at the fitted size.
void CScrollView::ResizeParentToFit(BOOL shrinkOnly) {
  CFrameWnd* frame = GetParentFrame();
  if (!frame) return;
  OnGuiThread([&] {
    auto* window = qobject_cast<QMainWindow*>(frame->GetWidget());
    if (!window) return;
    const QSize form(m_totalSize.cx, m_totalSize.cy);
    const bool fixedSize = !(frame->GetStyle() & WS_THICKFRAME);
    // When shrinkOnly is set the current size is the limit; otherwise only the screen's work area
    // limits the fit.
    const QSize limit = shrinkOnly ? window->size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    FitFrameToForm(window, form, limit, fixedSize);
    // Equal sizes mean there is no decoration yet, so the fit is repeated once the window manager
    // has framed the window.
    if (window->frameGeometry().size() == window->size())
      new FitWhenFramed(window, form, limit, fixedSize);
  });
}

CFormView::CFormView(UINT templateId) : m_nIDTemplate(templateId) {}

// Fails when the template resource is missing or the view already has a window. The form's style
// combines the caller's style with the template's style.
BOOL CFormView::Create(LPCTSTR, LPCTSTR, DWORD style, const RECT&, CWnd* parent, UINT id,
                       CCreateContext*) {
  return OnGuiThread([&]() -> BOOL {
    const afx::DialogTemplate* form = afx::FindDialog(m_nIDTemplate);
    if (form == nullptr || GetWindowObject() != nullptr) return FALSE;
    QWidget* parentWidget = parent ? parent->GetWidget() : nullptr;
    auto* widget = new QWidget(parentWidget);
    widget->setFont(afx::DialogFont(*form));
    auto window = std::make_unique<afx::Window>(widget, static_cast<int>(id), style | form->style,
                                                form->exStyle, "", false);
    if (parent) window->LinkParent(parent->GetWindowObject());
    // Ownership passes to AttachCreated, and created stays usable for building the items.
    afx::Window* created = window.release();
    AttachCreated(created);
    // The built items set both the widget's size and m_totalSize, which ResizeParentToFit later
    // reads.
    const QSize size = afx::BuildDialogItems(created, *form);
    m_totalSize = CSize(size.width(), size.height());
    widget->resize(size);
    // Only a QMainWindow parent gets the form as its scrolling central widget.
    if (auto* frame = qobject_cast<QMainWindow*>(parentWidget))
      frame->setCentralWidget(ScrollingArea(widget));
    // OnCreateClient passes WS_VISIBLE, so a view created in a frame is shown.
    widget->setVisible(style & WS_VISIBLE);
    created->RefreshColours(true);
    return TRUE;
  });
}

// UpdateData(FALSE) copies the member values into the controls before the base class invalidates
// the view.
void CFormView::OnInitialUpdate() {
  UpdateData(FALSE);
  CScrollView::OnInitialUpdate();
}

// --- frame -----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() = default;

// Only an empty style gets the default.
BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (cs.style == 0) cs.style = static_cast<LONG>(WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE);
  return TRUE;
}

// Calls happen in this order: the title comes from doc string 0, then PreCreateWindow may change
// the CREATESTRUCT, then the Qt window is built, and only then does WM_CREATE create the view.
BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  m_nIDResource = resourceId;
  CString title;
  if (context && context->m_pNewDocTemplate) context->m_pNewDocTemplate->GetDocString(title, 0);
  CREATESTRUCT cs{};
  cs.lpCreateParams = context;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = title;
  cs.hwndParent = parent ? parent->m_hWnd : nullptr;
  if (!PreCreateWindow(cs)) return FALSE;
  const DWORD finalStyle = static_cast<DWORD>(cs.style);
  const bool created = OnGuiThread([&]() -> bool {
    // The frame is a top-level window with no Qt parent, and its window flags come from the final
    // style.
    auto* widget = new QMainWindow(nullptr, afx::TopLevelFlags(finalStyle));
    // Closing the Qt window does not delete the widget.
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    // A new frame may take the screen's whole work area: fitting it to its form by shrinking
    // then gives the form's size wherever that fits, and a frame that scrolls where it does not.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      widget->resize(screen->availableGeometry().size());
    widget->setWindowTitle(afx::ToQString(cs.lpszName));
    // The visible bit is taken out of the style given to the window object, whatever the final
    // style asked for.
    auto window = std::make_unique<afx::Window>(widget, 0, finalStyle & ~WS_VISIBLE, 0,
                                                cs.lpszName ? cs.lpszName : "", true);
    // The handle is read before ownership passes, because every menu and accelerator command is
    // sent to the handle.
    const HWND handle = window->Handle();
    AttachCreated(window.release());
    if (const auto* menu = afx::FindMenu(resourceId)) {
      // A top-level item without sub-items becomes an action directly on the menu bar; any other
      // item becomes a menu.
      for (const afx::MenuItem& popup : *menu) {
        if (popup.items.empty()) {
          const UINT id = popup.id;
          QObject::connect(widget->menuBar()->addAction(afx::ToQString(popup.text)),
                           &QAction::triggered, [handle, id] { SendCommand(handle, id, 0); });
        } else {
          AddMenuItems(widget->menuBar()->addMenu(afx::ToQString(popup.text)), popup.items, handle);
        }
      }
    }
    // Accelerators and the icon are each optional for a resource id.
    if (const auto* table = afx::FindAccelerators(resourceId))
      AddAccelerators(widget, *table, handle);
    if (HICON icon = afx::LoadIconResource(resourceId))
      widget->setWindowIcon(QIcon(QPixmap::fromImage(icon->image)));
    return true;
  });
  if (!created) return FALSE;
  // The CREATESTRUCT travels in lParam, and OnCreate takes the creation context from it. When it
  // returns FALSE the frame is already deleted, so callers must not touch it again.
  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow();  // the frame deletes itself
    return FALSE;
  }
  return TRUE;
}

// Maps OnCreateClient's BOOL to the WM_CREATE result: 0 to continue, -1 to fail.
int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
  return OnCreateClient(cs, static_cast<CCreateContext*>(cs ? cs->lpCreateParams : nullptr)) ? 0
                                                                                             : -1;
}

// With no view class the frame succeeds without a view. The document and view are linked in both
// directions before the view's Create runs. A view whose creation fails has no window, so it is
// deleted directly, and its destructor clears the document's pointer.
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
  if (!context || !context->m_pNewViewClass) return TRUE;
  auto* view = static_cast<CView*>(context->m_pNewViewClass->CreateObject());
  if (!view) return FALSE;
  view->m_pDocument = context->m_pCurrentDoc;
  if (context->m_pCurrentDoc) context->m_pCurrentDoc->m_pView = view;
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(), this, AFX_IDW_PANE_FIRST,
                    context)) {
    delete view;
    return FALSE;
  }
  m_pViewActive = view;
  return TRUE;
}

void CFrameWnd::RecalcLayout(BOOL) {
  OnGuiThread([&] {
    if (QWidget* widget = GetWidget()) widget->updateGeometry();
  });
}

// With FWS_ADDTOTITLE the title is the document title followed by doc string 0. For example,
// "Untitled" and "Notes" give "Untitled - Notes".
void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible) {
  if (doc && (GetStyle() & FWS_ADDTOTITLE) && doc->GetDocTemplate()) {
    CString name;
    doc->GetDocTemplate()->GetDocString(name, 0);
    SetWindowText(doc->GetTitle() + " - " + name);
  }
  if (m_pViewActive) m_pViewActive->OnInitialUpdate();
  if (makeVisible) RecalcLayout();
}

CDocument* CFrameWnd::GetActiveDocument() const {
  return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

// The pointer is cleared before the view is destroyed, so command routing can no longer reach it.
// A view with a window deletes itself when the window goes.
BOOL CFrameWnd::DestroyWindow() {
  if (CView* view = std::exchange(m_pViewActive, nullptr)) {
    if (!view->DestroyWindow()) delete view;  // a view without a window deletes nothing itself
  }
  return CWnd::DestroyWindow();
}

// The application's main window pointer is cleared before the frame deletes itself.
void CFrameWnd::PostNcDestroy() {
  if (AfxGetApp() && AfxGetApp()->m_pMainWnd == this) AfxGetApp()->m_pMainWnd = nullptr;
  delete this;
}

// The view is tried before the frame, so a view handler takes precedence over a frame handler for
// the same command.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// --- document templates ----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                           CRuntimeClass* viewClass)
    : m_nIDResource(resourceId),
      m_pDocClass(docClass),
      m_pFrameClass(frameClass),
      m_pViewClass(viewClass) {}

CDocTemplate::~CDocTemplate() = default;

// The parts are separated by '\n'. For "Notes\nUntitled", index 1 gives "Untitled", and index 2
// returns FALSE. The text is emptied first, so any failure leaves it empty.
BOOL CDocTemplate::GetDocString(CString& text, int index) const {
  CString whole;
  text.Empty();
  if (!whole.LoadString(m_nIDResource)) return FALSE;
  int start = 0;
  for (int part = 0; part < index; ++part) {
    start = whole.Find('\n', start);
    if (start < 0) return FALSE;
    ++start;
  }
  const int end = whole.Find('\n', start);
  text = end < 0 ? whole.Mid(start) : whole.Mid(start, end - start);
  return TRUE;
}

CSingleDocTemplate::CSingleDocTemplate(UINT resourceId, CRuntimeClass* docClass,
                                       CRuntimeClass* frameClass, CRuntimeClass* viewClass)
    : CDocTemplate(resourceId, docClass, frameClass, viewClass) {}

// The template owns the single document and deletes it.
CSingleDocTemplate::~CSingleDocTemplate() {
  delete m_pOnlyDoc;
}

// The single document is created once; later calls only empty it again and return it, or null when
// OnNewDocument fails.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR pathName, BOOL makeVisible) {
  if (m_pOnlyDoc) {
    // One document: a new one empties the existing document and keeps its windows.
    return m_pOnlyDoc->OnNewDocument() ? m_pOnlyDoc : nullptr;
  }
  CDocument* doc = nullptr;
  CFrameWnd* frame = nullptr;
  try {
    doc = static_cast<CDocument*>(m_pDocClass->CreateObject());
    if (!doc) return nullptr;
    doc->m_pDocTemplate = this;
    CString name;
    // The path only sets the title; nothing is read from the file. The title is the text after the
    // first '/' or the first '\\', whichever comes later.
    if (pathName && *pathName) {
      name = pathName;
      const int slash = std::max(name.Find('/'), name.Find('\\'));
      if (slash >= 0) name = name.Mid(slash + 1);
    } else {
      // Without a path the title is doc string 1, or "Untitled" when that string is empty.
      GetDocString(name, 1);
      if (name.IsEmpty()) name = "Untitled";
    }
    doc->SetTitle(name);
    CCreateContext context;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pCurrentDoc = doc;
    context.m_pNewDocTemplate = this;
    frame = static_cast<CFrameWnd*>(m_pFrameClass->CreateObject());
    if (!frame ||
        !frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
      // A frame whose creation failed has deleted itself.
      delete doc;
      return nullptr;
    }
    // OnNewDocument runs after the frame and view exist. When it fails, destroying the frame also
    // takes the view with it.
    if (!doc->OnNewDocument()) {
      frame->DestroyWindow();
      delete doc;
      return nullptr;
    }
  } catch (...) {
    // A constructor or creation handler failed: nothing of the new document stays.
    if (frame) {
      // A frame that has a window deletes itself through DestroyWindow; one that never got a
      // window is deleted here.
      if (frame->GetSafeHwnd())
        frame->DestroyWindow();
      else
        delete frame;
    }
    delete doc;
    return nullptr;
  }
  // The document is stored only after everything has succeeded. The first frame becomes the
  // application's main window.
  m_pOnlyDoc = doc;
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == nullptr) app->m_pMainWnd = frame;
  frame->InitialUpdateFrame(doc, makeVisible);
  return doc;
}
