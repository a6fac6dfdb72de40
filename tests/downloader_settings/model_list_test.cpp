/*
 * Tests how CRunConfig reads the model list and a model's own file. SplitModelList cuts a
 * semicolon-ended list into at most 128 names of up to 15 characters, and can also keep each
 * overlong name whole. LoadModelList reads the List key of Name\Project.ini through it and falls
 * back to T40 when the file or the key is missing. LoadModelFile reads the SET section and points
 * the settings accessor at the model file; LoadNvList then reads Type<FatTypeNum>.txt from the
 * working directory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "RunConfig.h"
#include "SettingsFolder.h"

namespace {

// Turns the first count rows into strings, so each of those rows must be null-terminated within
// kModelNameSize.
std::vector<std::string> Names(
    const char (&names)[CRunConfig::kMaxModels][CRunConfig::kModelNameSize], int count) {
  return std::vector<std::string>(names, names + count);
}

// Gives "N0;N1;...;"; with 130 names only N0 to N127 may reach the table.
std::string ManyNames(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "N" + std::to_string(i) + ";";
  return text;
}

struct SplitCase {
  friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::string text;
  std::vector<std::string> expected;
};

class ModelListSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ModelListSplit, TakesNamesEndedBySemicolons) {
  char names[CRunConfig::kMaxModels][CRunConfig::kModelNameSize];
  std::memset(names, 'z', sizeof names);  // slots beyond the names must still be usable
  const int count = CRunConfig::SplitModelList(GetParam().text.c_str(), names);
  EXPECT_EQ(Names(names, count), GetParam().expected);
}

std::vector<std::string> FirstNames(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("N" + std::to_string(i));
  return names;
}

// Names of 15 characters, the longest that fit: MODEL000000000, MODEL000000001, ...
std::vector<std::string> FullLengthNames(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    // The number is padded to ten digits, so with "MODEL" each name is 15 characters: 7 gives
    // MODEL0000000007.
    names.push_back("MODEL" + std::string(10 - number.size(), '0') + number);
  }
  return names;
}

// Every name, the last one included, is followed by a semicolon, because SplitModelList takes a
// name only once its semicolon has been read.
std::string ProjectIni(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += name + ";";
  return "[Mobile Type]\r\nList=" + list + "\r\n";
}

// "T40;T41" keeps only T40 because T41 has no semicolon, ";" gives one empty name, two semicolons
// in a row give an empty name between them, and a 20-letter name is cut to its first 15.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelListSplit,
    ::testing::Values(SplitCase{"SecondNameWithoutSemicolon", "T40;T41", {"T40"}},
                      SplitCase{"SingleSemicolon", ";", {""}},
                      SplitCase{"TwoSemicolonsInARow", "A;;B;", {"A", "", "B"}},
                      SplitCase{"Empty", "", {}},
                      SplitCase{"OnlyTheFirst128", ManyNames(130), FirstNames(128)},
                      SplitCase{
                          "LongNameCutTo15", "ABCDEFGHIJKLMNOPQRST;X;", {"ABCDEFGHIJKLMNO", "X"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The cut name is what the list shows; the whole one is what the operator must be told.
TEST(ModelListSplit, KeepsOverlongNamesWhole) {
  char names[CRunConfig::kMaxModels][CRunConfig::kModelNameSize];
  CString overlong[CRunConfig::kMaxModels];
  // Set beforehand, so the test shows that a slot whose name fits is emptied, not left as it was.
  overlong[1] = "left from before";
  const int count = CRunConfig::SplitModelList(
      "ABCDEFGHIJKLMNOPQRST;X;ABCDEFGHIJKLMNO;ABCDEFGHIJKLMNOP;", names, overlong);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(Names(names, count), (std::vector<std::string>{"ABCDEFGHIJKLMNO", "X",
                                                           "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"}));
  EXPECT_EQ(overlong[0], "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(overlong[1], "");
  EXPECT_EQ(overlong[2], "");  // 15 characters fit
  EXPECT_EQ(overlong[3], "ABCDEFGHIJKLMNOP");
}

// Beyond the first 254 characters a name longer than 15 is still told whole.
TEST(ModelListFile, KeepsAnOverlongNameFarIntoTheListWhole) {
  SettingsFolder folder;
  CRunConfig config;
  folder.Attach(config);
  // Twenty names of 15 characters, each with its semicolon, make 320 characters, so the 21st name
  // starts well past 254.
  std::vector<std::string> names = FullLengthNames(20);
  names.push_back("A_NAME_OF_TWENTY_CHS");
  folder.Write("Name/Project.ini", ProjectIni(names));
  config.LoadModelList();
  ASSERT_EQ(config.ModelCount, 21);
  EXPECT_STREQ(config.ModelName[20], "A_NAME_OF_TWENT");
  EXPECT_EQ(config.OverlongModelName[20], "A_NAME_OF_TWENTY_CHS");
}

TEST(ModelListFile, ForgetsOverlongNamesOfAnEarlierList) {
  SettingsFolder folder;
  CRunConfig config;
  folder.Attach(config);
  folder.Write("Name/Project.ini", "[Mobile Type]\r\nList=A;SIXTEEN_LETTERS_;B;\r\n");
  config.LoadModelList();
  EXPECT_EQ(config.OverlongModelName[1], "SIXTEEN_LETTERS_");
  // The second list has a single short name, so every overlong slot, index 1 included, must be
  // emptied.
  folder.Write("Name/Project.ini", "[Mobile Type]\r\nList=A;\r\n");
  config.LoadModelList();
  for (const CString& name : config.OverlongModelName) EXPECT_EQ(name, "");
}

struct ListFileCase {
  friend void PrintTo(const ListFileCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::optional<std::string> projectIni;  // none: no Project.ini
  std::vector<std::string> expected;
};

class ModelListFile : public ::testing::TestWithParam<ListFileCase> {};

TEST_P(ModelListFile, ReadsTheListKeyOfProjectIni) {
  SettingsFolder folder;
  CRunConfig config;
  folder.Attach(config);
  if (GetParam().projectIni) folder.Write("Name/Project.ini", *GetParam().projectIni);
  config.LoadModelList();
  EXPECT_EQ(Names(config.ModelName, config.ModelCount), GetParam().expected);
}

// Without the file or the List key the list falls back to T40, while an empty List value gives no
// models; the section and key names match regardless of case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelListFile,
    ::testing::Values(ListFileCase{"NoFile", std::nullopt, {"T40"}},
                      ListFileCase{"NoListKey", "[Mobile Type]\r\nOther=A;\r\n", {"T40"}},
                      ListFileCase{"EmptyValue", "[Mobile Type]\r\nList=\r\n", {}},
                      ListFileCase{"TwoNames", "[mobile type]\r\nlist=T40;X7;\r\n", {"T40", "X7"}},
                      // The value is read whole: a list of 128 such names is 2048 characters.
                      ListFileCase{"ThirtyFullLengthNames", ProjectIni(FullLengthNames(30)),
                                   FullLengthNames(30)},
                      ListFileCase{"OnlyTheFirst128FullLengthNames",
                                   ProjectIni(FullLengthNames(130)), FullLengthNames(128)}),
    [](const auto& info) { return std::string(info.param.name); });

struct ModelFileCase {
  friend void PrintTo(const ModelFileCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::optional<std::string> modelIni;
  int chip, clock, flashType, fatTypeNum;
};

class ModelFile : public ::testing::TestWithParam<ModelFileCase> {};

TEST_P(ModelFile, ReadsTheSetSectionAndPointsTheKeepListAtItsNumber) {
  const ModelFileCase& c = GetParam();
  SettingsFolder folder;
  CRunConfig config;
  folder.Attach(config);
  if (c.modelIni) folder.Write("Name/T40.ini", *c.modelIni);
  config.LoadModelFile("T40");
  EXPECT_EQ(config.Chip, c.chip);
  EXPECT_EQ(config.Clock, c.clock);
  EXPECT_EQ(config.FlashType, c.flashType);
  EXPECT_EQ(config.FatTypeNum, c.fatTypeNum);
  // The accessor's path joins WorkDir, "\Name\", the model name and ".ini" with backslashes.
  EXPECT_EQ(config.Ini.GetPath(), CString(config.WorkDir) + "\\Name\\T40.ini");

  // The keep-list is named after FatTypeNum, so NoFile and NoSetSection, whose number stays 0,
  // read Type0.txt.
  const std::string keepList = "Type" + std::to_string(c.fatTypeNum) + ".txt";
  folder.Write(keepList, "NV,3,\n");
  EXPECT_TRUE(config.LoadNvList(config.FatTypeNum));
  EXPECT_EQ(config.NvListPath, CString(config.WorkDir) + "\\" + keepList.c_str());
  // The single line "NV,3," must give exactly one entry.
  EXPECT_EQ(config.CopyNvList().Count, 1);
}

// Without a file or a SET section the defaults are Chip 254, Clock 1, FlashType 0 and FatTypeNum
// 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelFile,
    ::testing::Values(
        ModelFileCase{"NoFile", std::nullopt, 254, 1, 0, 0},
        ModelFileCase{"NoSetSection", "[Other]\r\nChip=5\r\n", 254, 1, 0, 0},
        ModelFileCase{"AllKeys", "[SET]\r\nChip=7\r\nClock=2\r\nFlashType=1\r\nFatTypeNum=12\r\n",
                      7, 2, 1, 12}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
