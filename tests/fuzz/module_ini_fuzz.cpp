// Numbers of a simulated module's Module.ini: decimal (a leading zero is no octal prefix) or
// hexadecimal after 0x, an optional sign, nothing else; the fallback for any other text.
#include <cctype>
#include <cstdlib>
#include <optional>

#include "FuzzTarget.h"
#include "sim_settings.h"

namespace {

// Model of the number rule: it yields the value, or nothing when the text breaks the rule and the
// fallback applies.
std::optional<std::int64_t> ModelNumber(std::string text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t at = 0;
  while (at < text.size() && blank(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int base = 10;
  // Hexadecimal needs a digit after the prefix: "0x1" reads as 1, while "0x" stays decimal and
  // fails at the 'x'.
  if (text.size() - at > 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    base = 16;
    at += 2;
  }
  // Empty, blank-only or sign-only text gives nothing.
  if (at == text.size()) return std::nullopt;
  unsigned __int128 value = 0;
  for (; at < text.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && std::isxdigit(c) != 0) {
      digit = std::tolower(c) - 'a' + 10;
    } else {
      return std::nullopt;
    }
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    // Stopping once above 2^64 keeps a long digit run from overflowing 128 bits, since each step
    // multiplies by at most 16.
    if (value > (static_cast<unsigned __int128>(1) << 64)) return std::nullopt;
  }
  // A negative number may be one larger: "-9223372036854775808" gives the smallest int64, while
  // "9223372036854775808" gives nothing.
  const unsigned __int128 limit = (static_cast<unsigned __int128>(1) << 63) - (negative ? 0 : 1);
  if (value > limit) return std::nullopt;
  return negative ? static_cast<std::int64_t>(-static_cast<__int128>(value))
                  : static_cast<std::int64_t>(value);
}

}  // namespace

FUZZ_TARGET(module_ini) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Both readers must agree on the value and on refusal for every input.
  FUZZ_CHECK(vendor_sim::detail::ParseNumber(text) == ModelNumber(text));
  return 0;
}
