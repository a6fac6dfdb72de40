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

// Gives each line of text, without its line end, to take until it returns false (then false);
// the text after the last line end is a line unless it is empty.
template <typename Take>
bool ForEachLine(std::string_view text, Take&& take) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!take(line)) return false;
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return true;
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

// What a profile call looks for, found one line at a time: the first section of a name and in
// it the first key of a name; without a key name the section's keys, without a section name
// every section's name.
class ProfileScan {
 public:
  ProfileScan(std::optional<std::string_view> section, std::optional<std::string_view> key)
      : section_(section), key_(key) {}

  // Takes the next line; false once further lines can change nothing.
  bool Take(std::string_view line) {
    const std::size_t index = lines_++;
    if (CannotMatter(line)) return true;
    if (const auto name = SectionName(line)) {
      if (!section_) {
        names_.emplace_back(*name);
      } else if (header_) {
        sectionEnd_ = index;
        return false;
      } else if (SameName(*name, *section_)) {
        header_ = index;
      }
      return true;
    }
    const auto parsed = header_ ? ParseKeyLine(line) : std::nullopt;
    if (!parsed) return true;
    if (!key_) {
      names_.emplace_back(parsed->key);
      return true;
    }
    if (!SameName(parsed->key, *key_)) return true;
    keyLine_ = index;
    value_ = parsed->value;
    return false;
  }

  // The section's header line.
  std::optional<std::size_t> Header() const { return header_; }
  // One past the section's last line; known once the scan went past the section.
  std::size_t SectionEnd() const { return sectionEnd_.value_or(lines_); }
  std::optional<std::size_t> KeyLine() const { return keyLine_; }
  const std::string& Value() const { return value_; }
  const std::vector<std::string>& Names() const { return names_; }

 private:
  // A line that is no header and cannot hold the key, told by its first character alone: most
  // lines of a large file (a log written into it) go no further.
  bool CannotMatter(std::string_view line) const {
    if (!key_ || key_->empty()) return false;
    const auto first = std::find_if(line.begin(), line.end(), [](char c) {
      return c != ' ' && c != '\t' && c != '\r' && c != '\n';
    });
    return first != line.end() && *first != '[' && Folded(*first) != Folded(key_->front());
  }

  std::optional<std::string_view> section_;
  std::optional<std::string_view> key_;
  std::size_t lines_ = 0;
  std::optional<std::size_t> header_;
  std::optional<std::size_t> sectionEnd_;
  std::optional<std::size_t> keyLine_;
  std::string value_;
  std::vector<std::string> names_;
};

// Which file and which state of it: any write to it moves its times or its size, any
// replacement its identity, on a file system whose times show every change.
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
// keys reads each file once. Only small files are kept, within a budget of bytes: a large one
// (a log written into a settings file) is read again for each call rather than held.
class ProfileCache {
 public:
  static constexpr std::size_t kLargestFile = 1u << 20;
  static constexpr std::size_t kBudget = 4u << 20;  // bytes of all the files kept

  std::shared_ptr<const std::string> Find(const FileState& state) {
    std::lock_guard lock(mutex_);
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
      if (!entry->state.SameFile(state)) continue;
      if (!(entry->state == state)) {
        Drop(entry);
        return nullptr;
      }
      entry->lastUse = ++uses_;
      return entry->content;
    }
    return nullptr;
  }

  void Keep(const FileState& state, std::shared_ptr<const std::string> content) {
    if (content->size() > kLargestFile) return;
    std::lock_guard lock(mutex_);
    ForgetLocked(state);
    while (!entries_.empty() && (entries_.size() == kMaxFiles || kept_ + content->size() > kBudget))
      Drop(std::min_element(entries_.begin(), entries_.end(),
                            [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; }));
    kept_ += content->size();
    entries_.push_back({state, std::move(content), ++uses_});
  }

  void Forget(const FileState& state) {
    std::lock_guard lock(mutex_);
    ForgetLocked(state);
  }

  std::size_t KeptBytes() {
    std::lock_guard lock(mutex_);
    return kept_;
  }

 private:
  static constexpr std::size_t kMaxFiles = 8;  // a program reads a handful of INI files

  struct Entry {
    FileState state;
    std::shared_ptr<const std::string> content;
    std::uint64_t lastUse;
  };
  void Drop(std::vector<Entry>::iterator entry) {
    kept_ -= entry->content->size();
    entries_.erase(entry);
  }
  void ForgetLocked(const FileState& state) {
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.state.SameFile(state); });
    if (entry != entries_.end()) Drop(entry);
  }

  std::mutex mutex_;
  std::vector<Entry> entries_;
  std::size_t kept_ = 0;
  std::uint64_t uses_ = 0;
};

ProfileCache cache;

// How reading an INI file went. Only a missing file reads as empty: a file that cannot be
// read, or whose read fails half-way, must never be taken for its first lines, since the next
// write would then replace the whole file with them.
enum class ReadStatus { kRead, kMissing, kUnreadable, kReadFault };

bool Complete(ReadStatus status) {
  return status == ReadStatus::kRead || status == ReadStatus::kMissing;
}

ReadStatus OpenFailure() {
  return errno == ENOENT || errno == ENOTDIR ? ReadStatus::kMissing : ReadStatus::kUnreadable;
}

// Scans the file's lines: from the copy kept of it, else from the file, which is kept when the
// file system's times can tell its next change apart.
ReadStatus ScanProfile(const std::string& path, ProfileScan& scan) {
  const auto take = [&](std::string_view line) { return scan.Take(line); };
  struct stat info {};
  if (win32::StatFile(path, &info) == 0 && S_ISREG(info.st_mode)) {
    if (const auto content = cache.Find(FileState::Of(info))) {
      ForEachLine(*content, take);
      return ReadStatus::kRead;
    }
  }
  const int fd = win32::OpenRegularFile(path, O_RDONLY);
  if (fd < 0) return OpenFailure();
  timespec readStart{};
  ::clock_gettime(CLOCK_REALTIME, &readStart);
  win32::StatFile(fd, &info);
  const FileState state = FileState::Of(info);
  if (static_cast<std::size_t>(info.st_size) <= ProfileCache::kLargestFile &&
      win32::ChangesShowInTimes(fd, info)) {
    auto content = std::make_shared<std::string>();
    const bool read = win32::ReadAllContent(fd, content.get());
    const bool unchanged = win32::StatFile(fd, &info) == 0 && FileState::Of(info) == state;
    ::close(fd);
    if (!read) return ReadStatus::kReadFault;
    if (unchanged && SettledBefore(state, readStart)) cache.Keep(state, content);
    ForEachLine(*content, take);
    return ReadStatus::kRead;
  }
  // Line by line, holding no more than a chunk and the line it ends in.
  std::string partial;
  bool scanning = true;
  const bool read = win32::ReadChunks(fd, [&](std::string_view chunk) {
    const std::size_t lastEnd = chunk.rfind('\n');
    if (lastEnd == std::string_view::npos) {
      partial.append(chunk);
      return true;
    }
    partial.append(chunk.substr(0, lastEnd + 1));
    scanning = ForEachLine(partial, take);
    partial.assign(chunk.substr(lastEnd + 1));
    return scanning;
  });
  ::close(fd);
  if (!read) return ReadStatus::kReadFault;
  if (scanning) ForEachLine(partial, take);
  return ReadStatus::kRead;
}

// The file itself, never a kept copy: a write built on a copy would undo another writer's
// change that the file's times did not show.
ReadStatus ReadWholeProfile(const std::string& path, std::string* content, struct stat* info) {
  const int fd = win32::OpenRegularFile(path, O_RDONLY);
  if (fd < 0) return OpenFailure();
  const bool read = ::fstat(fd, info) == 0 && win32::ReadAllContent(fd, content);
  ::close(fd);
  return read ? ReadStatus::kRead : ReadStatus::kReadFault;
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

bool MayWrite(const std::string& path) {
  return ::access(path.c_str(), W_OK) == 0 &&
         (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY) == 0;
}

std::optional<std::string_view> Name(LPCSTR name) {
  if (name == nullptr) return std::nullopt;
  return Trim(name);
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue,
                               LPSTR returnedString, DWORD size, LPCSTR fileName) {
  // Trailing blanks of the default do not count.
  std::string fallback = defaultValue ? defaultValue : "";
  while (!fallback.empty() && (fallback.back() == ' ' || fallback.back() == '\t'))
    fallback.pop_back();
  if (fileName == nullptr) return CopyValue(fallback, returnedString, size);

  const auto section = Name(appName);
  const auto key = appName ? Name(keyName) : std::nullopt;
  ProfileScan scan(section, key);
  // A file that cannot be read gives the defaults, as a missing one does.
  if (ScanProfile(win32::HostPath(fileName), scan) != ReadStatus::kRead)
    scan = ProfileScan(section, key);
  if (appName == nullptr || keyName == nullptr) {
    static const std::vector<std::string> kNone;
    const bool listed = appName == nullptr || scan.Header();
    return CopyList(listed ? scan.Names() : kNone, returnedString, size);
  }
  if (!scan.KeyLine()) return CopyValue(fallback, returnedString, size);
  return CopyValue(Unquote(scan.Value()), returnedString, size);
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
  std::string content;
  struct stat info {};
  const ReadStatus read = ReadWholeProfile(path, &content, &info);
  if (!Complete(read)) {
    SetLastError(read == ReadStatus::kReadFault ? ERROR_READ_FAULT : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::vector<std::string> lines;
  ForEachLine(content, [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  });
  ProfileScan scan(section, Name(keyName));
  for (const std::string& line : lines)
    if (!scan.Take(line)) break;
  const auto replace = [&] {
    std::string replacement;
    for (const std::string& line : lines) replacement += line + "\r\n";
    if (read == ReadStatus::kRead) cache.Forget(FileState::Of(info));
    // The same bytes again need no new file and no flush, where the write would be allowed.
    if (read == ReadStatus::kRead && replacement == content && MayWrite(path)) return TRUE;
    return win32::ReplaceFileContent(path, replacement) ? TRUE : FALSE;
  };

  const auto header = scan.Header();
  if (keyName == nullptr) {  // delete the section
    if (!header) return TRUE;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*header),
                lines.begin() + static_cast<std::ptrdiff_t>(scan.SectionEnd()));
    return replace();
  }
  const auto keyLine = scan.KeyLine();
  if (value == nullptr) {  // delete the key
    if (!keyLine) return TRUE;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*keyLine));
    return replace();
  }
  const std::string entry = std::string(Trim(keyName)) + "=" + value;
  if (keyLine) {
    lines[*keyLine] = entry;
  } else if (header) {
    // After the section's last non-blank line, so blank separators stay where they are.
    std::size_t at = scan.SectionEnd();
    while (at > *header + 1 && Trim(lines[at - 1]).empty()) --at;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
  } else {
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  }
  return replace();
}

namespace win32::testing {
std::size_t ProfileBytesKept() {
  return cache.KeptBytes();
}
}  // namespace win32::testing
