#include "win32/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/files.h"

namespace {

std::mutex writeMutex;  // every profile write of the process, whatever the file

std::string_view Trim(std::string_view text) {
  const auto isBlank = [](unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
  };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

unsigned char Folded(char c) {
  return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Folded(x) == Folded(y); });
}

// FNV-1a over the name as SameName compares it.
std::uint64_t NameHash(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (char c : name) hash = (hash ^ Folded(c)) * 0x100000001b3u;
  return hash;
}

std::vector<std::string> SplitLines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// The name of a section header line, nothing for other lines.
std::optional<std::string_view> SectionName(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
  return Trim(trimmed.substr(1, trimmed.find(']', 1) - 1));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyLine> ParseKeyLine(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
  const std::size_t equals = trimmed.find('=');
  if (equals == std::string::npos) return std::nullopt;
  return KeyLine{Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1))};
}

struct SectionRange {
  std::size_t header;  // index of the header line
  std::size_t end;     // one past the section's last line
};

// An INI file as read, with its section headers and key lines indexed by name once, so that a
// lookup costs no pass over a large file.
class ProfileFile {
 public:
  explicit ProfileFile(std::vector<std::string> lines) : lines_(std::move(lines)) {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (const auto name = SectionName(lines_[i])) {
        headers_.push_back(i);
        sections_.push_back({NameHash(*name), i});
      } else if (const auto parsed = ParseKeyLine(lines_[i])) {
        keys_.push_back({NameHash(parsed->key), i});
      }
    }
    std::sort(sections_.begin(), sections_.end());
    std::sort(keys_.begin(), keys_.end());
  }

  const std::vector<std::string>& Lines() const { return lines_; }

  // The first section of that name.
  std::optional<SectionRange> FindSection(std::string_view name) const {
    const std::uint64_t hash = NameHash(name);
    for (auto at = FirstWithHash(sections_, hash, 0); at != sections_.end() && at->hash == hash;
         ++at) {
      if (!SameName(*SectionName(lines_[at->line]), name)) continue;
      const auto next = std::upper_bound(headers_.begin(), headers_.end(), at->line);
      return SectionRange{at->line, next == headers_.end() ? lines_.size() : *next};
    }
    return std::nullopt;
  }

  // The line of the section's first key of that name, or npos.
  std::size_t FindKey(SectionRange range, std::string_view key) const {
    const std::uint64_t hash = NameHash(key);
    for (auto at = FirstWithHash(keys_, hash, range.header + 1);
         at != keys_.end() && at->hash == hash && at->line < range.end; ++at)
      if (SameName(ParseKeyLine(lines_[at->line])->key, key)) return at->line;
    return std::string::npos;
  }

 private:
  struct Entry {
    std::uint64_t hash;
    std::size_t line;
    auto operator<=>(const Entry&) const = default;
  };
  // Sorted by hash, then by line.
  static std::vector<Entry>::const_iterator FirstWithHash(const std::vector<Entry>& entries,
                                                          std::uint64_t hash,
                                                          std::size_t fromLine) {
    return std::lower_bound(entries.begin(), entries.end(), Entry{hash, fromLine});
  }

  std::vector<std::string> lines_;
  std::vector<std::size_t> headers_;  // the section header lines, in order
  std::vector<Entry> sections_;       // one for each header line
  std::vector<Entry> keys_;           // one for each key line
};

// Which file and which state of it: any write to it moves its times or its size, any
// replacement its identity.
struct FileState {
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified;
  timespec changed;

  static FileState Of(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
  }
  bool SameFile(const FileState& other) const {
    return device == other.device && inode == other.inode;
  }
  bool operator==(const FileState& other) const {
    const auto same = [](const timespec& a, const timespec& b) {
      return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return SameFile(other) && size == other.size && same(modified, other.modified) &&
           same(changed, other.changed);
  }
};

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// A file changed within one tick of the kernel's file clock (at most 10 ms) before it was read
// could change again without its times moving; only a file whose last change lies further
// back may be kept.
bool SettledBefore(const FileState& state, const timespec& readStart) {
  constexpr std::int64_t kFileClockTick = 20'000'000;
  return std::max(Nanoseconds(state.modified), Nanoseconds(state.changed)) + kFileClockTick <
         Nanoseconds(readStart);
}

// The files read last, each as long as it does not change, so that a program that reads many
// keys reads each file once. Writes drop the file they replace.
class ProfileCache {
 public:
  std::shared_ptr<const ProfileFile> Find(const FileState& state) {
    std::lock_guard lock(mutex_);
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
      if (!entry->state.SameFile(state)) continue;
      if (!(entry->state == state)) {
        entries_.erase(entry);
        return nullptr;
      }
      entry->lastUse = ++uses_;
      return entry->file;
    }
    return nullptr;
  }

  void Keep(const FileState& state, std::shared_ptr<const ProfileFile> file) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& entry) { return entry.state.SameFile(state); });
    if (entries_.size() == kMaxFiles)
      entries_.erase(
          std::min_element(entries_.begin(), entries_.end(),
                           [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; }));
    entries_.push_back({state, std::move(file), ++uses_});
  }

  void Forget(const FileState& state) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& entry) { return entry.state.SameFile(state); });
  }

 private:
  static constexpr std::size_t kMaxFiles = 8;  // a program reads a handful of INI files

  struct Entry {
    FileState state;
    std::shared_ptr<const ProfileFile> file;
    std::uint64_t lastUse;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
  std::uint64_t uses_ = 0;
};

ProfileCache cache;

// What reading an INI file gave. Only a missing file reads as empty: a file that cannot be
// read, or whose read fails half-way, must never be taken for its first lines, since the next
// write would then replace the whole file with them.
struct ProfileRead {
  enum class Status { kRead, kMissing, kUnreadable, kReadFault } status;
  std::shared_ptr<const ProfileFile> file;  // never null; without lines unless read
  std::optional<FileState> state;           // of the file read

  bool Complete() const { return status == Status::kRead || status == Status::kMissing; }
};

ProfileRead ReadProfile(const std::string& path) {
  using Status = ProfileRead::Status;
  static const auto kEmpty = std::make_shared<const ProfileFile>(std::vector<std::string>{});
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    const FileState state = FileState::Of(info);
    if (auto file = cache.Find(state)) return {Status::kRead, std::move(file), state};
  }
  const int fd = win32::OpenRegularFile(path, O_RDONLY);
  if (fd < 0)
    return {errno == ENOENT || errno == ENOTDIR ? Status::kMissing : Status::kUnreadable, kEmpty,
            std::nullopt};
  timespec readStart{};
  ::clock_gettime(CLOCK_REALTIME, &readStart);
  ::fstat(fd, &info);
  const FileState state = FileState::Of(info);
  std::string content;
  char chunk[65536];
  for (;;) {
    const ssize_t n = win32::ReadFileContent(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return {Status::kReadFault, kEmpty, std::nullopt};
    }
    if (n == 0) break;
    content.append(chunk, static_cast<std::size_t>(n));
  }
  const bool unchanged = ::fstat(fd, &info) == 0 && FileState::Of(info) == state;
  ::close(fd);
  auto file = std::make_shared<const ProfileFile>(SplitLines(content));
  if (unchanged && SettledBefore(state, readStart)) cache.Keep(state, file);
  return {Status::kRead, std::move(file), state};
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Copies a single value with the Windows truncation rule.
DWORD CopyValue(std::string_view value, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  const DWORD count = std::min<DWORD>(static_cast<DWORD>(value.size()), size - 1);
  std::memcpy(buffer, value.data(), count);
  buffer[count] = '\0';
  return count;
}

// Copies a list of names as NUL-separated strings ending in a double NUL.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  DWORD used = 0;
  for (const std::string& name : names) {
    if (used + name.size() + 1 > size - 1) {  // truncated: the Windows answer is size - 2
      const DWORD room = size - 1 - used;
      std::memcpy(buffer + used, name.data(), room > 0 ? room - 1 : 0);
      buffer[size - 2] = '\0';
      buffer[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(buffer + used, name.c_str(), name.size() + 1);
    used += static_cast<DWORD>(name.size()) + 1;
  }
  buffer[used] = '\0';
  return used;
}

bool ReplaceFile(const std::string& path, const std::vector<std::string>& lines) {
  std::string content;
  for (const std::string& line : lines) content += line + "\r\n";
  return win32::ReplaceFileContent(path, content);
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue,
                               LPSTR returnedString, DWORD size, LPCSTR fileName) {
  // Trailing blanks of the default do not count.
  std::string fallback = defaultValue ? defaultValue : "";
  while (!fallback.empty() && (fallback.back() == ' ' || fallback.back() == '\t'))
    fallback.pop_back();
  if (fileName == nullptr) return CopyValue(fallback, returnedString, size);

  // A file that cannot be read gives the defaults, as a missing one does.
  const ProfileRead read = ReadProfile(win32::HostPath(fileName));
  const ProfileFile& file = *read.file;
  if (appName == nullptr) {
    std::vector<std::string> sections;
    for (const std::string& line : file.Lines())
      if (const auto name = SectionName(line)) sections.emplace_back(*name);
    return CopyList(sections, returnedString, size);
  }
  const auto range = file.FindSection(Trim(appName));
  if (keyName == nullptr) {
    std::vector<std::string> keys;
    if (range)
      for (std::size_t i = range->header + 1; i < range->end; ++i)
        if (const auto parsed = ParseKeyLine(file.Lines()[i])) keys.emplace_back(parsed->key);
    return CopyList(keys, returnedString, size);
  }
  if (!range) return CopyValue(fallback, returnedString, size);
  const std::size_t keyLine = file.FindKey(*range, Trim(keyName));
  if (keyLine == std::string::npos) return CopyValue(fallback, returnedString, size);
  return CopyValue(Unquote(ParseKeyLine(file.Lines()[keyLine])->value), returnedString, size);
}

UINT GetPrivateProfileIntA(LPCSTR appName, LPCSTR keyName, INT defaultValue, LPCSTR fileName) {
  if (appName == nullptr || keyName == nullptr) return static_cast<UINT>(defaultValue);
  char buffer[64];
  if (GetPrivateProfileStringA(appName, keyName, "", buffer, sizeof buffer, fileName) == 0)
    return static_cast<UINT>(defaultValue);
  const char* p = buffer;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  UINT value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<UINT>(*p - '0');
  return negative ? 0u - value : value;
}

BOOL WritePrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR value, LPCSTR fileName) {
  if (appName == nullptr || fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = win32::HostPath(fileName);
  const std::string section(Trim(appName));
  std::lock_guard lock(writeMutex);
  const ProfileRead file = ReadProfile(path);
  if (!file.Complete()) {
    SetLastError(file.status == ProfileRead::Status::kReadFault ? ERROR_READ_FAULT
                                                                : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const auto range = file.file->FindSection(section);
  std::vector<std::string> lines = file.file->Lines();
  const auto replace = [&] {
    const bool replaced = ReplaceFile(path, lines);
    if (file.state) cache.Forget(*file.state);
    return replaced ? TRUE : FALSE;
  };

  if (keyName == nullptr) {  // delete the section
    if (!range) return TRUE;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                lines.begin() + static_cast<std::ptrdiff_t>(range->end));
    return replace();
  }
  const std::string key(Trim(keyName));
  const std::size_t keyLine = range ? file.file->FindKey(*range, key) : std::string::npos;
  if (value == nullptr) {  // delete the key
    if (keyLine == std::string::npos) return TRUE;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(keyLine));
    return replace();
  }
  const std::string entry = key + "=" + value;
  if (keyLine != std::string::npos) {
    lines[keyLine] = entry;
  } else if (range) {
    // After the section's last non-blank line, so blank separators stay where they are.
    std::size_t at = range->end;
    while (at > range->header + 1 && Trim(lines[at - 1]).empty()) --at;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
  } else {
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  }
  return replace();
}
