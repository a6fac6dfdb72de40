// The profile functions on an existing file of any content. Model: what is kept of a file
// answers as a scan of the file does; a write changes only what it names: every line of the
// file stays, in order, and every other key reads as before; the written key reads back, and
// once deleted reads as missing.
#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <optional>
#include <utility>

#include "FuzzTarget.h"
#include "win32/files.h"
#include "win32/profile.h"

namespace {

// The names of a double-NUL list.
std::vector<std::string> Names(const char* list, DWORD length) {
  std::vector<std::string> names;
  for (DWORD at = 0; at < length;) {
    const std::string name(list + at);
    names.push_back(name);
    at += static_cast<DWORD>(name.size()) + 1;
  }
  return names;
}

std::vector<std::string> List(const char* section, const std::string& file) {
  static char buffer[1 << 17];
  return Names(buffer,
               GetPrivateProfileStringA(section, nullptr, "", buffer, sizeof buffer, file.c_str()));
}

std::string Value(const std::string& section, const std::string& key, const std::string& file) {
  char value[4096];
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "\x01", value, sizeof value, file.c_str());
  return value;
}

// Every key of every section as the functions read it (the first 64, each read costs a read
// of the whole file).
std::map<std::pair<std::string, std::string>, std::string> Everything(const std::string& file) {
  std::map<std::pair<std::string, std::string>, std::string> values;
  char sections[1 << 16];
  const DWORD length =
      GetPrivateProfileStringA(nullptr, nullptr, "", sections, sizeof sections, file.c_str());
  for (const std::string& section : Names(sections, length)) {
    for (const std::string& key : List(section.c_str(), file)) {
      if (values.size() >= 64) return values;
      values.emplace(std::pair{section, key}, Value(section, key, file));
    }
  }
  return values;
}

std::vector<std::string> Lines(const std::string& file) {
  std::vector<std::string> lines;
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return lines;
  std::string line;
  for (int c; (c = std::fgetc(in)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) {  // a last line without its line feed
    if (line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::fclose(in);
  return lines;
}

// The lines after a write of entry: the same lines with the one entry replaced or put in,
// or with a new section and the entry at the end.
bool OnlyTheEntryChanged(const std::vector<std::string>& before,
                         const std::vector<std::string>& after, const std::string& entry) {
  if (after.size() == before.size()) {
    std::size_t changed = 0;
    for (std::size_t i = 0; i < after.size(); ++i)
      if (after[i] != before[i]) changed += after[i] == entry ? 1 : 2;
    return changed <= 1;
  }
  if (after.size() == before.size() + 1) {
    std::size_t i = 0;
    while (i < before.size() && before[i] == after[i]) ++i;
    return after[i] == entry &&
           std::equal(before.begin() + static_cast<std::ptrdiff_t>(i), before.end(),
                      after.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
  return after.size() == before.size() + 2 &&
         std::equal(before.begin(), before.end(), after.begin()) &&
         after[before.size()] == "[RUN]" && after[before.size() + 1] == entry;
}

// A name as the functions compare it: without its blanks at both ends (in the file and in a
// call alike), ignoring case.
std::string SameName(const std::string& a) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  const auto begin = std::find_if_not(a.begin(), a.end(), blank);
  const auto end = std::find_if_not(a.rbegin(), a.rend(), blank).base();
  std::string lower(begin, begin < end ? end : begin);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Every answer as a scan of the file gives it (times in whole seconds, so nothing is kept)
// and as the form kept of it does (times below the second, an hour back, so it is kept at the
// first read); a number of its own for each input, so that no input's file looks like the
// last one's.
void CheckKeptFormAgainstTheScan(const std::string& file) {
  const std::time_t hourAgo = std::time(nullptr) - 3600;
  win32::testing::FreezeFileTimes(timespec{hourAgo, 0});
  const auto scanned = Everything(file);
  static long input = 0;
  win32::testing::FreezeFileTimes(timespec{hourAgo, 1 + ++input % 999'999'998});
  Value("RUN", "PORT", file);
  const auto kept = Everything(file);
  win32::testing::FreezeFileTimes(std::nullopt);
  FUZZ_CHECK(kept == scanned);
}

}  // namespace

FUZZ_TARGET(profile) {
  const std::string file = fuzzing::WriteScratchFile("RunConfig.ini", data, size);
  CheckKeptFormAgainstTheScan(file);
  const auto before = Everything(file);
  const std::vector<std::string> linesBefore = Lines(file);

  FUZZ_CHECK(WritePrivateProfileStringA("RUN", "PortState3", "2", file.c_str()));
  FUZZ_CHECK(Value("RUN", "PortState3", file) == "2");
  const std::vector<std::string> linesAfter = Lines(file);
  FUZZ_CHECK(OnlyTheEntryChanged(linesBefore, linesAfter, "PortState3=2"));
  for (const auto& [name, value] : Everything(file)) {
    const auto old = before.find(name);
    const bool written = SameName(name.first) == "run" && SameName(name.second) == "portstate3";
    if (old != before.end() && !written) FUZZ_CHECK(value == old->second);
  }

  // Deleting the key takes its one line away again.
  FUZZ_CHECK(WritePrivateProfileStringA("RUN", "PortState3", nullptr, file.c_str()));
  const std::vector<std::string> linesDeleted = Lines(file);
  FUZZ_CHECK(linesDeleted.size() + 1 == linesAfter.size());
  std::vector<std::string> expected = linesBefore;
  if (linesAfter.size() == linesBefore.size() + 2) expected.push_back("[RUN]");
  if (linesAfter.size() > linesBefore.size()) FUZZ_CHECK(linesDeleted == expected);
  return 0;
}
