/*
 * Tests how CRunConfig loads and saves RunConfig.ini through a SettingsFolder attached as its
 * working directory. The tests cover the defaults for a missing file, the exact keys and order
 * that Save writes, and the key each member is read from. They also cover how CrystalAFC reads as
 * true or false, and that long values survive Load and Save uncut. Further tests check that run
 * keys still reach RunConfig.ini while the Ini accessor serves a model file, and that an empty
 * working directory leaves every file untouched.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "IniFile.h"
#include "RunConfig.h"
#include "SettingsFolder.h"

namespace {

// Same set-up as the keep-list fixture: the folder becomes the config's working directory before
// each test.
class RunSettings : public ::testing::Test {
 protected:
  RunSettings() { folder.Attach(config); }

  SettingsFolder folder;
  CRunConfig config;
};

// With no file, every member takes its default. The accessor still points at
// WorkDir\RunConfig.ini, where a later Save will write.
TEST_F(RunSettings, MissingFileGivesTheDefaults) {
  config.Load();
  EXPECT_EQ(config.PORT, 0);
  EXPECT_EQ(config.MultiChip, 0);
  EXPECT_EQ(config.JudgeFlash, 0);
  EXPECT_EQ(config.DownLoadFileName, "");
  EXPECT_EQ(config.DownLoadFileName2, "");
  for (const CString& rom : config.RomFileName) EXPECT_EQ(rom, "");
  EXPECT_FALSE(config.CheckECOVer);
  EXPECT_TRUE(config.CrystalAFC);
  EXPECT_EQ(config.BootLoader, "");
  EXPECT_EQ(config.Database, "");
  EXPECT_EQ(config.Database2, "");
  EXPECT_EQ(config.Operation, 0);
  EXPECT_EQ(config.FormatType, 0);
  EXPECT_EQ(config.FormatBeginAddress, "0x00E00000");
  EXPECT_EQ(config.FormatLength, "0x00200000");
  EXPECT_EQ(config.FormatTime, 1);
  EXPECT_FALSE(config.BROMLog);
  EXPECT_FALSE(config.ENGLog);
  EXPECT_FALSE(config.EDGE);
  EXPECT_FALSE(config.PollAll);
  // kFirstPort and kLastPort are both included.
  for (int port = CRunConfig::kFirstPort; port <= CRunConfig::kLastPort; ++port)
    EXPECT_EQ(config.PortState[port], 0);
  EXPECT_EQ(config.NameIndex, 0);
  EXPECT_EQ(config.Baudrate, 1);
  EXPECT_EQ(config.Ini.GetPath(), CString(config.WorkDir) + "\\RunConfig.ini");
}

// Save writes only the keys listed below, in that order. FormatType, the format addresses, PollAll
// and the port states are not written, and neither is RomFileName[3]. RomFileName[0] to [2] are
// written under DownLoadRomFileName, SecondRom and ThirdRom.
TEST_F(RunSettings, SaveCreatesTheSavedKeysInOrder) {
  config.Load();
  config.PORT = 2;
  config.MultiChip = 1;
  config.JudgeFlash = 2;
  config.BROMLog = 5;  // any non-zero value is true
  config.DownLoadFileName = "C:\\da.bin";
  config.RomFileName[0] = "rom0";
  config.RomFileName[2] = "rom2";
  config.RomFileName[3] = "kept in memory only";
  config.CrystalAFC = FALSE;
  config.Baudrate = 4;
  config.Database2 = "db2";
  config.FormatType = 1;
  config.EDGE = true;
  config.NameIndex = 3;
  config.Save();

  const std::vector<std::string> expected = {"[RUN]",
                                             "PORT=2",
                                             "MultiChip=1",
                                             "Judge Flash=2",
                                             "BROMLog=1",
                                             "ENGLog=0",
                                             "DownLoadFileName=C:\\da.bin",
                                             "DownLoadFileName2=",
                                             "DownLoadRomFileName=rom0",
                                             "CheckECOVer=0",
                                             "CrystalAFC=0",
                                             "Baudrate=4",
                                             "SecondRom=",
                                             "ThirdRom=rom2",
                                             "BootLoader=",
                                             "Database=",
                                             "Database2=db2",
                                             "Operation=0",
                                             "FormatTime=1",
                                             "EDGE=1",
                                             "NameIndex=3"};
  EXPECT_EQ(folder.Lines("RunConfig.ini"), expected);
}

TEST_F(RunSettings, LoadReadsEveryKeyIntoItsMember) {
  // PortState keys come first so that the keys' order in the file differs from the order Save
  // uses. port % 3 gives neighbouring ports different values, which exposes a mix-up of indices.
  std::string text = "[RUN]\r\n";
  for (int port = CRunConfig::kFirstPort; port <= CRunConfig::kLastPort; ++port)
    text += "PortState" + std::to_string(port) + "=" + std::to_string(port % 3) + "\r\n";
  text +=
      "PORT=5\r\nMultiChip=1\r\nJudge Flash=2\r\nDownLoadFileName=da\r\n"
      "DownLoadFileName2=scat\r\nDownLoadRomFileName=r0\r\nCheckECOVer=1\r\nCrystalAFC=0\r\n"
      "SecondRom=r1\r\nThirdRom=r2\r\nBootLoader=bl\r\nDatabase=db\r\nDatabase2=db2\r\n"
      "Operation=3\r\nFormatType=1\r\nFormatBeginAddress=0x1\r\nFormatLength=0x2\r\n"
      "FormatTime=9\r\nBROMLog=1\r\nENGLog=1\r\nEDGE=1\r\nPollAll=1\r\nNameIndex=7\r\n"
      "Baudrate=3\r\n";
  folder.Write("RunConfig.ini", text);
  config.Load();

  EXPECT_EQ(config.PORT, 5);
  EXPECT_EQ(config.MultiChip, 1);
  EXPECT_EQ(config.JudgeFlash, 2);
  EXPECT_EQ(config.DownLoadFileName, "da");
  EXPECT_EQ(config.DownLoadFileName2, "scat");
  EXPECT_EQ(config.RomFileName[0], "r0");
  EXPECT_EQ(config.RomFileName[1], "r1");
  EXPECT_EQ(config.RomFileName[2], "r2");
  EXPECT_TRUE(config.CheckECOVer);
  EXPECT_FALSE(config.CrystalAFC);
  EXPECT_EQ(config.BootLoader, "bl");
  EXPECT_EQ(config.Database, "db");
  EXPECT_EQ(config.Database2, "db2");
  EXPECT_EQ(config.Operation, 3);
  EXPECT_EQ(config.FormatType, 1);
  EXPECT_EQ(config.FormatBeginAddress, "0x1");
  EXPECT_EQ(config.FormatLength, "0x2");
  EXPECT_EQ(config.FormatTime, 9);
  EXPECT_TRUE(config.BROMLog);
  EXPECT_TRUE(config.ENGLog);
  EXPECT_TRUE(config.EDGE);
  EXPECT_TRUE(config.PollAll);
  for (int port = CRunConfig::kFirstPort; port <= CRunConfig::kLastPort; ++port)
    EXPECT_EQ(config.PortState[port], port % 3) << "PortState" << port;
  EXPECT_EQ(config.NameIndex, 7);
  EXPECT_EQ(config.Baudrate, 3);
}

struct BoolCase {
  friend void PrintTo(const BoolCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::optional<std::string> value;  // none: the key is missing
  bool expected;
};

class CrystalAfcValue : public ::testing::TestWithParam<BoolCase> {};

// Above zero is true; zero and negatives are false; a missing key leaves the default, which is
// true.
TEST_P(CrystalAfcValue, ReadsTrueOnlyAboveZero) {
  SettingsFolder folder;
  CRunConfig config;
  folder.Attach(config);
  const BoolCase& c = GetParam();
  // PORT=1 keeps the file and its [RUN] section non-empty, so only the CrystalAFC key varies from
  // case to case.
  folder.Write("RunConfig.ini",
               "[RUN]\r\nPORT=1\r\n" + (c.value ? "CrystalAFC=" + *c.value + "\r\n" : ""));
  config.Load();
  EXPECT_EQ(config.CrystalAFC != 0, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrystalAfcValue,
                         ::testing::Values(BoolCase{"Zero", "0", false}, BoolCase{"Two", "2", true},
                                           BoolCase{"MinusOne", "-1", false},
                                           BoolCase{"Missing", std::nullopt, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class LongRunText : public RunSettings, public ::testing::WithParamInterface<int> {};

// A text cut to fit a read buffer would be another text: a cut path can name another file,
// and a Save would store the cut one in place of the operator's.
TEST_P(LongRunText, ComesBackWholeAndIsSavedWhole) {
  const int length = GetParam();
  const auto textOf = [length](char c) { return std::string(static_cast<std::size_t>(length), c); };
  // Keys that Save writes back; readOnly holds the two that Load reads but Save leaves out.
  const std::pair<const char*, CString*> saved[] = {
      {"DownLoadFileName", &config.DownLoadFileName},
      {"DownLoadFileName2", &config.DownLoadFileName2},
      {"DownLoadRomFileName", &config.RomFileName[0]},
      {"SecondRom", &config.RomFileName[1]},
      {"ThirdRom", &config.RomFileName[2]},
      {"BootLoader", &config.BootLoader},
      {"Database", &config.Database},
      {"Database2", &config.Database2}};
  const std::pair<const char*, CString*> readOnly[] = {
      {"FormatBeginAddress", &config.FormatBeginAddress}, {"FormatLength", &config.FormatLength}};
  std::string text = "[RUN]\r\n";
  // Each key gets its own letter, 'a' to 'j', so a value stored under the wrong key is caught as
  // well as a cut one.
  char c = 'a';
  for (const auto& [key, member] : saved) text += key + ("=" + textOf(c++)) + "\r\n";
  for (const auto& [key, member] : readOnly) text += key + ("=" + textOf(c++)) + "\r\n";
  folder.Write("RunConfig.ini", text);
  config.Load();

  c = 'a';
  for (const auto& [key, member] : saved) EXPECT_EQ(std::string(*member), textOf(c++)) << key;
  for (const auto& [key, member] : readOnly) EXPECT_EQ(std::string(*member), textOf(c++)) << key;
  config.Save();
  const std::vector<std::string> lines = folder.Lines("RunConfig.ini");
  // A missing key yields "(no line)", which never equals a run of one repeated letter, so it fails
  // the check.
  const auto storedValue = [&lines](const std::string& key) {
    for (const std::string& line : lines)
      if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    return std::string("(no line)");
  };
  c = 'a';
  for (const auto& [key, member] : saved) EXPECT_EQ(storedValue(key), textOf(c++)) << key;
}

// 254 characters fill the design's read buffer exactly, 255 are the first that do not fit, and
// 600 take more than one larger read.
INSTANTIATE_TEST_SUITE_P(Lengths, LongRunText, ::testing::Values(254, 255, 600));

// The model file that start-up and every model change leave the accessor serving.
class RunKeyWhileModelFileServed : public RunSettings {
 protected:
  // Project.ini lists the single model M1. Loading its file leaves the accessor on Name\M1.ini,
  // and the ASSERT makes that a precondition of every write case.
  void SetUp() override {
    folder.Write("Name/Project.ini", "[Mobile Type]\r\nList=M1;\r\n");
    folder.Write("Name/M1.ini", kModelFile);
    config.Load();
    config.LoadModelList();
    config.LoadModelFile("M1");
    ASSERT_EQ(config.Ini.GetPath(), CString(config.WorkDir) + "\\Name\\M1.ini");
  }

  // Compared byte for byte afterwards, so any key written into the model file shows up.
  static constexpr const char* kModelFile = "[SET]\r\nChip=3\r\nFatTypeNum=1\r\n";
};

struct RunKeyWrite {
  friend void PrintTo(const RunKeyWrite& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::function<void(CRunConfig&)> write;
  std::string expectedLine;
};

class RunKeyWrites : public RunKeyWhileModelFileServed,
                     public ::testing::WithParamInterface<RunKeyWrite> {};

// No Save has run, so RunConfig.ini holds only what this one write created: the section header and
// the single line.
TEST_P(RunKeyWrites, ReachRunConfigNotTheModelFile) {
  GetParam().write(config);
  EXPECT_EQ(folder.Lines("RunConfig.ini"),
            (std::vector<std::string>{"[RUN]", GetParam().expectedLine}));
  EXPECT_EQ(folder.Read("Name/M1.ini"), kModelFile);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, RunKeyWrites,
    ::testing::Values(
        // "Auto"/"Manual" on the GUI thread re-point the accessor before writing.
        RunKeyWrite{"FormatType",
                    [](CRunConfig& c) {
                      // Without this call, WriteInt would go to the model file the accessor still
                      // serves.
                      c.SelectRunConfig();
                      c.Ini.WriteInt("RUN", "FormatType", 1);
                    },
                    "FormatType=1"},
        // A port worker or a Clear handler.
        RunKeyWrite{"PortState", [](CRunConfig& c) { c.WritePortState(7, 2); }, "PortState7=2"}),
    [](const auto& info) { return std::string(info.param.name); });

// A start-up that could not read its working directory leaves the buffer empty; the settings
// paths would then fall to the file-system root.
TEST(RunSettingsWithoutWorkDir, ReadDefaultsAndWriteNothing) {
  SettingsFolder folder;
  // Saved here so that the working directory can be restored once the checks that depend on it are
  // done.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  // The root may already hold the file, so the check at the end compares against this state, not
  // against absence.
  const bool rootHadRunConfig = std::filesystem::exists("/RunConfig.ini");
  // This config is never attached to the folder, so its WorkDir stays empty, as after a failed
  // start-up read.
  CRunConfig config;
  config.Load();
  EXPECT_EQ(config.Baudrate, 1);
  config.PORT = 3;
  config.Save();
  config.WritePortState(5, 2);
  config.LoadModelList();
  // ModelCount 1 comes from the built-in default list, not from any file.
  EXPECT_EQ(config.ModelCount, 1);  // the default list
  config.LoadModelFile("T40");
  // 254 is what LoadModelFile leaves for a model file it could not read.
  EXPECT_EQ(config.Chip, 254);
  EXPECT_FALSE(config.LoadNvList(0));
  EXPECT_EQ(config.NvListPath, "");
  // Restored before the last checks, and only EXPECTs come earlier, so a failure cannot leave
  // later tests in this folder.
  std::filesystem::current_path(previous);
  // The folder was the process's working directory, so any relative write would have landed in it.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
  EXPECT_EQ(std::filesystem::exists("/RunConfig.ini"), rootHadRunConfig);
}

}  // namespace
