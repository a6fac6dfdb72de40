// The NV keep-list file against a model of its reading: a UTF-8 byte-order mark at the start
// as if it were not there, text mode (CR LF to LF), no entry for a line of nothing but blanks
// (space, tab, CR) and its line feed, every other line in pieces of at most 99 characters,
// fields between commas (name, number, name ...), and the whole list or nothing.
#include <cstring>
#include <optional>

#include "FuzzTarget.h"
#include "RunConfig.h"

namespace {

struct Entry {
  std::string name;
  int number = 0;
};

// What the list holds after reading the content, or nothing when it is unusable.
std::optional<std::vector<Entry>> ModelList(std::string content) {
  if (content.starts_with("\xEF\xBB\xBF")) content.erase(0, 3);
  std::string text;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') continue;
    text += content[i];
  }
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t feed = text.find('\n', at);
    const std::size_t end = feed == std::string::npos ? text.size() : feed + 1;
    const std::string line = text.substr(at, end - at);
    at = end;
    if (line.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    for (std::size_t from = 0; from < line.size(); from += 99)
      pieces.push_back(line.substr(from, 99));
  }
  std::vector<Entry> entries;
  for (const std::string& piece : pieces) {
    if (entries.size() == CNvKeepList::kMaxEntries) return std::nullopt;
    Entry entry;
    const std::string line = piece.c_str();  // a NUL ends the line's text
    std::size_t fieldStart = 0;
    bool isName = true;
    for (std::size_t comma; (comma = line.find(',', fieldStart)) != std::string::npos;) {
      const std::string field = line.substr(fieldStart, comma - fieldStart);
      if (field.size() > 9 || (isName && field.size() > 4)) return std::nullopt;
      if (isName) {
        entry.name = field;
      } else {
        std::size_t i = field.find_first_not_of(" \t");
        if (i == std::string::npos) i = field.size();
        const bool negative = i < field.size() && field[i] == '-';
        if (i < field.size() && (field[i] == '-' || field[i] == '+')) ++i;
        int value = 0;
        for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
          value = value * 10 + (field[i] - '0');
        entry.number = negative ? -value : value;
      }
      isName = !isName;
      fieldStart = comma + 1;
    }
    entries.push_back(entry);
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
