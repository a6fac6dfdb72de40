/*
 * Implements dialog data exchange, moving values between a dialog's controls and member variables
 * in the direction given by m_bSaveAndValidate. Each DDX function first prepares its control
 * through CDataExchange, which records it as the last control, then reads or writes it with a
 * control message. A missing control, a failed attach or bad integer text ends the exchange
 * through Fail, which focuses the last prepared control and throws CUserException. Integer text is
 * checked by ParseInteger, and radio groups are read and set on the GUI thread.
 */
#include "afxdd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "afxapp.h"
#include "afxwindow.h"
#include "win32/gui_thread.h"

// Records the control so a later Fail can return focus to it, and clears the edit flag so only
// PrepareEditCtrl marks a control as an edit.
HWND CDataExchange::PrepareCtrl(int id) {
  CWnd* control = m_pDlgWnd->GetDlgItem(id);
  if (control == nullptr) Fail();
  m_hWndLastControl = control->m_hWnd;
  m_bEditLastControl = FALSE;
  return m_hWndLastControl;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  const HWND control = PrepareCtrl(id);
  m_bEditLastControl = TRUE;
  return control;
}

void CDataExchange::Fail() {
  // Focus moves only while saving, since only then did the user's input cause the failure; a
  // missing last control just throws.
  if (m_bSaveAndValidate && m_hWndLastControl) {
    if (CWnd* control = CWnd::FromHandle(m_hWndLastControl)) {
      control->SetFocus();
      // Selecting all of an edit's text lets the user type over the rejected value at once.
      if (m_bEditLastControl) ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
  }
  throw CUserException();
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // An object already bound to a window is left as it is, so repeated exchanges do not rebind it.
  if (control.m_hWnd != nullptr) return;
  const HWND window = dx->PrepareCtrl(id);
  if (!control.Attach(window)) dx->Fail();
}

namespace {

CString WindowText(HWND window) {
  const auto length = ::SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
  // The buffer is one byte longer than the reported length, and its full size is passed as the
  // maximum so the terminator fits.
  std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
  const auto copied =
      ::SendMessageA(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return CString(buffer.c_str(), static_cast<int>(copied));
}

void SetText(HWND window, LPCTSTR text) {
  ::SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

namespace afx {

// The framework's integer rule: blanks, strtol's number, blanks, nothing else; a 0 counts
// only when written as a leading '0'.
bool ParseInteger(const char* text, int& value) {
  while (IsBlank(*text)) ++text;
  // The first non-blank character is saved before parsing so the zero test can see what was
  // actually written.
  const char first = *text;
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text, &end, 10);
  // Rejects text with no digits, values strtol flags as overflowing, and longs outside int range,
  // where long is wider than int.
  if (end == text || errno == ERANGE || number < INT_MIN || number > INT_MAX) return false;
  // strtol returns 0 both for "0" and for signed forms such as "-0" or "+0"; only a zero whose
  // first character is '0' is accepted.
  if (number == 0 && first != '0') return false;
  while (IsBlank(*end)) ++end;
  // Trailing blanks are allowed, but any other leftover rejects the text: "0x10" stops parsing at
  // 'x' and fails, while " 42 " gives 42.
  if (*end != '\0') return false;
  value = static_cast<int>(number);
  return true;
}

}  // namespace afx

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  const HWND window = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate)
    value = WindowText(window);
  else
    SetText(window, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  const HWND window = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    // On failure value keeps its old contents; the message box comes before Fail because Fail
    // throws and does not return.
    if (!afx::ParseInteger(WindowText(window), value)) {
      AfxMessageBox("Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
      dx->Fail();
    }
  } else {
    CString text;
    text.Format("%d", value);
    SetText(window, text);
  }
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  const HWND window = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessageA(window, BM_GETCHECK, 0, 0));
  else
    ::SendMessageA(window, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
  const HWND window = dx->PrepareCtrl(id);
  // The radio group is built from the framework's window objects, so the whole exchange runs on
  // the GUI thread.
  win32::OnGuiThread([&] {
    const std::vector<afx::Window*> group = afx::RadioGroup(afx::Window::FromHandle(window));
    if (dx->m_bSaveAndValidate) {
      // -1 remains when no button in the group is checked.
      value = -1;
      for (std::size_t i = 0; i < group.size(); ++i)
        if (group[i]->Dispatch(BM_GETCHECK, 0, 0) == BST_CHECKED) {
          value = static_cast<int>(i);
          break;
        }
    } else {
      // Every button is set, so a value outside the group leaves all of them unchecked.
      for (std::size_t i = 0; i < group.size(); ++i)
        group[i]->Dispatch(BM_SETCHECK, static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED,
                           0);
    }
  });
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  const HWND window = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessageA(window, CB_GETCURSEL, 0, 0));
  else
    ::SendMessageA(window, CB_SETCURSEL, static_cast<WPARAM>(static_cast<std::intptr_t>(index)), 0);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
  const HWND window = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessageA(window, LB_GETCURSEL, 0, 0));
  else
    ::SendMessageA(window, LB_SETCURSEL, static_cast<WPARAM>(static_cast<std::intptr_t>(index)), 0);
}
