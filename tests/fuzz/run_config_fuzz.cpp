// The run settings and the model file read from files of any content, against the reference
// INI reader (ReferenceText.h) and the settings' rules: a text is whole up to its first NUL,
// however long; an integer is the leading decimal number of the value's first 63 characters
// (blanks, one sign, digits, modulo 2^32; no digits give 0) and the default for a missing key
// or an empty value; a boolean is an integer above 0. Reading never changes the file.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "FuzzTarget.h"
#include "ReferenceText.h"
#include "RunConfig.h"

namespace {

class Expected {
 public:
  Expected(const std::string& content, std::string section)
      : content_(content), section_(std::move(section)) {}

  std::optional<std::string> Value(const std::string& key) const {
    return reference::IniEntry(content_, section_, key);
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
  const std::string& content_;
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

  static CRunConfig config;  // big; one for all runs, every value is read anew
  const std::string folder = fuzzing::ScratchFolder();
  FUZZ_CHECK(folder.size() < sizeof config.WorkDir);
  folder.copy(config.WorkDir, folder.size());
  config.WorkDir[folder.size()] = '\0';

  config.Load();
  CheckRunSettings(config, Expected(content, "RUN"));

  config.LoadModelFile("T40");
  const Expected model(content, "SET");
  FUZZ_CHECK(config.Chip == model.Integer("Chip", 254));
  FUZZ_CHECK(config.Clock == model.Integer("Clock", 1));
  FUZZ_CHECK(config.FlashType == model.Integer("FlashType", 0));
  FUZZ_CHECK(config.FatTypeNum == model.Integer("FatTypeNum", 0));

  FUZZ_CHECK(FileContent(runFile) == content);
  FUZZ_CHECK(FileContent(modelFile) == content);
  return 0;
}
