// Small reference readers, written from the file rules, that the fuzz targets compare the code
// with: one value of an INI file, whole or as a caller with a fixed buffer gets it, the comma
// lists of the stand-ins, and the C library's white space.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

// What the C library's number readers skip: space, tab, line feed, vertical tab, form feed and
// carriage return.
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

inline bool IsAnyOf(char c, std::string_view set) {
  return set.find(c) != std::string_view::npos;
}

inline bool IsWhiteSpace(char c) {
  return IsAnyOf(c, kWhiteSpace);
}

inline std::string_view TrimOf(std::string_view text, std::string_view blanks) {
  while (!text.empty() && IsAnyOf(text.front(), blanks)) text.remove_prefix(1);
  while (!text.empty() && IsAnyOf(text.back(), blanks)) text.remove_suffix(1);
  return text;
}

inline bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The value of key in the first [section] of an INI text, whole; nothing when the file has
// none. Lines end at LF; names and values lose their blanks (space, tab, CR, LF) at both ends
// and names compare without regard to case; a section runs to the next line that begins with
// '[', and its first line "key=value" with the key counts (';' starts a comment line); a value
// in matching quotes loses them.
inline std::optional<std::string> IniEntry(std::string_view text, std::string_view section,
                                           std::string_view key) {
  constexpr std::string_view kBlanks = " \t\r\n";
  bool inSection = false;
  while (!text.empty()) {
    const std::size_t lineEnd = std::min(text.find('\n'), text.size());
    const std::string_view line = TrimOf(text.substr(0, lineEnd), kBlanks);
    text.remove_prefix(std::min(lineEnd + 1, text.size()));
    if (!line.empty() && line.front() == '[') {
      if (inSection) return std::nullopt;
      const std::string_view name = line.substr(1, line.find(']') - 1);
      inSection = SameNameIgnoringCase(TrimOf(name, kBlanks), section);
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!inSection || line.empty() || line.front() == ';' || equals == std::string_view::npos ||
        !SameNameIgnoringCase(TrimOf(line.substr(0, equals), kBlanks), key))
      continue;
    std::string_view value = TrimOf(line.substr(equals + 1), kBlanks);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return std::string(value);
  }
  return std::nullopt;
}

// The value as a caller reads it into a buffer of bufferSize bytes and takes it as a C string:
// cut to bufferSize - 1 bytes and at a NUL; empty when the file has none.
inline std::string IniValue(std::string_view text, std::string_view section, std::string_view key,
                            std::size_t bufferSize) {
  std::string value = IniEntry(text, section, key).value_or(std::string());
  value.resize(std::min(value.size(), bufferSize - 1));
  return value.substr(0, value.find('\0'));
}

// A comma list of the stand-ins: the parts between commas, each without its white space at
// both ends; a text that is only white space is the empty list.
inline std::vector<std::string> CommaList(std::string_view text) {
  if (TrimOf(text, kWhiteSpace).empty()) return {};
  std::vector<std::string> parts;
  for (;;) {
    const std::size_t comma = text.find(',');
    parts.emplace_back(TrimOf(text.substr(0, comma), kWhiteSpace));
    if (comma == std::string_view::npos) return parts;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace reference
