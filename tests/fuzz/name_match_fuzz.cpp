// The stand-in's find patterns against a table of every prefix of the name and the pattern,
// which no number of stars can make slow or wrong. Input: the pattern, a NUL, the name.
#include <cctype>

#include "FuzzTarget.h"
#include "module_files.h"

namespace {

bool ModelMatches(const std::string& name, const std::string& pattern) {
  if (pattern == "*.*") return true;
  const auto same = [](char p, char n) {
    return p == '?' || std::tolower(static_cast<unsigned char>(p)) ==
                           std::tolower(static_cast<unsigned char>(n));
  };
  // matches[j]: the pattern's first i characters match the name's first j characters.
  std::vector<bool> matches(name.size() + 1, false);
  matches[0] = true;
  for (const char p : pattern) {
    std::vector<bool> next(name.size() + 1, false);
    for (std::size_t j = 0; j <= name.size(); ++j) {
      if (p == '*')
        next[j] = matches[j] || (j > 0 && next[j - 1]);
      else
        next[j] = j > 0 && matches[j - 1] && same(p, name[j - 1]);
    }
    matches = std::move(next);
  }
  return matches[name.size()];
}

}  // namespace

FUZZ_TARGET(name_match) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  if (split == std::string::npos || size > 2048) return 0;
  const std::string pattern = input.substr(0, split);
  const std::string name = input.substr(split + 1);
  FUZZ_CHECK(vendor_sim::detail::NameMatches(name, pattern) == ModelMatches(name, pattern));
  return 0;
}
