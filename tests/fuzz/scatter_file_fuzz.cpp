// The stand-in's scatter file against a reference parser of its grammar: blank and '#' lines
// count for nothing; the first other line reads "SCATTER 1"; then one ROM a line,
// "NAME 0xADDRESS [image file]": names of 1 to 79 letters, digits or '_', unique; addresses of
// 1 to 8 hexadecimal digits, each above the one before; the image file is the rest of the
// line, taken from the scatter file's folder unless absolute, at most 255 bytes (the ROM
// table's path field), a longer one refused as too long; at most 64 entries. Accept or refuse,
// the code and every field of every entry must agree; a refused file changes nothing.
#include <brom.h>

#include <optional>
#include <set>

#include "FuzzTarget.h"
#include "ReferenceText.h"
#include "scatter_file.h"

namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
constexpr char kScatterPath[] = "C:\\set\\scatter.txt";
constexpr std::string_view kScatterFolder = "C:\\set\\";

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::optional<std::uint32_t> Address(std::string_view word) {
  if (word.size() < 3 || word.size() > 10 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X'))
    return std::nullopt;
  std::uint32_t address = 0;
  for (const char c : word.substr(2)) {
    const char lower = c >= 'A' && c <= 'F' ? static_cast<char>(c + 32) : c;
    if (!IsDigit(lower) && !(lower >= 'a' && lower <= 'f')) return std::nullopt;
    address =
        address << 4 | static_cast<std::uint32_t>(IsDigit(lower) ? lower - '0' : lower - 'a' + 10);
  }
  return address;
}

bool IsRomName(std::string_view word) {
  if (word.empty() || word.size() > 79) return false;
  for (const char c : word)
    if (!IsLetter(c) && !IsDigit(c) && c != '_') return false;
  return true;
}

// The next word of a line, and the line after it.
std::string_view NextWord(std::string_view& line) {
  line = reference::TrimOf(line, kWhiteSpace);
  std::size_t end = 0;
  while (end < line.size() && !reference::IsAnyOf(line[end], kWhiteSpace)) ++end;
  const std::string_view word = line.substr(0, end);
  line.remove_prefix(end);
  return word;
}

std::string ImagePath(std::string_view file) {
  const bool absolute = file.front() == '/' || file.front() == '\\' ||
                        (file.size() > 1 && IsLetter(file[0]) && file[1] == ':');
  return (absolute ? std::string() : std::string(kScatterFolder)) + std::string(file);
}

struct Parsed {
  std::int32_t code = BROM_OK;
  std::vector<vendor_sim::detail::ScatterEntry> entries;
};

Parsed Model(std::string_view text) {
  const Parsed badFormat{BROM_ERROR_SCATTER_FORMAT, {}};
  std::optional<std::vector<vendor_sim::detail::ScatterEntry>> entries;  // once the header is read
  std::set<std::string, std::less<>> names;
  while (!text.empty()) {
    const std::size_t lineEnd = std::min(text.find('\n'), text.size());
    std::string_view line = reference::TrimOf(text.substr(0, lineEnd), kWhiteSpace);
    text.remove_prefix(std::min(lineEnd + 1, text.size()));
    if (line.empty() || line.front() == '#') continue;
    if (!entries) {
      if (line != "SCATTER 1") return badFormat;
      entries.emplace();
      continue;
    }
    const std::string_view name = NextWord(line);
    const auto address = Address(NextWord(line));
    const std::string_view file = reference::TrimOf(line, kWhiteSpace);
    const std::string path = file.empty() ? std::string() : ImagePath(file);
    if (!IsRomName(name) || !address) return badFormat;
    if (path.size() > 255) return Parsed{BROM_ERROR_PATH_TOO_LONG, {}};
    if (!names.emplace(name).second || (!entries->empty() && *address <= entries->back().address) ||
        entries->size() == 64)
      return badFormat;
    entries->push_back({std::string(name), *address, path});
  }
  if (!entries) return badFormat;
  return Parsed{BROM_OK, std::move(*entries)};
}

}  // namespace

FUZZ_TARGET(scatter_file) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<vendor_sim::detail::ScatterEntry> entries(1);
  entries[0].name = "untouched";
  const std::int32_t result = vendor_sim::detail::ParseScatter(kScatterPath, text, &entries);
  const Parsed expected = Model(text);
  FUZZ_CHECK(result == expected.code);
  if (expected.code != BROM_OK) {
    FUZZ_CHECK(entries.size() == 1 && entries[0].name == "untouched");
    return 0;
  }
  FUZZ_CHECK(entries.size() == expected.entries.size());
  for (std::size_t i = 0; i < entries.size() && i < expected.entries.size(); ++i) {
    FUZZ_CHECK(entries[i].name == expected.entries[i].name);
    FUZZ_CHECK(entries[i].address == expected.entries[i].address);
    FUZZ_CHECK(entries[i].filePath == expected.entries[i].filePath);
  }
  return 0;
}
