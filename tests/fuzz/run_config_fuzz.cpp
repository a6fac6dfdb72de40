// The run settings and the model file read from files of any content, against a reader of the
// INI rules written here: lines end at a line feed (a carriage return before it does not
// count); a line whose text (without surrounding blanks, tabs and line ends) begins with "["
// opens the section named up to its first "]"; in a section a line "key=value" gives the
// value, both sides without surrounding blanks and a value in matching quotes without them;
// lines beginning with ";" are comments; names are compared ignoring ASCII case; only the
// first section of a name and the first line of a key count. Then the settings' rules: a text
// is whole up to its first NUL, however long; an integer is the leading decimal number
// of the value's first 63 characters (blanks, one sign, digits, modulo 2^32; no digits give
// 0) and the default for a missing key or an empty value; a boolean is an integer above 0.
// Reading never changes the file.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "FuzzTarget.h"
#include "RunConfig.h"

namespace {

using Values = std::map<std::pair<std::string, std::string>, std::string>;

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string Stripped(const std::string& text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string WithoutQuotes(const std::string& value) {
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  return quoted ? value.substr(1, value.size() - 2) : value;
}

Values ReadIni(const std::string& content) {
  Values values;
  std::map<std::string, bool> sectionsSeen;
  std::optional<std::string> section;  // the section whose lines count, if any
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string text = Stripped(line);
    if (text.empty() || text.front() == ';') continue;
    if (text.front() == '[') {
      const std::string name = Lower(Stripped(text.substr(1, text.find(']') - 1)));
      section = sectionsSeen[name] ? std::nullopt : std::optional(name);
      sectionsSeen[name] = true;
      continue;
    }
    const std::size_t equals = text.find('=');
    if (!section || equals == std::string::npos) continue;
    values.emplace(std::pair{*section, Lower(Stripped(text.substr(0, equals)))},
                   WithoutQuotes(Stripped(text.substr(equals + 1))));
  }
  return values;
}

class Expected {
 public:
  Expected(const Values& values, std::string section)
      : values_(values), section_(std::move(section)) {}

  std::optional<std::string> Value(const std::string& key) const {
    const auto found = values_.find({Lower(section_), Lower(key)});
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }

  std::string Text(const std::string& key, const std::string& fallback) const {
    return Value(key).value_or(fallback).c_str();
  }

  int Integer(const std::string& key, int fallback) const {
    const auto value = Value(key);
    if (!value || value->empty()) return fallback;
    const std::string text = std::string(value->substr(0, 63).c_str());
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    std::uint32_t number = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
      number = number * 10 + static_cast<std::uint32_t>(text[at] - '0');
    return static_cast<int>(negative ? 0u - number : number);
  }

  bool Boolean(const std::string& key, bool fallback) const {
    return Integer(key, fallback ? 1 : 0) > 0;
  }

 private:
  const Values& values_;
  std::string section_;
};

std::string FileContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void CheckRunSettings(const CRunConfig& config, const Expected& run) {
  FUZZ_CHECK(config.PORT == run.Integer("PORT", 0));
  FUZZ_CHECK(config.MultiChip == run.Integer("MultiChip", 0));
  FUZZ_CHECK(config.JudgeFlash == run.Integer("Judge Flash", 0));
  FUZZ_CHECK(config.DownLoadFileName.GetString() == run.Text("DownLoadFileName", ""));
  FUZZ_CHECK(config.DownLoadFileName2.GetString() == run.Text("DownLoadFileName2", ""));
  FUZZ_CHECK(config.RomFileName[0].GetString() == run.Text("DownLoadRomFileName", ""));
  FUZZ_CHECK(config.RomFileName[1].GetString() == run.Text("SecondRom", ""));
  FUZZ_CHECK(config.RomFileName[2].GetString() == run.Text("ThirdRom", ""));
  FUZZ_CHECK((config.CheckECOVer != 0) == run.Boolean("CheckECOVer", false));
  FUZZ_CHECK((config.CrystalAFC != 0) == run.Boolean("CrystalAFC", true));
  FUZZ_CHECK(config.BootLoader.GetString() == run.Text("BootLoader", ""));
  FUZZ_CHECK(config.Database.GetString() == run.Text("Database", ""));
  FUZZ_CHECK(config.Database2.GetString() == run.Text("Database2", ""));
  FUZZ_CHECK(config.Operation == run.Integer("Operation", 0));
  FUZZ_CHECK(config.FormatType == run.Integer("FormatType", 0));
  FUZZ_CHECK(config.FormatBeginAddress.GetString() == run.Text("FormatBeginAddress", "0x00E00000"));
  FUZZ_CHECK(config.FormatLength.GetString() == run.Text("FormatLength", "0x00200000"));
  FUZZ_CHECK(config.FormatTime == run.Integer("FormatTime", 1));
  FUZZ_CHECK((config.BROMLog != 0) == run.Boolean("BROMLog", false));
  FUZZ_CHECK((config.ENGLog != 0) == run.Boolean("ENGLog", false));
  FUZZ_CHECK(config.EDGE == run.Boolean("EDGE", false));
  FUZZ_CHECK(config.PollAll == run.Boolean("PollAll", false));
  for (int port = CRunConfig::kFirstPort; port <= CRunConfig::kLastPort; ++port)
    FUZZ_CHECK(config.PortState[port] == run.Integer("PortState" + std::to_string(port), 0));
  FUZZ_CHECK(config.NameIndex == run.Integer("NameIndex", 0));
  FUZZ_CHECK(config.Baudrate == run.Integer("Baudrate", 1));
}

}  // namespace

// One content serves as RunConfig.ini and as the model file Name\T40.ini, so an input can
// reach both sections.
FUZZ_TARGET(run_config) {
  const std::string runFile = fuzzing::WriteScratchFile("RunConfig.ini", data, size);
  const std::string modelFile = fuzzing::WriteScratchFile("Name/T40.ini", data, size);
  const std::string content(reinterpret_cast<const char*>(data), size);
  const Values values = ReadIni(content);

  static CRunConfig config;  // big; one for all runs, every value is read anew
  const std::string folder = fuzzing::ScratchFolder();
  FUZZ_CHECK(folder.size() < sizeof config.WorkDir);
  folder.copy(config.WorkDir, folder.size());
  config.WorkDir[folder.size()] = '\0';

  config.Load();
  CheckRunSettings(config, Expected(values, "RUN"));

  config.LoadModelFile("T40");
  const Expected model(values, "SET");
  FUZZ_CHECK(config.Chip == model.Integer("Chip", 254));
  FUZZ_CHECK(config.Clock == model.Integer("Clock", 1));
  FUZZ_CHECK(config.FlashType == model.Integer("FlashType", 0));
  FUZZ_CHECK(config.FatTypeNum == model.Integer("FatTypeNum", 0));

  FUZZ_CHECK(FileContent(runFile) == content);
  FUZZ_CHECK(FileContent(modelFile) == content);
  return 0;
}
