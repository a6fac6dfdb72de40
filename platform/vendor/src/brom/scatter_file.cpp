/*
 * Parses scatter text into ROM entries. Lines are trimmed, and blank and '#' lines are skipped.
 * The first remaining line must be the exact header, and each later line gives a name, an address
 * and an optional image path resolved beside the scatter file. The caller's list is replaced only
 * when the whole text passes.
 */
#include "scatter_file.h"

#include <brom.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace vendor_sim::detail {

namespace {

constexpr std::size_t kMaxNameLength = 79;

// An all-blank line gives an empty string.
std::string Trim(const std::string& text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  const auto begin = std::find_if_not(text.begin(), text.end(), blank);
  const auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  return begin < end ? std::string(begin, end) : std::string();
}

bool IsName(const std::string& word) {
  return !word.empty() && word.size() <= kMaxNameLength &&
         std::all_of(word.begin(), word.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0 || c == '_'; });
}

// Lengths 3 to 10 allow 1 to 8 hex digits after the prefix, so the value always fits 32 bits; e.g.
// "0x1F" gives 31.
bool ParseAddress(const std::string& word, std::uint32_t* address) {
  if (word.size() < 3 || word.size() > 10 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X'))
    return false;
  std::uint32_t value = 0;
  for (std::size_t i = 2; i < word.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(word[i]);
    if (std::isxdigit(c) == 0) return false;
    value = value * 16 +
            static_cast<std::uint32_t>(std::isdigit(c) != 0 ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  *address = value;
  return true;
}

// Expects a non-empty path; the caller passes only non-empty file names. A leading slash or
// backslash, or a drive letter such as "C:", counts as absolute.
bool IsAbsolute(const std::string& path) {
  return path.front() == '/' || path.front() == '\\' ||
         (path.size() > 1 && std::isalpha(static_cast<unsigned char>(path[0])) != 0 &&
          path[1] == ':');
}

// The image path as the caller will hand it back: beside the scatter file unless absolute.
std::string ResolveImagePath(const std::string& scatterPath, const std::string& file) {
  if (IsAbsolute(file)) return file;
  const std::size_t separator = scatterPath.find_last_of("/\\");
  // E.g. scatter "maps\\MAP.txt" with file "ROM.bin" gives "maps\\ROM.bin"; a scatter path without
  // a separator leaves the file name as given.
  return separator == std::string::npos ? file : scatterPath.substr(0, separator + 1) + file;
}

}  // namespace

std::int32_t ParseScatter(const std::string& scatterPath, const std::string& text,
                          std::vector<ScatterEntry>* entries) {
  std::istringstream lines(text);
  std::string line;
  bool headerSeen = false;
  std::vector<ScatterEntry> read;
  std::set<std::string> names;
  while (std::getline(lines, line)) {
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    if (!headerSeen) {
      if (line != "SCATTER 1") return BROM_ERROR_SCATTER_FORMAT;
      headerSeen = true;
      continue;
    }
    std::istringstream words(line);
    ScatterEntry entry;
    std::string address;
    // A line with only a name leaves the address empty, which ParseAddress rejects.
    words >> entry.name >> address;
    if (!IsName(entry.name) || !ParseAddress(address, &entry.address)) {
      return BROM_ERROR_SCATTER_FORMAT;
    }
    std::string file;
    // The path is the rest of the line, trimmed, so it may contain spaces.
    std::getline(words, file);
    file = Trim(file);
    if (!file.empty()) entry.filePath = ResolveImagePath(scatterPath, file);
    // The format is right, but the library could hand the path back only cut.
    if (entry.filePath.size() > BROM_MAX_PATH_BYTES) return BROM_ERROR_PATH_TOO_LONG;
    // Rejects a repeated name, an address not above the previous one, or a line beyond
    // BROM_MAX_ROMS entries.
    if (!names.insert(entry.name).second ||
        (!read.empty() && entry.address <= read.back().address) || read.size() == BROM_MAX_ROMS) {
      return BROM_ERROR_SCATTER_FORMAT;
    }
    read.push_back(std::move(entry));
  }
  // Text that is empty or holds only comments has no header and fails.
  if (!headerSeen) return BROM_ERROR_SCATTER_FORMAT;
  *entries = std::move(read);
  return BROM_OK;
}

}  // namespace vendor_sim::detail
