// The format area's hexadecimal text against its rule: lower case, the digits after the first
// "0x" to the end, all of 0-9 and a-f, the value modulo 2^32; the result is written only when
// the text is good.
#include <cctype>

#include "DownloadJob.h"
#include "FuzzTarget.h"

FUZZ_TARGET(parse_hex) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::uint32_t result = 0xA5A5A5A5;
  const bool parsed = CDownloadJob::ParseHex(text.c_str(), &result);

  std::string lower = text.c_str();  // the text as a C string ends at its first NUL
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t prefix = lower.find("0x");
  bool good = prefix != std::string::npos;
  std::uint32_t value = 0;
  if (good) {
    for (const char c : lower.substr(prefix + 2)) {
      const bool digit = c >= '0' && c <= '9';
      if (!digit && !(c >= 'a' && c <= 'f')) {
        good = false;
        break;
      }
      value = value * 16 + static_cast<std::uint32_t>(digit ? c - '0' : c - 'a' + 10);
    }
  }
  FUZZ_CHECK(parsed == good);
  FUZZ_CHECK(result == (good ? value : 0xA5A5A5A5));
  return 0;
}
