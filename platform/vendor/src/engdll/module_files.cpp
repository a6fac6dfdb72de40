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

bool Matches(const char* name, const char* pattern) {
  if (*pattern == '\0') return *name == '\0';
  if (*pattern == '*') {
    for (const char* rest = name;; ++rest) {
      if (Matches(rest, pattern + 1)) return true;
      if (*rest == '\0') return false;
    }
  }
  if (*name == '\0') return false;
  return (*pattern == '?' || Lower(*pattern) == Lower(*name)) && Matches(name + 1, pattern + 1);
}

bool MatchesPattern(const std::string& name, const std::string& pattern) {
  return pattern == "*.*" || Matches(name.c_str(), pattern.c_str());
}

}  // namespace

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
    if (!MatchesPattern(entry.path().filename().string(), pattern)) return;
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
