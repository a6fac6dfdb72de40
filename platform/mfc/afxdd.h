// Dialog data exchange. Exports:
//   CDataExchange, CUserException
//   DDX_Control, DDX_Text (CString, int), DDX_Check, DDX_Radio, DDX_CBIndex, DDX_LBIndex
//   afx::ParseInteger, the integer rule of DDX_Text
#pragma once

#include "afxwnd.h"

// Thrown by CDataExchange::Fail to end an exchange; UpdateData catches it.
class CUserException {};

class CDataExchange {
 public:
  CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate)
      : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlgWnd) {}

  BOOL m_bSaveAndValidate;  // TRUE: controls into members
  CWnd* m_pDlgWnd;

  // The child window with the id; a missing control ends the exchange (Fail).
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Puts the focus into the last prepared control (an edit's text selected) and ends the
  // exchange by throwing CUserException.
  [[noreturn]] void Fail();

 private:
  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
};

// Binds the object to the dialog's control once; a bound object stays bound.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
// Reads a decimal integer; anything else shows "Please enter an integer." and fails.
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked button of the group that starts at the control; -1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);

namespace afx {
// The text as DDX_Text reads an int: true with the value, or false leaving value as it was.
bool ParseInteger(const char* text, int& value);
}  // namespace afx
