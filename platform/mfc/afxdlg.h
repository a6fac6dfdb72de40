// Modal dialogs built from the program's dialog templates. Exports:
//   CDialog, INT_PTR
#pragma once

#include "afxcoll.h"
#include "afxwnd.h"

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  // Shows the dialog modally: Enter presses the default push button, Esc cancels. Returns
  // the value given to EndDialog (IDOK, IDCANCEL), -1 when the template does not exist.
  virtual INT_PTR DoModal();
  void EndDialog(int result);
  // Turns a rectangle in this dialog's units into pixels.
  void MapDialogRect(LPRECT rect) const;

 protected:
  virtual BOOL OnInitDialog();  // exchanges the members into the controls
  virtual void OnOK();          // exchanges the controls into the members, then IDOK
  virtual void OnCancel();      // IDCANCEL

  UINT m_nIDHelp;
  CWnd* m_pParentWnd;

 private:
  UINT m_nIDTemplate;
  int m_nModalResult = -1;

  DECLARE_MESSAGE_MAP()
};
