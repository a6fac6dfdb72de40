// The NV keep-list file against a model of its rule: a UTF-8 byte-order mark at the start as
// if it were not there; no entry for a line of nothing but the C locale's blanks; every other
// line, its blanks at the end left out, is a name of 1 to 4 characters, a comma, a number of
// at most 9 characters (blanks, an optional sign, digits, blanks), a comma and a rest of at
// most 9 characters without a comma, and holds no NUL. Any other line, or more than 200
// entries, and the list is empty.
#include <cstring>
#include <optional>

#include "FuzzTarget.h"
#include "RunConfig.h"
#include "win32/characters.h"

namespace {

constexpr char kBlanks[] = " \t\n\v\f\r";

struct Entry {
  std::string name;
  int number = 0;
};

std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == ',')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

std::optional<int> ModelNumber(const std::string& field) {
  std::size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  const bool negative = i < field.size() && field[i] == '-';
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) ++i;
  const std::size_t digitsStart = i;
  int value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
    value = value * 10 + (field[i] - '0');
  if (i == digitsStart) return std::nullopt;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  if (i != field.size()) return std::nullopt;
  return negative ? -value : value;
}

std::optional<Entry> ModelEntry(std::string line) {
  line.erase(line.find_last_not_of(kBlanks) + 1);
  if (line.find('\0') != std::string::npos) return std::nullopt;
  const std::vector<std::string> parts = SplitAtCommas(line);
  if (parts.size() != 3) return std::nullopt;
  const auto characters = [](const std::string& text) { return win32::CharacterCount(text); };
  if (parts[0].empty() || characters(parts[0]) > 4 || characters(parts[1]) > 9 ||
      characters(parts[2]) > 9)
    return std::nullopt;
  const std::optional<int> number = ModelNumber(parts[1]);
  if (!number) return std::nullopt;
  return Entry{parts[0], *number};
}

// What the list holds after reading the content, or nothing when it is unusable.
std::optional<std::vector<Entry>> ModelList(std::string content) {
  if (content.starts_with("\xEF\xBB\xBF")) content.erase(0, 3);
  std::vector<Entry> entries;
  for (std::size_t at = 0; at < content.size();) {
    const std::size_t feed = content.find('\n', at);
    const std::size_t end = feed == std::string::npos ? content.size() : feed + 1;
    const std::string line = content.substr(at, end - at);
    at = end;
    if (line.find_first_not_of(kBlanks) == std::string::npos) continue;
    const std::optional<Entry> entry = ModelEntry(line);
    if (!entry || entries.size() == CNvKeepList::kMaxEntries) return std::nullopt;
    entries.push_back(*entry);
  }
  return entries;
}

}  // namespace

FUZZ_TARGET(nv_keep_list) {
  static CRunConfig config;
  std::snprintf(config.WorkDir, sizeof config.WorkDir, "%s", fuzzing::ScratchFolder().c_str());
  config.Directory = config.WorkDir;
  fuzzing::WriteScratchFile("Type7.txt", data, size);
  const bool loaded = config.LoadNvList(7);
  const CNvKeepList list = config.CopyNvList();

  const auto expected = ModelList(std::string(reinterpret_cast<const char*>(data), size));
  const std::size_t count = expected ? expected->size() : 0;
  FUZZ_CHECK(loaded == (count > 0));
  FUZZ_CHECK(list.Count == static_cast<int>(count));
  for (int i = 0; i < CNvKeepList::kMaxEntries; ++i) {
    const std::string name(list.Name[i], strnlen(list.Name[i], CNvKeepList::kNameSize));
    FUZZ_CHECK(list.Name[i][CNvKeepList::kNameSize - 1] == '\0');
    if (static_cast<std::size_t>(i) < count) {
      FUZZ_CHECK(name == (*expected)[static_cast<std::size_t>(i)].name);
      FUZZ_CHECK(list.Number[i] == (*expected)[static_cast<std::size_t>(i)].number);
    } else {
      FUZZ_CHECK(name.empty() && list.Number[i] == 0);
    }
  }
  return 0;
}
