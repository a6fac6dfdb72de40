// The class library's 8-bit string.
#pragma once

#include <string>

#include "win32/types.h"

using TCHAR = char;
using LPTSTR = char*;
using LPCTSTR = const char*;

// A value-semantic 8-bit string that converts to its NUL-terminated text.
class CString {
 public:
  CString() = default;
  CString(LPCTSTR text);  // a null text gives an empty string
  CString(LPCTSTR text, int length);

  CString& operator=(LPCTSTR text);

  int GetLength() const { return static_cast<int>(m_text.size()); }
  bool IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }
  LPCTSTR GetString() const { return m_text.c_str(); }
  operator LPCTSTR() const { return m_text.c_str(); }

  // Replaces the text with printf-style formatted output.
  void Format(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));

  CString& operator+=(const CString& text);
  CString& operator+=(LPCTSTR text);
  CString& operator+=(TCHAR c);

  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, LPCTSTR b);
  friend CString operator+(LPCTSTR a, const CString& b);

  friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
  friend bool operator==(const CString& a, LPCTSTR b) { return a.m_text == (b ? b : ""); }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, LPCTSTR b) { return !(a == b); }

 private:
  std::string m_text;
};
