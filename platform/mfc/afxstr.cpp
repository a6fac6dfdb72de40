/*
 * Implements CString over a single std::string member. A null C string counts as empty when
 * constructing, assigning, appending or comparing. Positions and counts are clamped into the
 * text's range by Start rather than checked, so out-of-range calls give shorter or empty results
 * instead of throwing. Find reports a miss as -1.
 */
#include "afxstr.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

CString::CString(LPCTSTR text) : m_text(text ? text : "") {}

// A null text or a length of zero or less leaves the string empty. Otherwise exactly length bytes
// are copied, so the text need not end in a NUL at that length.
CString::CString(LPCTSTR text, int length) {
  if (text && length > 0) m_text.assign(text, static_cast<std::size_t>(length));
}

CString& CString::operator=(LPCTSTR text) {
  m_text = text ? text : "";
  return *this;
}

void CString::Format(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  va_list sizing;
  // The sizing call to vsnprintf consumes its va_list, so it works on a copy and the real pass
  // uses the untouched args.
  va_copy(sizing, args);
  const int length = std::vsnprintf(nullptr, 0, format, sizing);
  va_end(sizing);
  // Zero (empty output) and a negative result (a formatting error) both leave the string empty.
  if (length <= 0) {
    m_text.clear();
  } else {
    std::string text(static_cast<std::size_t>(length), '\0');
    // size + 1 leaves room for the NUL that vsnprintf writes after the length characters.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    m_text = std::move(text);
  }
  va_end(args);
}

CString& CString::operator+=(const CString& text) {
  m_text += text.m_text;
  return *this;
}

CString& CString::operator+=(LPCTSTR text) {
  if (text) m_text += text;
  return *this;
}

CString& CString::operator+=(TCHAR c) {
  m_text += c;
  return *this;
}

CString operator+(const CString& a, const CString& b) {
  CString result(a);
  result += b;
  return result;
}

CString operator+(const CString& a, LPCTSTR b) {
  CString result(a);
  result += b;
  return result;
}

CString operator+(LPCTSTR a, const CString& b) {
  CString result(a);
  result += b;
  return result;
}

namespace {

// Clamps a position or count to the range 0..size. For example, Mid(2, 10) on "hello" starts at 2
// and takes at most 3 characters, giving "llo"; Right(-1) gives an empty string.
std::size_t Start(int start, std::size_t size) {
  return start < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(start), size);
}

int FoundAt(std::size_t position) {
  return position == std::string::npos ? -1 : static_cast<int>(position);
}

}  // namespace

int CString::Find(LPCTSTR part, int start) const {
  if (part == nullptr) return -1;
  return FoundAt(m_text.find(part, Start(start, m_text.size())));
}

int CString::Find(TCHAR c, int start) const {
  return FoundAt(m_text.find(c, Start(start, m_text.size())));
}

CString CString::Left(int count) const {
  return CString(m_text.substr(0, Start(count, m_text.size())).c_str());
}

CString CString::Mid(int first) const {
  return CString(m_text.substr(Start(first, m_text.size())).c_str());
}

CString CString::Mid(int first, int count) const {
  const std::size_t from = Start(first, m_text.size());
  return CString(m_text.substr(from, Start(count, m_text.size() - from)).c_str());
}

CString CString::Right(int count) const {
  const std::size_t n = Start(count, m_text.size());
  return CString(m_text.substr(m_text.size() - n).c_str());
}

int CString::Compare(LPCTSTR text) const {
  return std::strcmp(m_text.c_str(), text ? text : "");
}

int CString::CompareNoCase(LPCTSTR text) const {
  return ::strcasecmp(m_text.c_str(), text ? text : "");
}

CString& CString::MakeUpper() {
  for (char& c : m_text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return *this;
}

CString& CString::MakeLower() {
  for (char& c : m_text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return *this;
}

CString& CString::TrimLeft() {
  // Text made only of spaces, tabs, CRs and LFs has no match, so it is erased completely;
  // TrimRight handles that case by erasing from 0.
  const std::size_t first = m_text.find_first_not_of(" \t\r\n");
  m_text.erase(0, first == std::string::npos ? m_text.size() : first);
  return *this;
}

CString& CString::TrimRight() {
  const std::size_t last = m_text.find_last_not_of(" \t\r\n");
  m_text.erase(last == std::string::npos ? 0 : last + 1);
  return *this;
}

CString& CString::Trim() {
  return TrimRight().TrimLeft();
}
