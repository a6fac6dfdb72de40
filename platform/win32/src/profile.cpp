#include "win32/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "win32/files.h"

namespace {

std::mutex writeMutex;  // every profile write of the process, whatever the file

std::string Trim(const std::string& text) {
  const auto isBlank = [](unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
  };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// What reading an INI file gave. Only a missing file reads as empty: a file that cannot be
// read, or whose read fails half-way, must never be taken for its first lines, since the next
// write would then replace the whole file with them.
struct FileLines {
  enum class Status { kRead, kMissing, kUnreadable, kReadFault } status;
  std::vector<std::string> lines;

  bool Complete() const { return status == Status::kRead || status == Status::kMissing; }
};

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

FileLines ReadLines(const std::string& path) {
  using Status = FileLines::Status;
  const int fd = win32::OpenRegularFile(path, O_RDONLY);
  if (fd < 0)
    return {errno == ENOENT || errno == ENOTDIR ? Status::kMissing : Status::kUnreadable, {}};
  std::string content;
  char chunk[65536];
  for (;;) {
    const ssize_t n = win32::ReadFileContent(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return {Status::kReadFault, {}};
    }
    if (n == 0) break;
    content.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return {Status::kRead, SplitLines(content)};
}

// The name of a section header line, nothing for other lines.
std::optional<std::string> SectionName(const std::string& line) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
  const std::size_t close = trimmed.find(']');
  return Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

struct KeyLine {
  std::string key;
  std::string value;
};

std::optional<KeyLine> ParseKeyLine(const std::string& line) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
  const std::size_t equals = trimmed.find('=');
  if (equals == std::string::npos) return std::nullopt;
  return KeyLine{Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1))};
}

struct SectionRange {
  std::size_t header;  // index of the header line
  std::size_t end;     // one past the section's last line
};

std::optional<SectionRange> FindSection(const std::vector<std::string>& lines,
                                        const std::string& name) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto section = SectionName(lines[i]);
    if (!section || !SameName(*section, name)) continue;
    std::size_t end = i + 1;
    while (end < lines.size() && !SectionName(lines[end])) ++end;
    return SectionRange{i, end};
  }
  return std::nullopt;
}

// The index of the key's line, or npos.
std::size_t FindKey(const std::vector<std::string>& lines, SectionRange range,
                    const std::string& key) {
  for (std::size_t i = range.header + 1; i < range.end; ++i) {
    const auto parsed = ParseKeyLine(lines[i]);
    if (parsed && SameName(parsed->key, key)) return i;
  }
  return std::string::npos;
}

std::string Unquote(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Copies a single value with the Windows truncation rule.
DWORD CopyValue(const std::string& value, LPSTR buffer, DWORD size) {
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
  const std::vector<std::string> lines = ReadLines(win32::HostPath(fileName)).lines;
  if (appName == nullptr) {
    std::vector<std::string> sections;
    for (const std::string& line : lines)
      if (const auto name = SectionName(line)) sections.push_back(*name);
    return CopyList(sections, returnedString, size);
  }
  const auto range = FindSection(lines, Trim(appName));
  if (keyName == nullptr) {
    std::vector<std::string> keys;
    if (range)
      for (std::size_t i = range->header + 1; i < range->end; ++i)
        if (const auto parsed = ParseKeyLine(lines[i])) keys.push_back(parsed->key);
    return CopyList(keys, returnedString, size);
  }
  if (!range) return CopyValue(fallback, returnedString, size);
  const std::size_t keyLine = FindKey(lines, *range, Trim(keyName));
  if (keyLine == std::string::npos) return CopyValue(fallback, returnedString, size);
  return CopyValue(Unquote(ParseKeyLine(lines[keyLine])->value), returnedString, size);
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
  const std::string section = Trim(appName);
  std::lock_guard lock(writeMutex);
  FileLines file = ReadLines(path);
  if (!file.Complete()) {
    SetLastError(file.status == FileLines::Status::kReadFault ? ERROR_READ_FAULT
                                                              : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::vector<std::string>& lines = file.lines;
  const auto range = FindSection(lines, section);

  if (keyName == nullptr) {  // delete the section
    if (!range) return TRUE;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                lines.begin() + static_cast<std::ptrdiff_t>(range->end));
    return ReplaceFile(path, lines) ? TRUE : FALSE;
  }
  const std::string key = Trim(keyName);
  const std::size_t keyLine = range ? FindKey(lines, *range, key) : std::string::npos;
  if (value == nullptr) {  // delete the key
    if (keyLine == std::string::npos) return TRUE;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(keyLine));
    return ReplaceFile(path, lines) ? TRUE : FALSE;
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
  return ReplaceFile(path, lines) ? TRUE : FALSE;
}
