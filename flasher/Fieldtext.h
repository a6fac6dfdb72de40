// How the eight-bit text fields and version numbers of image headers and controller
// identities are compared and shown.
#pragma once

#include <cstddef>
#include <string>

#include "System.h"
#include "win32/types.h"

// The bytes of a zero-padded text field up to its first zero byte, never beyond the field.
std::string FieldBytes(const char* field, std::size_t fieldSize);
// Whether a text field is empty (its first byte is zero).
inline bool FieldEmpty(const char* field) {
  return field[0] == '\0';
}
// Field text for display: the field's bytes cut to one less than its size, decoded from
// code page 1251.
AnsiString FieldLabel(const char* field, std::size_t fieldSize);
// Eight-bit text in code page 1251 as UTF-8.
AnsiString Cp1251ToUtf8(const std::string& bytes);

// A version as the messages show it: high and low byte in two upper-case hex digits each,
// joined by a point; 0 gives 00.00.
AnsiString VersionText(WORD version);
// A version as the labels show it: "--.--" for 0, else as VersionText.
AnsiString VersionLabel(WORD version);

template <std::size_t N>
std::string FieldBytes(const char (&field)[N]) {
  return FieldBytes(field, N);
}
template <std::size_t N>
AnsiString FieldLabel(const char (&field)[N]) {
  return FieldLabel(field, N);
}
