// The simulated module's file system: the roots "Z:\" and "C:\" are the folders Z/ and C/ of
// the module; files are listed and deleted by their full names from the root ("Z:\NV\NV01").
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vendor_sim::detail {

struct ListedFile {
  std::string name;
  std::uint32_t size;
};

// The drive letter of "Z:\" or "C:\" (either case, the backslash optional), else nothing.
std::optional<char> RootDrive(const std::string& root);
std::filesystem::path RootFolder(int comNumber, char drive);

// A file name against a find pattern: '*' any run of characters, '?' any one character, other
// characters case-insensitive; "*.*" matches every name.
bool NameMatches(const std::string& name, const std::string& pattern);

// Files under the root whose own names match the pattern ('*' and '?', case-insensitive;
// "*.*" matches every name), in name order.
std::vector<ListedFile> ListFiles(int comNumber, char drive, const std::string& pattern,
                                  bool recursive);

// The file a listed name stands for; nothing for a name outside the module's roots.
std::optional<std::filesystem::path> ListedFilePath(int comNumber, const std::string& listedName);

}  // namespace vendor_sim::detail
