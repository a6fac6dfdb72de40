// Common dialogs. Exports: CFileDialog, OPENFILENAME, OFN_*
#pragma once

#include "afxdlg.h"
#include "win32/characters.h"

constexpr DWORD OFN_READONLY = 0x1;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;
constexpr DWORD OFN_NOCHANGEDIR = 0x8;
constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
constexpr DWORD OFN_EXPLORER = 0x80000;

struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  LPCSTR lpstrFilter;
  LPSTR lpstrFile;
  DWORD nMaxFile;  // in characters with the terminating zero; UTF-8 takes up to 4 bytes each
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  LPCSTR lpstrDefExt;
};

// The open or save dialog through the win32 dialog seam (tests answer it). The filter is in
// the framework's form "Text files (*.txt)|*.txt|All files|*.*||".
class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  explicit CFileDialog(BOOL openFileDialog, LPCTSTR defaultExtension = nullptr,
                       LPCTSTR fileName = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       LPCTSTR filter = nullptr, CWnd* parent = nullptr);

  // IDOK with a chosen file; IDCANCEL when cancelled, or after a box that says the chosen
  // path has more characters than the file name buffer holds.
  INT_PTR DoModal() override;
  CString GetPathName() const;  // the full path (the initial file name before DoModal)
  CString GetFileName() const;  // the name without the folder
  CString GetFileExt() const;
  CString GetFileTitle() const;  // the name without folder and extension

  OPENFILENAME m_ofn;

 private:
  BOOL m_bOpenFileDialog;
  CString m_strDefExt;
  CString m_strFilter;
  char m_szFileName[win32::CharacterBufferSize(MAX_PATH - 1)];
};
