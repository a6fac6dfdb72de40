/*
 * Reads and writes settings through the Win32 profile calls on a path that a mutex guards, so each
 * call works on one consistent path even while another thread sets a new one.
 */
#include "IniFile.h"

#include <vector>

namespace {
constexpr DWORD kValueBufferSize = 255;  // the first try; a longer value gets more
}

void CIniFile::SetPath(const CString& path) {
  std::lock_guard lock(m_pathLock);
  m_path = path;
}

CString CIniFile::GetPath() const {
  std::lock_guard lock(m_pathLock);
  return m_path;
}

int CIniFile::GetInt(LPCTSTR section, LPCTSTR key, int defaultValue) const {
  return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, GetPath()));
}

// The path is taken once, so every retry reads the same file.
CString CIniFile::GetWholeString(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue) const {
  const CString path = GetPath();
  std::vector<char> value(kValueBufferSize);
  for (;;) {
    const auto size = static_cast<DWORD>(value.size());
    const DWORD length =
        GetPrivateProfileStringA(section, key, defaultValue, value.data(), size, path);
    // A read that fills the buffer (size - 1) may have cut the value.
    if (length < size - 1) return CString(value.data(), static_cast<int>(length));
    value.resize(value.size() * 2);
  }
}

bool CIniFile::GetBool(LPCTSTR section, LPCTSTR key, bool defaultValue) const {
  return GetInt(section, key, defaultValue ? 1 : 0) > 0;
}

bool CIniFile::WriteInt(LPCTSTR section, LPCTSTR key, int value) const {
  CString text;
  text.Format("%d", value);
  return WriteString(section, key, text);
}

bool CIniFile::WriteString(LPCTSTR section, LPCTSTR key, LPCTSTR text) const {
  return WritePrivateProfileStringA(section, key, text, GetPath()) != FALSE;
}

bool CIniFile::WriteBool(LPCTSTR section, LPCTSTR key, bool value) const {
  return WriteString(section, key, value ? "1" : "0");
}
