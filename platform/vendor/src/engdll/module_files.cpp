#include "module_files.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "sim_folder.h"

namespace vendor_sim::detail {

namespace {

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool SameCharacter(char patternChar, char nameChar) {
  return patternChar == '?' || Lower(patternChar) == Lower(nameChar);
}

}  // namespace

// Greedy matching with one backtrack point, the last '*' seen: when the rest fails, that star
// takes one more character. Earlier stars never need to take more, since a later star can
// absorb whatever they would have taken, so the work is bounded by the name's length times
// the pattern's, never exponential in the number of stars.
bool NameMatches(const std::string& name, const std::string& pattern) {
  if (pattern == "*.*") return true;
  std::size_t n = 0;
  std::size_t p = 0;
  std::size_t starPattern = std::string::npos;  // the position after the last '*'
  std::size_t starName = 0;                     // where that star's match ends for now
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = ++p;
      starName = n;
    } else if (p < pattern.size() && SameCharacter(pattern[p], name[n])) {
      ++p;
      ++n;
    } else if (starPattern != std::string::npos) {
      p = starPattern;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<char> RootDrive(const std::string& root) {
  if (root.size() < 2 || root.size() > 3 || root[1] != ':') return std::nullopt;
  if (root.size() == 3 && root[2] != '\\') return std::nullopt;
  const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
  if (drive != 'Z' && drive != 'C') return std::nullopt;
  return drive;
}

std::filesystem::path RootFolder(int comNumber, char drive) {
  return ModuleFolder(comNumber) / std::string(1, drive);
}

std::vector<ListedFile> ListFiles(int comNumber, char drive, const std::string& pattern,
                                  bool recursive) {
  const std::filesystem::path folder = RootFolder(comNumber, drive);
  std::vector<ListedFile> files;
  std::error_code error;
  const auto add = [&](const std::filesystem::directory_entry& entry) {
    std::error_code ignored;
    if (!entry.is_regular_file(ignored)) return;
    if (!NameMatches(entry.path().filename().string(), pattern)) return;
    std::string relative = entry.path().lexically_relative(folder).string();
    std::replace(relative.begin(), relative.end(), '/', '\\');
    const std::uintmax_t size = entry.file_size(ignored);
    files.push_back({std::string(1, drive) + ":\\" + relative,
                     static_cast<std::uint32_t>(std::min<std::uintmax_t>(size, 0xFFFFFFFF))});
  };
  if (recursive) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
      add(entry);
    }
  } else {
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) add(entry);
  }
  std::sort(files.begin(), files.end(),
            [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
  return files;
}

std::optional<std::filesystem::path> ListedFilePath(int comNumber, const std::string& listedName) {
  if (listedName.size() < 4) return std::nullopt;
  const auto drive = RootDrive(listedName.substr(0, 3));
  if (!drive || listedName[2] != '\\') return std::nullopt;
  std::filesystem::path path = RootFolder(comNumber, *drive);
  std::size_t start = 3;
  while (start <= listedName.size()) {
    const std::size_t end = std::min(listedName.find('\\', start), listedName.size());
    const std::string part = listedName.substr(start, end - start);
    // Only plain names: nothing may reach outside the module's root.
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos) {
      return std::nullopt;
    }
    path /= part;
    start = end + 1;
  }
  return path;
}

}  // namespace vendor_sim::detail
