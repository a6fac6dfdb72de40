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

  // Loads string resource id (afxresource.h); FALSE, and the text is empty, when missing.
  BOOL LoadString(UINT id);

  TCHAR GetAt(int index) const { return m_text.at(static_cast<std::size_t>(index)); }
  TCHAR operator[](int index) const { return GetAt(index); }
  // The index of the first occurrence at or after start, -1 when there is none.
  int Find(LPCTSTR part, int start = 0) const;
  int Find(TCHAR c, int start = 0) const;
  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;
  int Compare(LPCTSTR text) const;
  int CompareNoCase(LPCTSTR text) const;
  CString& MakeUpper();
  CString& MakeLower();
  CString& TrimLeft();
  CString& TrimRight();
  CString& Trim();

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
