// The downloader's class library. Exports:
//   afxstr.h   TCHAR, LPTSTR, LPCTSTR, CString
//   afxfile.h  CFile (open flags), CFileException, CStdioFile
//   afxwin.h   lists the window headers: afxres.h, afxobj.h, afxcoll.h, afxmsg.h, afxgdi.h,
//              afxwnd.h, afxctrl.h, afxdd.h, afxdlg.h, afxdoc.h, afxapp.h, afxresource.h
//   afxcmn.h   CProgressCtrl
//   afxdlgs.h  CFileDialog
//   afxext.h   CStatusBar, CToolBar
#pragma once

#include <windows.h>

#include "afxapp.h"
#include "afxcmn.h"
#include "afxcoll.h"
#include "afxctrl.h"
#include "afxdd.h"
#include "afxdlg.h"
#include "afxdlgs.h"
#include "afxdoc.h"
#include "afxext.h"
#include "afxfile.h"
#include "afxgdi.h"
#include "afxmsg.h"
#include "afxobj.h"
#include "afxres.h"
#include "afxresource.h"
#include "afxstr.h"
#include "afxwnd.h"
