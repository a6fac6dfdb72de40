#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "RunConfig.h"
#include "SettingsFolder.h"

namespace {

using namespace std::string_literals;
using Entries = std::vector<std::pair<std::string, int>>;

Entries EntriesOf(const CNvKeepList& list) {
  Entries entries;
  for (int i = 0; i < list.Count; ++i) entries.emplace_back(list.Name[i], list.Number[i]);
  return entries;
}

// True when every slot from the count on is zero.
bool RestIsEmpty(const CNvKeepList& list) {
  for (int i = list.Count; i < CNvKeepList::kMaxEntries; ++i) {
    for (char c : list.Name[i])
      if (c != '\0') return false;
    if (list.Number[i] != 0) return false;
  }
  return true;
}

std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "N" + std::to_string(i % 100) + "," + std::to_string(i) + ",\n";
  return text;
}

struct LineCase {
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  const char* line;
  bool ok;
  const char* expectedName;
  int expectedNumber;
};

class NvLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(NvLine, TakesNameAndNumberFromCompleteFields) {
  const LineCase& c = GetParam();
  char name[CNvKeepList::kNameSize] = {};
  int number = 0;
  EXPECT_EQ(CRunConfig::ParseNvLine(c.line, name, number), c.ok);
  if (c.ok) {
    EXPECT_STREQ(name, c.expectedName);
    EXPECT_EQ(number, c.expectedNumber);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NvLine,
    ::testing::Values(LineCase{"NameAndNumber", "NV,3,\n", true, "NV", 3},
                      LineCase{"NoLastComma", "NV,3\n", true, "NV", 0},
                      LineCase{"TwoPairsGiveTheSecond", "AB,1,CD,2,\n", true, "CD", 2},
                      LineCase{"NoComma", "ABC\n", true, "", 0},
                      LineCase{"EmptyLine", "\n", true, "", 0},
                      LineCase{"SignAndBlanks", "ABCD, -12x,\n", true, "ABCD", -12},
                      LineCase{"LongRestIsNoField", "AB,3,a comment of some length\n", true, "AB",
                               3},
                      LineCase{"NameTooLong", "ABCDE,1,\n", false, "", 0},
                      LineCase{"FieldTooLong", "AB,1234567890,\n", false, "", 0},
                      LineCase{"NineCharactersFit", "AB,123456789,\n", true, "AB", 123456789}),
    [](const auto& info) { return std::string(info.param.name); });

class KeepList : public ::testing::Test {
 protected:
  KeepList() { folder.Attach(config); }

  SettingsFolder folder;
  CRunConfig config;
};

struct ContentCase {
  friend void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::string content;
  Entries entries;
};

class KeepListContent : public KeepList, public ::testing::WithParamInterface<ContentCase> {};

// An empty name is found in every file name: an entry that holds one keeps every file, so
// only a line of nothing but blanks may give no entry, and every other line still gives one.
TEST_P(KeepListContent, GivesAnEntryForEveryLineThatHoldsMoreThanBlanks) {
  folder.Write("Type4.txt", GetParam().content);
  EXPECT_TRUE(config.LoadNvList(4));
  const CNvKeepList list = config.CopyNvList();
  EXPECT_EQ(EntriesOf(list), GetParam().entries);
  EXPECT_TRUE(RestIsEmpty(list));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepListContent,
    ::testing::Values(
        ContentCase{"EmptyLastLine", "NV,1,\nCFG,2,\n\n", {{"NV", 1}, {"CFG", 2}}},
        ContentCase{"EmptyLastCrLfLine", "NV,1,\r\nCFG,2,\r\n\r\n", {{"NV", 1}, {"CFG", 2}}},
        ContentCase{"BlanksBetween", "NV,1,\n \t \r\n\nCFG,2,\n", {{"NV", 1}, {"CFG", 2}}},
        ContentCase{"BlanksWithoutLineEnd", "NV,1,\n  ", {{"NV", 1}}},
        ContentCase{"BlankLineInPieces", "NV,1,\n" + std::string(150, ' ') + "\n", {{"NV", 1}}},
        // Damaged lines keep more, never less.
        ContentCase{"LinesWithoutCommas", "NV,3\nABC\n", {{"NV", 0}, {"", 0}}},
        ContentCase{
            "BlankPieceOfALongerLine", std::string(99, ' ') + "NV,1,\n", {{"", 0}, {"NV", 1}}},
        ContentCase{"NulLine", "\0\nNV,1,\n"s, {{"", 0}, {"NV", 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeepList, CrLfLinesReadLikeLfLines) {
  folder.Write("Type4.txt", "NV,3,\r\nFS,9,\r\n");
  EXPECT_TRUE(config.LoadNvList(4));
  EXPECT_EQ(EntriesOf(config.CopyNvList()), (Entries{{"NV", 3}, {"FS", 9}}));
}

TEST_F(KeepList, ALineLongerThan98CharactersArrivesInPieces) {
  folder.Write("Type4.txt", "AB,1," + std::string(94, 'x') + "CD,2,\n");
  EXPECT_TRUE(config.LoadNvList(4));
  EXPECT_EQ(EntriesOf(config.CopyNvList()), (Entries{{"AB", 1}, {"CD", 2}}));
}

TEST_F(KeepList, TwoHundredEntriesFit) {
  folder.Write("Type4.txt", Lines(CNvKeepList::kMaxEntries));
  EXPECT_TRUE(config.LoadNvList(4));
  const CNvKeepList list = config.CopyNvList();
  ASSERT_EQ(list.Count, CNvKeepList::kMaxEntries);
  EXPECT_STREQ(list.Name[199], "N99");
  EXPECT_EQ(list.Number[199], 199);
}

TEST_F(KeepList, AShorterListLeavesNothingOfTheLongerOne) {
  folder.Write("Type1.txt", "AA,1,\nBB,2,\nCC,3,\n");
  folder.Write("Type2.txt", "DD,4,\n");
  ASSERT_TRUE(config.LoadNvList(1));
  ASSERT_TRUE(config.LoadNvList(2));
  const CNvKeepList list = config.CopyNvList();
  EXPECT_EQ(EntriesOf(list), (Entries{{"DD", 4}}));
  EXPECT_TRUE(RestIsEmpty(list));
}

struct BomCase {
  friend void PrintTo(const BomCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::string content;  // read once as it is and once after a byte-order mark
};

class KeepListWithByteOrderMark : public KeepList, public ::testing::WithParamInterface<BomCase> {};

TEST_P(KeepListWithByteOrderMark, ReadsAsWithoutTheMark) {
  folder.Write("Type1.txt", GetParam().content);
  folder.Write("Type2.txt", "\xEF\xBB\xBF" + GetParam().content);
  const bool plainLoaded = config.LoadNvList(1);
  const Entries plain = EntriesOf(config.CopyNvList());
  EXPECT_EQ(config.LoadNvList(2), plainLoaded);
  EXPECT_EQ(EntriesOf(config.CopyNvList()), plain);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepListWithByteOrderMark,
    ::testing::Values(BomCase{"Entries", "MT,3,\nFS,9,\n"}, BomCase{"CrLf", "MT,3,\r\nFS,9,\r\n"},
                      BomCase{"EmptyFirstLine", "\nMT,3,\n"}, BomCase{"NoLineEnd", "MT,3,"},
                      BomCase{"Nothing", ""},
                      // The mark must not take room from a first line that fills the buffer.
                      BomCase{"FirstLineFillsTheBuffer",
                              "AB,1," + std::string(93, 'x') + "\nC,2,\n"},
                      BomCase{"FirstLineInPieces", "AB,1," + std::string(94, 'x') + "CD,2,\n"},
                      // A NUL ends a line's text but not the piece the file gave.
                      BomCase{"Nul", "\0"s}, BomCase{"NulThenLines", "\0NV,1,\nCFG,2,\n"s},
                      BomCase{"NulInsideTheFirstLine", "MT\0x,3,\nFS,9,\n"s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeepList, AMarkInsideTheFileIsText) {
  folder.Write("Type4.txt",
               "MT,3,\n\xEF\xBB\xBF"
               "AB,4,\n");
  EXPECT_FALSE(config.LoadNvList(4));  // a name of 5 bytes does not fit
}

struct UnusableCase {
  friend void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  void (*make)(const SettingsFolder& folder);  // writes Type9.txt, or leaves it out
};

class UnusableKeepList : public KeepList, public ::testing::WithParamInterface<UnusableCase> {};

// A list that cannot be taken whole replaces the previous one with nothing, so that the count
// and the entries agree and no partial list guards the module's files.
TEST_P(UnusableKeepList, LeavesAnEmptyList) {
  folder.Write("Type1.txt", "AA,1,\nBB,2,\n");
  ASSERT_TRUE(config.LoadNvList(1));
  GetParam().make(folder);
  EXPECT_FALSE(config.LoadNvList(9));
  EXPECT_EQ(config.NvListPath, CString(config.WorkDir) + "\\Type9.txt");
  const CNvKeepList list = config.CopyNvList();
  EXPECT_EQ(list.Count, 0);
  EXPECT_TRUE(RestIsEmpty(list));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableKeepList,
    ::testing::Values(
        UnusableCase{"Missing", [](const SettingsFolder&) {}},
        UnusableCase{"Empty", [](const SettingsFolder& f) { f.Write("Type9.txt", ""); }},
        UnusableCase{"OnlyBlankLines",
                     [](const SettingsFolder& f) { f.Write("Type9.txt", "\n \r\n\t\n"); }},
        UnusableCase{"MoreThan200Entries",
                     [](const SettingsFolder& f) {
                       f.Write("Type9.txt", Lines(CNvKeepList::kMaxEntries + 1));
                     }},
        UnusableCase{
            "NameTooLongInTheMiddle",
            [](const SettingsFolder& f) { f.Write("Type9.txt", "NV,1,\nUSERS,2,\nFS,3,\n"); }},
        UnusableCase{"Folder", [](const SettingsFolder& f) { f.Write("Type9.txt/inner", ""); }},
        UnusableCase{"Fifo",
                     [](const SettingsFolder& f) {
                       ASSERT_EQ(::mkfifo(f.File("Type9.txt").c_str(), 0666), 0);
                     }},
        // The process's memory file opens as a file, and its first read fails.
        UnusableCase{"ReadFails",
                     [](const SettingsFolder& f) {
                       std::filesystem::create_symlink("/proc/self/mem", f.File("Type9.txt"));
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
