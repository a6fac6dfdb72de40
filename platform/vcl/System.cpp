/*
 * Implements the string helpers declared with AnsiString.
 */
#include "System.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

AnsiString AnsiString::SubString(int index, int count) const {
  // Converts the one-based index to a zero-based one, treating 0 or less as 1. For example,
  // "hello".SubString(2, 3) starts at 1 and yields "ell", and a count that runs past the end stops
  // at the end.
  const int start = std::max(index, 1) - 1;
  if (start >= Length() || count <= 0) return AnsiString();
  return AnsiString(text_.substr(start, static_cast<std::size_t>(count)));
}

AnsiString& AnsiString::sprintf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list measuring;
  // Each pass consumes its va_list, so the measuring pass uses a copy.
  va_copy(measuring, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  if (length < 0) {
    text_.clear();
  } else {
    std::string formatted(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(formatted.data(), formatted.size(), format, arguments);
    formatted.resize(static_cast<std::size_t>(length));
    text_ = std::move(formatted);
  }
  va_end(arguments);
  return *this;
}

AnsiString IntToStr(int value) {
  return AnsiString(std::to_string(value));
}
