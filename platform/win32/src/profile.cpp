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
#include <unordered_set>
#include <utility>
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

// A line of a file: its bytes without the line end, where it starts and where the next one
// starts, counted from the start of the file.
struct Line {
  std::string_view text;
  std::size_t start;
  std::size_t next;
};

// Gives each line of text, which starts at offset in the file, to take until it returns false
// (then false); the text after the last line end is a line unless it is empty.
template <typename Take>
bool ForEachLine(std::string_view text, std::size_t offset, Take&& take) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t next = std::min(end + 1, text.size());
    if (!take(Line{line, offset + at, offset + next})) return false;
    at = next;
  }
  return true;
}

// Cuts a file read chunk by chunk into its lines, holding no more than the unfinished line
// between chunks, however long the file or its lines.
template <typename Take>
class LineCutter {
 public:
  explicit LineCutter(Take take) : take_(std::move(take)) {}

  // False once take wants no more lines.
  bool Feed(std::string_view chunk) {
    if (done_) return false;
    const std::size_t lastEnd = chunk.rfind('\n');
    if (lastEnd == std::string_view::npos) {
      unfinished_.append(chunk);
      return true;
    }
    std::size_t finished = lastEnd + 1;
    if (!unfinished_.empty()) {  // the line that an earlier chunk began ends in this one
      const std::size_t firstEnd = chunk.find('\n') + 1;
      unfinished_.append(chunk.substr(0, firstEnd));
      done_ = !ForEachLine(unfinished_, offset_, take_);
      offset_ += unfinished_.size();
      chunk.remove_prefix(firstEnd);
      finished -= firstEnd;
    }
    if (!done_) done_ = !ForEachLine(chunk.substr(0, finished), offset_, take_);
    offset_ += finished;
    unfinished_.assign(chunk.substr(finished));
    return !done_;
  }

  // The last line, when the file does not end in a line end.
  void Finish() {
    if (!done_) ForEachLine(unfinished_, offset_, take_);
    done_ = true;
  }

 private:
  Take take_;
  std::string unfinished_;
  std::size_t offset_ = 0;  // of the unfinished line
  bool done_ = false;
};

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
// every section's name. Where they stand is kept as offsets in the file, for a write.
class ProfileScan {
 public:
  ProfileScan(std::optional<std::string_view> section, std::optional<std::string_view> key)
      : section_(section), key_(key) {}

  // Takes the next line; false once further lines can change nothing.
  bool Take(const Line& line) {
    end_ = line.next;
    if (CannotMatter(line.text)) {
      if (header_) insertAt_ = line.next;
      return true;
    }
    if (const auto name = SectionName(line.text)) {
      if (!section_) {
        names_.emplace_back(*name);
      } else if (header_) {
        sectionEnd_ = line.start;
        return false;
      } else if (SameName(*name, *section_)) {
        header_ = line.start;
        insertAt_ = line.next;
      }
      return true;
    }
    if (header_ && !Trim(line.text).empty()) insertAt_ = line.next;
    const auto parsed = header_ ? ParseKeyLine(line.text) : std::nullopt;
    if (!parsed) return true;
    if (!key_) {
      names_.emplace_back(parsed->key);
      return true;
    }
    if (!SameName(parsed->key, *key_)) return true;
    keyLine_ = KeyLinePlace{line.start, line.start + line.text.size(), line.next};
    value_ = parsed->value;
    return false;
  }

  struct KeyLinePlace {
    std::size_t start;
    std::size_t end;  // of its text, before its line end
    std::size_t next;
  };

  // Where the section's header line starts.
  std::optional<std::size_t> Header() const { return header_; }
  // Where the section's lines end; known once the scan went past the section.
  std::size_t SectionEnd() const { return sectionEnd_.value_or(end_); }
  // Just after the section's last line that is not blank: where a new key goes.
  std::size_t InsertionPoint() const { return insertAt_; }
  std::optional<KeyLinePlace> KeyLine() const { return keyLine_; }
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
  std::size_t end_ = 0;  // of the lines taken
  std::optional<std::size_t> header_;
  std::optional<std::size_t> sectionEnd_;
  std::size_t insertAt_ = 0;
  std::optional<KeyLinePlace> keyLine_;
  std::string value_;
  std::vector<std::string> names_;
};

// What the cache keeps of a file: the lines that can change an answer of the profile
// functions, each in its trimmed form and in the file's order. These are every section header
// and the key lines of the first section of each name; a later section of the same name is
// never read, nor a line before the first header, nor a line that is neither a header nor a
// key. A log written into a settings file adds nothing, so a large file costs what its
// settings need; past the most that one file may keep the form is given up.
class KeptForm {
 public:
  static constexpr std::size_t kLargest = 1u << 20;

  // Takes the next line of the file; false once the form is given up.
  bool Take(std::string_view line) {
    if (givenUp_) return false;
    if (const auto name = SectionName(line)) {
      std::string folded(name->size(), '\0');
      std::transform(name->begin(), name->end(), folded.begin(),
                     [](char c) { return static_cast<char>(Folded(c)); });
      inFirstSection_ = sectionsSeen_.insert(std::move(folded)).second;
      text_.append("[").append(*name).append("]\n");
    } else if (const auto parsed = inFirstSection_ ? ParseKeyLine(line) : std::nullopt) {
      text_.append(parsed->key).append("=").append(parsed->value).append("\n");
    }
    if (text_.size() <= kLargest) return true;
    givenUp_ = true;
    text_ = std::string();
    sectionsSeen_ = {};
    return false;
  }

  std::shared_ptr<const std::string> Text() {
    text_.shrink_to_fit();
    return std::make_shared<const std::string>(std::move(text_));
  }

 private:
  std::string text_;
  std::unordered_set<std::string> sectionsSeen_;  // their names in lower case
  bool inFirstSection_ = false;
  bool givenUp_ = false;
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

// The kept forms of the files read last, each as long as its file does not change, so that a
// program that reads many keys reads each file once, within a budget of bytes. A file whose
// form went past the most that one may keep is recorded without one (a null form), so that
// its reads scan it without trying to build the form again.
class ProfileCache {
 public:
  static constexpr std::size_t kBudget = 4u << 20;  // bytes of all the forms kept
  using Form = std::shared_ptr<const std::string>;

  // Nothing for a file not known in this state.
  std::optional<Form> Find(const FileState& state) {
    std::lock_guard lock(mutex_);
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
      if (!entry->state.SameFile(state)) continue;
      if (!(entry->state == state)) {
        Drop(entry);
        return std::nullopt;
      }
      entry->lastUse = ++uses_;
      return entry->form;
    }
    return std::nullopt;
  }

  void Keep(const FileState& state, Form form) {
    std::lock_guard lock(mutex_);
    ForgetLocked(state);
    while (!entries_.empty() && (entries_.size() == kMaxFiles || kept_ + SizeOf(form) > kBudget))
      Drop(std::min_element(entries_.begin(), entries_.end(),
                            [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; }));
    kept_ += SizeOf(form);
    entries_.push_back({state, std::move(form), ++uses_});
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
    Form form;
    std::uint64_t lastUse;
  };
  static std::size_t SizeOf(const Form& form) { return form ? form->size() : 0; }
  void Drop(std::vector<Entry>::iterator entry) {
    kept_ -= SizeOf(entry->form);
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

// What the first read of a file asks for: the settings of a usual file, or those at the start
// of one with a log written after them, without copying more.
constexpr std::size_t kSettingsPart = 4096;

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

// Scans the file's lines: from the form kept of it, else from the file, whose form is kept
// when the file system's times can tell its next change apart.
ReadStatus ScanProfile(const std::string& path, ProfileScan& scan) {
  struct stat info {};
  std::optional<ProfileCache::Form> known;
  if (win32::StatFile(path, &info) == 0 && S_ISREG(info.st_mode)) {
    known = cache.Find(FileState::Of(info));
    if (known && *known) {
      ForEachLine(**known, 0, [&](const Line& line) { return scan.Take(line); });
      return ReadStatus::kRead;
    }
  }
  const FileState named = FileState::Of(info);
  const int fd = win32::OpenRegularFile(path, O_RDONLY);
  if (fd < 0) return OpenFailure();
  timespec readStart{};
  ::clock_gettime(CLOCK_REALTIME, &readStart);
  win32::StatFile(fd, &info);
  const FileState state = FileState::Of(info);
  // A file known to be past the budget in this state is scanned without building its form.
  const bool knownTooLarge = known.has_value() && named == state;
  const bool mayKeep =
      !knownTooLarge && win32::ChangesShowInTimes(fd, info) && SettledBefore(state, readStart);
  std::optional<KeptForm> form;  // read on to the end only for a form that may be kept
  if (mayKeep) form.emplace();
  bool scanning = true;
  LineCutter lines([&](const Line& line) {
    scanning = scanning && scan.Take(line);
    if (form && !form->Take(line.text)) form.reset();
    return scanning || form;
  });
  const bool read = win32::ReadChunks(
      fd, [&](std::string_view chunk) { return lines.Feed(chunk); }, kSettingsPart);
  lines.Finish();
  const bool unchanged = win32::StatFile(fd, &info) == 0 && FileState::Of(info) == state;
  ::close(fd);
  if (!read) return ReadStatus::kReadFault;
  if (mayKeep && unchanged) cache.Keep(state, form ? form->Text() : nullptr);
  return ReadStatus::kRead;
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

// One change of a file: the bytes from start to end give way to text.
struct Edit {
  std::size_t start;
  std::size_t end;
  std::string text;
};

// One write: the file read, what the write changes in it worked out from its lines, and the
// file replaced. The read is of the file itself, never a kept form: a write built on a copy
// would undo another writer's change that the file's times did not show. It goes on to the
// end for a change, which replaces the file whole; a write that leaves the file as it is (a
// save writes every key, most with the values they have) reads no further than the lines that
// show it. Every other line keeps its bytes, its line end included.
class ProfileWrite {
 public:
  ProfileWrite(std::string path, std::string section, LPCSTR key, LPCSTR value)
      : path_(std::move(path)),
        section_(std::move(section)),
        key_(key),
        value_(value),
        scan_(section_, Name(key)) {}

  BOOL Run() {
    const ReadStatus read = Read();
    if (!Complete(read)) {
      SetLastError(read == ReadStatus::kReadFault ? ERROR_READ_FAULT : ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (nothingToDo_) return TRUE;
    if (read == ReadStatus::kRead) cache.Forget(FileState::Of(info_));
    if (edit_) content_.replace(edit_->start, edit_->end - edit_->start, edit_->text);
    return win32::ReplaceFileContent(path_, content_) ? TRUE : FALSE;
  }

 private:
  ReadStatus Read() {
    const int fd = win32::OpenRegularFile(path_, O_RDONLY);
    if (fd < 0) {
      const ReadStatus failure = OpenFailure();
      Plan();  // a missing file is an empty one
      return failure;
    }
    if (::fstat(fd, &info_) != 0) {
      ::close(fd);
      return ReadStatus::kReadFault;
    }
    LineCutter lines([this](const Line& line) { return scan_.Take(line); });
    bool planned = false;
    const bool read = win32::ReadChunks(
        fd,
        [&](std::string_view chunk) {
          // Room for the whole file once a first chunk did not tell: most writes stop in it.
          if (!content_.empty() && content_.capacity() < static_cast<std::size_t>(info_.st_size))
            content_.reserve(static_cast<std::size_t>(info_.st_size));
          content_.append(chunk);
          if (planned || lines.Feed(chunk)) return true;
          Plan();
          planned = true;
          return !nothingToDo_;
        },
        kSettingsPart);
    ::close(fd);
    if (!read) return ReadStatus::kReadFault;
    if (!planned) {
      lines.Finish();
      Plan();
    }
    return ReadStatus::kRead;
  }

  // From the lines that the scan took, all of them unless it found all it looks for. A key's
  // write that changes nothing still goes on to the replace where the file may not be
  // written, to fail as a change would.
  void Plan() {
    edit_ = Change();
    nothingToDo_ = !edit_ && (key_ == nullptr || value_ == nullptr || MayWrite(path_));
  }

  std::optional<Edit> Change() const {
    const auto header = scan_.Header();
    if (key_ == nullptr) {  // delete the section
      if (!header) return std::nullopt;
      return Edit{*header, scan_.SectionEnd(), ""};
    }
    const auto keyLine = scan_.KeyLine();
    if (value_ == nullptr) {  // delete the key
      if (!keyLine) return std::nullopt;
      return Edit{keyLine->start, keyLine->next, ""};
    }
    std::string entry = std::string(Trim(key_)) + "=" + value_;
    if (keyLine) {
      const std::size_t length = keyLine->end - keyLine->start;
      if (std::string_view(content_).substr(keyLine->start, length) == entry) return std::nullopt;
      return Edit{keyLine->start, keyLine->end, std::move(entry)};
    }
    if (header) return Insertion(scan_.InsertionPoint(), entry + "\r\n");
    return Insertion(content_.size(), "[" + section_ + "]\r\n" + entry + "\r\n");
  }

  // New lines at a line's start, or at the end of a file whose last line has no line end yet.
  Edit Insertion(std::size_t at, std::string lines) const {
    if (at > 0 && content_[at - 1] != '\n')
      lines.insert(0, content_[at - 1] == '\r' ? "\n" : "\r\n");
    return Edit{at, at, std::move(lines)};
  }

  std::string path_;
  std::string section_;
  LPCSTR key_;
  LPCSTR value_;
  ProfileScan scan_;
  struct stat info_ {};
  std::string content_;
  std::optional<Edit> edit_;
  bool nothingToDo_ = false;
};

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
  std::lock_guard lock(writeMutex);
  return ProfileWrite(win32::HostPath(fileName), std::string(Trim(appName)), keyName, value).Run();
}

namespace win32::testing {
std::size_t ProfileBytesKept() {
  return cache.KeptBytes();
}
}  // namespace win32::testing
