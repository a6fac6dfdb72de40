// The INI accessor of the settings: profile reads and writes on the one file it serves.
#pragma once

#include <afx.h>

#include <mutex>

// Any thread may use an accessor while another re-points it: each operation works on the
// path it finds when it starts.
class CIniFile {
 public:
  CIniFile() = default;
  CIniFile(const CIniFile&) = delete;
  CIniFile& operator=(const CIniFile&) = delete;
  virtual ~CIniFile() = default;

  void SetPath(const CString& path);
  CString GetPath() const;

  int GetInt(LPCTSTR section, LPCTSTR key, int defaultValue) const;
  // The value however long: a cut one is another value, and a cut path can name another file.
  CString GetWholeString(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue) const;
  // True exactly when the stored integer is greater than 0.
  bool GetBool(LPCTSTR section, LPCTSTR key, bool defaultValue) const;

  // False when the file did not take the value (it then keeps its old one).
  bool WriteInt(LPCTSTR section, LPCTSTR key, int value) const;
  bool WriteString(LPCTSTR section, LPCTSTR key, LPCTSTR text) const;
  bool WriteBool(LPCTSTR section, LPCTSTR key, bool value) const;

 private:
  mutable std::mutex m_pathLock;
  CString m_path;
};
