// The stand-in's scatter file: whatever it accepts keeps the format's rules (the header line
// first, 1 to 79 name characters of letters, digits and '_', unique names, addresses rising,
// at most BROM_MAX_ROMS entries, paths of at most 255 characters); a refused file changes
// nothing.
#include <brom.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "FuzzTarget.h"
#include "scatter_file.h"

namespace {

std::string FirstContentLine(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto begin = std::find_if_not(line.begin(), line.end(), blank);
    const auto end = std::find_if_not(line.rbegin(), line.rend(), blank).base();
    if (begin >= end || *begin == '#') continue;
    return std::string(begin, end);
  }
  return {};
}

}  // namespace

FUZZ_TARGET(scatter_file) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<vendor_sim::detail::ScatterEntry> entries(1);
  entries[0].name = "untouched";
  const std::int32_t result =
      vendor_sim::detail::ParseScatter("C:\\set\\scatter.txt", text, &entries);
  FUZZ_CHECK(result == BROM_OK || result == BROM_ERROR_SCATTER_FORMAT);
  if (result != BROM_OK) {
    FUZZ_CHECK(entries.size() == 1 && entries[0].name == "untouched");
    return 0;
  }
  FUZZ_CHECK(FirstContentLine(text) == "SCATTER 1");
  FUZZ_CHECK(entries.size() <= BROM_MAX_ROMS);
  std::set<std::string> names;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    FUZZ_CHECK(!entry.name.empty() && entry.name.size() <= 79);
    FUZZ_CHECK(std::all_of(entry.name.begin(), entry.name.end(),
                           [](unsigned char c) { return std::isalnum(c) != 0 || c == '_'; }));
    FUZZ_CHECK(names.insert(entry.name).second);
    FUZZ_CHECK(i == 0 || entry.address > entries[i - 1].address);
    FUZZ_CHECK(entry.filePath.size() <= 255);
  }
  return 0;
}
