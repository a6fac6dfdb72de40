/*
 * Implements the file dialog on the platform's file-picker call instead of a dialog template, and
 * registers runtime classes for the bar types. The constructor fills an OPENFILENAME-style m_ofn
 * whose file field points at the object's own name buffer. DoModal turns those fields into a
 * request, shows the picker, and copies the chosen path back into that buffer. The path accessors
 * then split that buffer into name, extension and title.
 */
#include "afxdlgs.h"

#include <cstring>
#include <string>

#include "afxapp.h"
#include "afxext.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

namespace {

// Filled in with the largest path length that fits and the chosen path.
constexpr LPCTSTR kPathTooLongText = "The chosen file's path is longer than %u characters: %s";

// "Text|*.txt||" ends with an empty pair; the seam takes the pairs without it.
std::string SeamFilter(const CString& filter) {
  // Trailing '|' characters are stripped: "Text|*.txt||" becomes "Text|*.txt".
  std::string text = filter.GetString();
  while (!text.empty() && text.back() == '|') text.pop_back();
  return text;
}

// The path up to its last slash or backslash: "C:\\a\\b.txt" gives "C:\\a", a bare name gives an
// empty folder.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

// Template id 0 is passed to CDialog because this DoModal replaces the template-based one.
CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defaultExtension, LPCTSTR fileName,
                         DWORD flags, LPCTSTR filter, CWnd* parent)
    : CDialog(0, parent),
      m_ofn{},
      m_bOpenFileDialog(openFileDialog),
      m_strDefExt(defaultExtension),
      m_strFilter(filter),
      m_szFileName{} {
  // Copying at most one byte short of the zero-filled buffer keeps it terminated when fileName is
  // longer.
  if (fileName) std::strncpy(m_szFileName, fileName, sizeof(m_szFileName) - 1);
  m_ofn.lStructSize = sizeof(m_ofn);
  m_ofn.hwndOwner = parent ? parent->m_hWnd : nullptr;
  m_ofn.lpstrFilter = m_strFilter;
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = MAX_PATH;
  m_ofn.Flags = flags;
  m_ofn.lpstrDefExt = m_strDefExt;
}

INT_PTR CFileDialog::DoModal() {
  win32::FileDialogRequest request;
  request.title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "";
  request.filter = SeamFilter(m_strFilter);
  // A wildcard is no extension to add to a typed name.
  if (m_ofn.lpstrDefExt && !std::strpbrk(m_ofn.lpstrDefExt, "*?"))
    request.defaultExtension = m_ofn.lpstrDefExt;
  const std::string current = m_ofn.lpstrFile ? m_ofn.lpstrFile : "";
  request.initialFolder =
      m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : FolderOf(current);
  request.save = !m_bOpenFileDialog;
  // The system's open dialog takes only a file that is there, whatever the flags say.
  request.mustExist = m_bOpenFileDialog;
  const std::optional<std::string> chosen = win32::ShowFileDialog(request);
  // Any cancelled picker returns IDCANCEL with the buffer unchanged.
  if (!chosen) return IDCANCEL;
  if (m_ofn.lpstrFile && m_ofn.nMaxFile > 0) {
    // A cut path could name another file.
    if (win32::CharacterCount(*chosen) >= m_ofn.nMaxFile) {
      CString text;
      text.Format(kPathTooLongText, static_cast<unsigned>(m_ofn.nMaxFile - 1), chosen->c_str());
      AfxMessageBox(text, MB_OK);
      return IDCANCEL;
    }
    std::memcpy(m_ofn.lpstrFile, chosen->c_str(), chosen->size() + 1);
  }
  return IDOK;
}

CString CFileDialog::GetPathName() const {
  return CString(m_ofn.lpstrFile ? m_ofn.lpstrFile : "");
}

CString CFileDialog::GetFileName() const {
  const std::string path = GetPathName().GetString();
  const std::size_t slash = path.find_last_of("\\/");
  // The name after the last slash or backslash, or the whole path when there is none.
  return CString(slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1);
}

CString CFileDialog::GetFileExt() const {
  const std::string name = GetFileName().GetString();
  const std::size_t dot = name.find_last_of('.');
  // Only the part after the last dot counts: "a.tar.gz" gives "gz", and a name without a dot gives
  // "".
  return CString(dot == std::string::npos ? "" : name.c_str() + dot + 1);
}

CString CFileDialog::GetFileTitle() const {
  const std::string name = GetFileName().GetString();
  const std::size_t dot = name.find_last_of('.');
  // With no dot, substr takes the whole name; "report.txt" gives "report" and ".profile" gives an
  // empty title.
  return CString(name.substr(0, dot).c_str());
}
