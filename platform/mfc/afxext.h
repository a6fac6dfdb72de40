// Control bars of the frame. Exports: CControlBar, CStatusBar, CToolBar
//
// The programs build them with the frame but never create them as windows, so they are
// objects without a window.
#pragma once

#include "afxdoc.h"

class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
};

class CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)
};

class CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)
};
