// The visible port's Port text against its rule: only its first 127 characters count, in
// upper case; without "COM" anywhere in them the text is refused; the number begins at the
// fourth character, wherever "COM" stood (white space, one sign, then decimal digits up to the
// first other character, no digits giving 0), and a number that the flashing library's 8-bit
// port field cannot hold (below 0, above 255) is refused too. A refused text leaves the number
// as it was.
#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzTarget.h"
#include "PantrelView.h"
#include "ReferenceText.h"

namespace {

constexpr std::size_t kCharactersUsed = 127;
constexpr std::int64_t kLargestPortNumber = 255;

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool ExpectedComNumber(const std::string& portText, std::int32_t& comNumber) {
  std::string text = portText.substr(0, kCharactersUsed);
  for (char& c : text) c = Upper(c);
  if (text.find("COM") == std::string::npos) return false;
  std::size_t at = 3;
  while (at < text.size() && reference::IsWhiteSpace(text[at])) ++at;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  std::int64_t magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    magnitude = std::min<std::int64_t>(magnitude * 10 + (text[at] - '0'), kLargestPortNumber + 1);
  if (magnitude > kLargestPortNumber || (negative && magnitude != 0)) return false;
  comNumber = static_cast<std::int32_t>(magnitude);
  return true;
}

}  // namespace

FUZZ_TARGET(port_text) {
  // The text of the Port list's edit field ends at its first NUL.
  const std::string text = std::string(reinterpret_cast<const char*>(data), size).c_str();
  constexpr std::int32_t kUntouched = -77;
  std::int32_t comNumber = kUntouched;
  std::int32_t expectedNumber = kUntouched;
  const bool accepted = CPantrelView::ComNumberOfPortText(text.c_str(), comNumber);
  FUZZ_CHECK(accepted == ExpectedComNumber(text, expectedNumber));
  FUZZ_CHECK(comNumber == expectedNumber);
  return 0;
}
