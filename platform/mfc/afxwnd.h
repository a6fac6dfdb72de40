// Windows of the class library. Exports:
//   CWnd, CREATESTRUCT / LPCREATESTRUCT, CCreateContext, HMENU
//
// A CWnd's window is a win32 HWND with a window procedure (so win32 SendMessageA and timers
// reach the object's message map on the GUI thread) and a Qt widget behind it. Every member
// that touches the window may be called from any thread: from another thread it is a sent
// call that waits until the GUI thread has run it (also reads such as GetWindowText, which
// therefore return only after the GUI thread has finished the handler it is in).
#pragma once

#include "afxgdi.h"
#include "afxmsg.h"

class QWidget;
class CDataExchange;
class CDocument;
class CDocTemplate;
class CFrameWnd;
class CView;
class CRgn;

namespace afx {
class Window;
}

struct HMENU__;
using HMENU = HMENU__*;

struct CREATESTRUCT {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
using LPCREATESTRUCT = CREATESTRUCT*;

// What the document template hands the frame so that it can create its view.
struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)
 public:
  CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  // A window the object created is destroyed with it; a control it was bound to stays.
  ~CWnd() override;

  HWND m_hWnd = nullptr;

  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return GetSafeHwnd(); }
  // The object bound to the window (or a lasting stand-in for a control bound to none).
  static CWnd* FromHandle(HWND window);
  // Binds this object to an existing window; FALSE when it or the window is bound already.
  BOOL Attach(HWND window);
  HWND Detach();
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  virtual BOOL DestroyWindow();

  // Text.
  void SetWindowText(LPCTSTR text);
  void GetWindowText(CString& text) const;
  int GetWindowText(LPTSTR buffer, int maxCount) const;
  int GetWindowTextLength() const;

  // State.
  BOOL EnableWindow(BOOL enable = TRUE);  // TRUE when the window was disabled before
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int cmdShow);  // TRUE when the window was visible before
  BOOL IsWindowVisible() const;  // the window and all its parents are shown
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  CWnd* SetFocus();  // returns the window that had the focus
  static CWnd* GetFocus();

  // Family.
  CWnd* GetDlgItem(int id) const;  // null when no child has the id
  int GetDlgCtrlID() const;
  CWnd* GetParent() const;
  CFrameWnd* GetParentFrame() const;

  // Place, in pixels.
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
  void GetWindowRect(LPRECT rect) const;  // on the screen
  void GetClientRect(LPRECT rect) const;

  // Messages and timers.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // Queues the message for the GUI thread and returns at once.
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC callback = nullptr);
  BOOL KillTimer(UINT_PTR id);

  // Data exchange: TRUE copies the controls into the members, FALSE the members into the
  // controls. FALSE when a value was refused (the exchange has shown why).
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  // Painting; also asks the parent for the control colours again.
  void Invalidate(BOOL erase = TRUE);
  void UpdateWindow();
  BOOL RedrawWindow(LPCRECT rect = nullptr, CRgn* region = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);

  int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);

  virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                      CWnd* parent, UINT id, CCreateContext* context = nullptr);
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);

  // The window procedure: the message map, then the window's own behaviour.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  // The Qt widget behind the window (GUI thread only); null without a window.
  QWidget* GetWidget() const;
  afx::Window* GetWindowObject() const { return m_pWindow; }

 protected:
  virtual void DoDataExchange(CDataExchange* dx);
  // The current message's default handling.
  LRESULT Default();

  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnTimer(UINT_PTR id);
  // Default colours of the control kind; returns the brush for the background.
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor);

  // Called after the window is gone; objects that own themselves delete themselves here.
  virtual void PostNcDestroy() {}

  // Used by the layer's window classes to give the object its window.
  void AttachCreated(afx::Window* window);

 private:
  friend class afx::Window;

  afx::Window* m_pWindow = nullptr;
  bool m_ownsWindow = false;
  struct CurrentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  CurrentMessage m_current{0, 0, 0};

  DECLARE_MESSAGE_MAP()
};
