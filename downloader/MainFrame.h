// The main window: a frame without a maximise box around the form view.
#pragma once

#include <afx.h>

class CMainFrame : public CFrameWnd {
 protected:
  CMainFrame();
  DECLARE_DYNCREATE(CMainFrame)

 public:
  ~CMainFrame() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // The port workers end before the view's controls go with the window.
  BOOL DestroyWindow() override;

 protected:
  // Built with the frame, never created as windows: the frame shows neither.
  CStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;

  afx_msg int OnCreate(LPCREATESTRUCT cs);

  DECLARE_MESSAGE_MAP()
};
