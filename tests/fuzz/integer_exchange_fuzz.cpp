// The integer that the data exchange reads from an edit, against Windows' rule: blanks, then
// the white space the C library skips before a number, one optional sign, decimal digits,
// blanks, and nothing else; the number must fit an int, and a zero counts only when the text
// begins (after its blanks) with the digit 0, so "-0" and "+0" are refused. A refused text
// leaves the value as it was.
#include <afx.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzTarget.h"
#include "ReferenceText.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool ExpectedInteger(const std::string& text, int& value) {
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  const bool writtenAsZero = at < text.size() && text[at] == '0';
  while (at < text.size() && reference::IsWhiteSpace(text[at])) ++at;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  const std::size_t digits = at;
  std::int64_t magnitude = 0;
  constexpr std::int64_t kBeyondAnyInt = std::int64_t{1} << 32;
  for (; at < text.size() && IsDigit(text[at]); ++at)
    magnitude = std::min(magnitude * 10 + (text[at] - '0'), kBeyondAnyInt);
  if (at == digits) return false;
  while (at < text.size() && IsBlank(text[at])) ++at;
  if (at != text.size()) return false;
  const std::int64_t number = negative ? -magnitude : magnitude;
  if (number < INT32_MIN || number > INT32_MAX) return false;
  if (number == 0 && !writtenAsZero) return false;
  value = static_cast<int>(number);
  return true;
}

}  // namespace

FUZZ_TARGET(integer_exchange) {
  // An edit's text ends at its first NUL.
  const std::string text = std::string(reinterpret_cast<const char*>(data), size).c_str();
  constexpr int kUntouched = -1234567;
  int value = kUntouched;
  int expectedValue = kUntouched;
  const bool accepted = afx::ParseInteger(text.c_str(), value);
  FUZZ_CHECK(accepted == ExpectedInteger(text, expectedValue));
  FUZZ_CHECK(value == expectedValue);
  return 0;
}
