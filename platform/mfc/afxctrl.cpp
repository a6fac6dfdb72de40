/*
 * Wraps the standard Win32 controls (buttons, edits, statics, list boxes, combo boxes and progress
 * bars) as CWnd subclasses whose members each send one control message to the bound window through
 * SendMessage and cast its LRESULT back to the member's return type. Two helpers shape the
 * arguments: Text passes an empty string for a null pointer, and Index widens an int into WPARAM.
 * Item text read into a CString goes through ItemText, which queries the item's length before
 * copying it.
 */
#include "afxctrl.h"

#include "afxcmn.h"

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

namespace {

// A null text pointer is sent as an empty string, so the control always gets readable text to add,
// insert or search for.
LPARAM Text(LPCTSTR text) {
  return reinterpret_cast<LPARAM>(text ? text : "");
}

// The int goes through intptr_t so a negative index is sign-extended: -1 becomes all ones in a
// 64-bit WPARAM rather than 0xFFFFFFFF, and the control still reads it as -1.
WPARAM Index(int index) {
  return static_cast<WPARAM>(static_cast<std::intptr_t>(index));
}

// Reads an item through its length and text messages into a string.
CString ItemText(const CWnd& control, UINT lengthMessage, UINT textMessage, int index) {
  // A bad index makes the length message return a negative error such as LB_ERR (-1), which yields
  // an empty string instead of a buffer size.
  const LRESULT length = control.SendMessage(lengthMessage, Index(index));
  if (length < 0) return CString();
  // One extra byte holds the terminator the control writes after the text: for a 5-character item
  // the buffer has 6 bytes.
  std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
  const LRESULT copied =
      control.SendMessage(textMessage, Index(index), reinterpret_cast<LPARAM>(buffer.data()));
  // The returned count sets the string's length, so only the bytes actually copied are kept; an
  // error from the second message also yields an empty string.
  return copied < 0 ? CString() : CString(buffer.c_str(), static_cast<int>(copied));
}

}  // namespace

// --- buttons, edits, statics -----------------------------------------------------------------

int CButton::GetCheck() const {
  return static_cast<int>(SendMessage(BM_GETCHECK));
}

void CButton::SetCheck(int check) {
  SendMessage(BM_SETCHECK, static_cast<WPARAM>(check));
}

UINT CButton::GetButtonStyle() const {
  // Only the low word of the window style is kept, which is where the button-type and BS_ flags
  // sit; WS_ window bits in the high word are dropped.
  return GetStyle() & 0xFFFF;
}

void CEdit::SetSel(int start, int end, BOOL) {
  // The selection end goes as LPARAM unchanged, so the 0, -1 pair selects all text as the header
  // describes.
  SendMessage(EM_SETSEL, Index(start), end);
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
  // The return is the control's result for EM_SETREADONLY, nonzero when the change took effect.
  return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly)));
}

HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
  // STM_SETIMAGE returns the previous image handle of the given type, which becomes the returned
  // HBITMAP; the caller keeps owning both bitmaps.
  return reinterpret_cast<HBITMAP>(
      SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}

HBITMAP CStatic::GetBitmap() const {
  return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP));
}

// Icons go through the same STM_SETIMAGE message as bitmaps, told apart only by IMAGE_ICON in
// WPARAM.
HICON CStatic::SetIcon(HICON icon) {
  return reinterpret_cast<HICON>(
      SendMessage(STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
}

HICON CStatic::GetIcon() const {
  return reinterpret_cast<HICON>(SendMessage(STM_GETIMAGE, IMAGE_ICON));
}

// --- list boxes ------------------------------------------------------------------------------

int CListBox::AddString(LPCTSTR text) {
  return static_cast<int>(SendMessage(LB_ADDSTRING, 0, Text(text)));
}
int CListBox::InsertString(int index, LPCTSTR text) {
  return static_cast<int>(SendMessage(LB_INSERTSTRING, Index(index), Text(text)));
}
int CListBox::DeleteString(UINT index) {
  // The UINT index is passed without the Index widening, so it is zero-extended rather than
  // sign-extended.
  return static_cast<int>(SendMessage(LB_DELETESTRING, index));
}
void CListBox::ResetContent() {
  SendMessage(LB_RESETCONTENT);
}
int CListBox::GetCount() const {
  return static_cast<int>(SendMessage(LB_GETCOUNT));
}
int CListBox::GetCurSel() const {
  return static_cast<int>(SendMessage(LB_GETCURSEL));
}
int CListBox::SetCurSel(int select) {
  return static_cast<int>(SendMessage(LB_SETCURSEL, Index(select)));
}
int CListBox::GetText(int index, LPTSTR buffer) const {
  return static_cast<int>(SendMessage(LB_GETTEXT, Index(index), reinterpret_cast<LPARAM>(buffer)));
}
void CListBox::GetText(int index, CString& text) const {
  // Delegates to ItemText with the list-box length and text messages, so a bad index leaves text
  // empty.
  text = ItemText(*this, LB_GETTEXTLEN, LB_GETTEXT, index);
}
int CListBox::GetTextLen(int index) const {
  return static_cast<int>(SendMessage(LB_GETTEXTLEN, Index(index)));
}
int CListBox::FindStringExact(int startAfter, LPCTSTR text) const {
  // startAfter passes through Index so -1, meaning search from the top, keeps its value in WPARAM.
  return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, Index(startAfter), Text(text)));
}
int CListBox::SelectString(int startAfter, LPCTSTR text) {
  return static_cast<int>(SendMessage(LB_SELECTSTRING, Index(startAfter), Text(text)));
}
void CListBox::SetHorizontalExtent(int extent) {
  SendMessage(LB_SETHORIZONTALEXTENT, Index(extent));
}
int CListBox::GetHorizontalExtent() const {
  return static_cast<int>(SendMessage(LB_GETHORIZONTALEXTENT));
}

// --- combo boxes -----------------------------------------------------------------------------

int CComboBox::AddString(LPCTSTR text) {
  return static_cast<int>(SendMessage(CB_ADDSTRING, 0, Text(text)));
}
int CComboBox::InsertString(int index, LPCTSTR text) {
  return static_cast<int>(SendMessage(CB_INSERTSTRING, Index(index), Text(text)));
}
int CComboBox::DeleteString(UINT index) {
  return static_cast<int>(SendMessage(CB_DELETESTRING, index));
}
void CComboBox::ResetContent() {
  SendMessage(CB_RESETCONTENT);
}
int CComboBox::GetCount() const {
  return static_cast<int>(SendMessage(CB_GETCOUNT));
}
int CComboBox::GetCurSel() const {
  return static_cast<int>(SendMessage(CB_GETCURSEL));
}
int CComboBox::SetCurSel(int select) {
  return static_cast<int>(SendMessage(CB_SETCURSEL, Index(select)));
}
int CComboBox::GetLBText(int index, LPTSTR buffer) const {
  return static_cast<int>(
      SendMessage(CB_GETLBTEXT, Index(index), reinterpret_cast<LPARAM>(buffer)));
}
void CComboBox::GetLBText(int index, CString& text) const {
  // The same two-step read as the list box, using the combo box's own CB_GETLBTEXTLEN and
  // CB_GETLBTEXT messages.
  text = ItemText(*this, CB_GETLBTEXTLEN, CB_GETLBTEXT, index);
}
int CComboBox::GetLBTextLen(int index) const {
  return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, Index(index)));
}
int CComboBox::FindStringExact(int startAfter, LPCTSTR text) const {
  return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, Index(startAfter), Text(text)));
}
int CComboBox::SelectString(int startAfter, LPCTSTR text) {
  return static_cast<int>(SendMessage(CB_SELECTSTRING, Index(startAfter), Text(text)));
}

// --- progress bars ---------------------------------------------------------------------------

void CProgressCtrl::SetRange(short lower, short upper) {
  // Each short is cast to WORD before packing, so a negative limit keeps its 16-bit pattern: -5 is
  // stored as the low word 0xFFFB and reads back as -5 in a signed 16-bit view.
  SendMessage(PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(lower), static_cast<WORD>(upper)));
}
void CProgressCtrl::SetRange32(int lower, int upper) {
  // Unlike SetRange, the 32-bit form puts the two limits in separate parameters, so neither is
  // truncated to 16 bits.
  SendMessage(PBM_SETRANGE32, Index(lower), upper);
}
// PBM_GETRANGE returns the low limit when WPARAM is TRUE and the high limit when FALSE, so it is
// sent twice.
void CProgressCtrl::GetRange(int& lower, int& upper) const {
  lower = static_cast<int>(SendMessage(PBM_GETRANGE, TRUE));
  upper = static_cast<int>(SendMessage(PBM_GETRANGE, FALSE));
}
int CProgressCtrl::SetPos(int pos) {
  return static_cast<int>(SendMessage(PBM_SETPOS, Index(pos)));
}
int CProgressCtrl::GetPos() const {
  return static_cast<int>(SendMessage(PBM_GETPOS));
}
int CProgressCtrl::OffsetPos(int delta) {
  // PBM_DELTAPOS adds delta to the current position; the return is the position before the change.
  return static_cast<int>(SendMessage(PBM_DELTAPOS, Index(delta)));
}
int CProgressCtrl::SetStep(int step) {
  return static_cast<int>(SendMessage(PBM_SETSTEP, Index(step)));
}
int CProgressCtrl::StepIt() {
  // Advances by the amount last given to SetStep and returns the previous position.
  return static_cast<int>(SendMessage(PBM_STEPIT));
}
