/*
 * Reads settings from the library's or a module's ini file through the profile API, and parses
 * numbers and comma lists from the text. SimSettings holds only the file path, so every Text,
 * Number or Milliseconds call reads the file again. InjectedResults keeps a per-module, per-call
 * counter that picks successive codes from a [Results] list. Reset clears the counters and does
 * not touch the files.
 */
#include "sim_settings.h"

#include <win32/profile.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <string_view>

#include "sim_folder.h"

namespace vendor_sim::detail {

namespace {

// When the text is all blank, the forward search ends where the backward one begins, and the
// result is empty.
std::string Trim(const std::string& text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  const auto begin = std::find_if_not(text.begin(), text.end(), blank);
  const auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  return begin < end ? std::string(begin, end) : std::string();
}

}  // namespace

SimSettings::SimSettings(int comNumber)
    : file_((comNumber == 0 ? LibrarySettingsFile() : ModuleSettingsFile(comNumber)).string()) {}

std::string SimSettings::Text(const char* section, const char* key,
                              const std::string& fallback) const {
  char value[1024];
  // The unusual default marks a key that is missing, so a key set to nothing still yields empty
  // text rather than the fallback. Values are cut to fit the 1024-byte buffer.
  GetPrivateProfileStringA(section, key, "\x01", value, sizeof value, file_.c_str());
  return std::string(value) == "\x01" ? fallback : std::string(value);
}

std::int64_t SimSettings::Number(const char* section, const char* key,
                                 std::int64_t fallback) const {
  return ParseNumber(Text(section, key)).value_or(fallback);
}

std::uint32_t SimSettings::Milliseconds(const char* key, std::uint32_t fallback) const {
  const std::int64_t value = Number("Timing", key, fallback);
  // Negative values become 0 and values above 32 bits are held at 0xFFFFFFFF.
  return value < 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(value, 0xFFFFFFFF));
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The loop runs once past the last comma, so "a," gives "a" and "". "a,b" gives "a" (comma at
  // 1), then "b" (comma clamped to size 3), and then start 4 ends the loop.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    parts.push_back(Trim(text.substr(start, comma - start)));
    start = comma + 1;
  }
  // Blank text gives no parts rather than one empty part.
  if (parts.size() == 1 && parts.front().empty()) parts.clear();
  return parts;
}

std::optional<std::int64_t> ParseNumber(const std::string& text) {
  const std::string trimmed = Trim(text);
  std::string_view digits = trimmed;
  const bool negative = !digits.empty() && digits.front() == '-';
  // The sign is noted before it is stripped. The unsigned from_chars then rejects a second sign
  // such as "+-5".
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  int base = 10;  // a leading zero is no octal prefix
  // "0x" on its own has only two characters, so it is read as decimal and rejected because the "x"
  // is left unread.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  std::uint64_t magnitude = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;
  // A negative value may go one higher, so "-9223372036854775808" parses while
  // "9223372036854775808" does not. "-0x10" gives -16.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  if (magnitude > limit) return std::nullopt;
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

std::optional<std::int32_t> InjectedResults::Next(int comNumber, const std::string& call) {
  const std::vector<std::string> codes =
      SplitList(SimSettings(comNumber).Text("Results", call.c_str()));
  // The counter advances only for calls that have a list, and it advances even when the chosen
  // entry does not parse.
  if (codes.empty()) return std::nullopt;
  std::size_t seen;
  {
    std::lock_guard lock(mutex_);
    seen = callsSeen_[{comNumber, call}]++;
  }
  // With "Results" set to "77,0", the first call gets 77 and the second and every later call get
  // 0.
  const auto code = ParseNumber(codes[std::min(seen, codes.size() - 1)]);
  if (!code) return std::nullopt;
  return static_cast<std::int32_t>(*code);
}

void InjectedResults::Reset() {
  std::lock_guard lock(mutex_);
  callsSeen_.clear();
}

}  // namespace vendor_sim::detail
