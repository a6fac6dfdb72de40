// The standard controls as objects over their windows (bound to a dialog item with
// DDX_Control). Each member is the control's message sent to its window, so it works from
// any thread and behaves as the message does. Exports:
//   CButton, CEdit, CStatic, CListBox, CComboBox
#pragma once

#include "afxwnd.h"

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  int GetCheck() const;  // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE
  void SetCheck(int check);
  UINT GetButtonStyle() const;
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  void SetSel(int start, int end, BOOL noScroll = FALSE);  // 0, -1: all
  BOOL SetReadOnly(BOOL readOnly = TRUE);
};

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  // Shows the bitmap (the control does not own it); returns the bitmap shown before.
  HBITMAP SetBitmap(HBITMAP bitmap);
  HBITMAP GetBitmap() const;
  HICON SetIcon(HICON icon);
  HICON GetIcon() const;
};

class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  int AddString(LPCTSTR text);  // at the sorted place with LBS_SORT; returns the index
  int InsertString(int index, LPCTSTR text);  // -1: at the end; never sorts
  int DeleteString(UINT index);               // the count left, LB_ERR for a bad index
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;                        // LB_ERR with no selection
  int SetCurSel(int select);                    // -1 clears; LB_ERR for an index past the end
  int GetText(int index, LPTSTR buffer) const;  // the length, LB_ERR for a bad index
  void GetText(int index, CString& text) const;
  int GetTextLen(int index) const;
  int FindStringExact(int startAfter, LPCTSTR text) const;  // case-insensitive, LB_ERR
  int SelectString(int startAfter, LPCTSTR text);           // prefix match; the index or LB_ERR
  void SetHorizontalExtent(int extent);
  int GetHorizontalExtent() const;
};

// CBS_DROPDOWN has an edit field whose text may be any text; CBS_DROPDOWNLIST has none and
// its window text is the selected item's.
class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  int AddString(LPCTSTR text);  // at the sorted place with CBS_SORT; returns the index
  int InsertString(int index, LPCTSTR text);  // -1: at the end; never sorts
  int DeleteString(UINT index);               // the count left, CB_ERR for a bad index
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;      // CB_ERR with no selection
  int SetCurSel(int select);  // -1 clears; past the end clears and returns CB_ERR
  int GetLBText(int index, LPTSTR buffer) const;  // the length, CB_ERR for a bad index
  void GetLBText(int index, CString& text) const;
  int GetLBTextLen(int index) const;
  int FindStringExact(int startAfter, LPCTSTR text) const;  // case-insensitive, CB_ERR
  int SelectString(int startAfter, LPCTSTR text);           // prefix match; the index or CB_ERR
};
