// The class library's windows, controls, documents and application. Exports, by header:
//   afxres.h      framework ids, styles, messages and codes
//   afxobj.h      CObject, CRuntimeClass, CArchive, DECLARE_/IMPLEMENT_DYNCREATE, RUNTIME_CLASS
//   afxcoll.h     CStringArray
//   afxmsg.h      CCmdTarget, message maps (BEGIN_MESSAGE_MAP ... END_MESSAGE_MAP, ON_*)
//   afxgdi.h      COLORREF/RGB, CRect, CBrush, CPen, CFont, CBitmap, CDC
//   afxwnd.h      CWnd, CREATESTRUCT, CCreateContext
//   afxctrl.h     CButton, CEdit, CStatic, CListBox, CComboBox
//   afxdd.h       CDataExchange, DDX_Control, DDX_Text, DDX_Check, DDX_Radio, DDX_CBIndex,
//                 DDX_LBIndex
//   afxdlg.h      CDialog
//   afxdoc.h      CDocument, CView, CScrollView, CFormView, CFrameWnd, CSingleDocTemplate
//   afxapp.h      CWinApp, CCommandLineInfo, AfxGetApp, AfxGetMainWnd, AfxWinMain,
//                 AfxMessageBox, AfxEnableControlContainer
//   afxresource.h the program's resources (dialog templates, strings, bitmaps, icons, menus,
//                 accelerators)
#pragma once

#include "afx.h"
