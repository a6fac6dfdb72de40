/*
 * Tests how CRunConfig reads module keep-lists. ParseNvLine is tested on single lines. LoadNvList
 * reads TypeN.txt from a SettingsFolder attached to the config, and CopyNvList gives the resulting
 * CNvKeepList for checking. The helpers turn a list into comparable pairs, check that every slot
 * past the count was cleared, and build long files. Each suite fixes one rule: which lines are
 * entries, how blanks, CRLF and a byte-order mark are read, and that any file that cannot be taken
 * whole leaves an empty list in place of the old one.
 */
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

// Only the first Count slots become pairs, so comparisons ignore whatever lies beyond the count;
// RestIsEmpty checks that part on its own.
Entries EntriesOf(const CNvKeepList& list) {
  Entries entries;
  // Building a std::string from the name array stops at its first NUL, so a name is compared as
  // text, not as the whole slot.
  for (int i = 0; i < list.Count; ++i) entries.emplace_back(list.Name[i], list.Number[i]);
  return entries;
}

// True when every slot from the count on is zero.
bool RestIsEmpty(const CNvKeepList& list) {
  // Every byte of each unused name slot is checked, not just the first, so a longer old name whose
  // start was overwritten with a NUL still counts as left over.
  for (int i = list.Count; i < CNvKeepList::kMaxEntries; ++i) {
    for (char c : list.Name[i])
      if (c != '\0') return false;
    if (list.Number[i] != 0) return false;
  }
  return true;
}

// Names cycle N0 to N99 so each stays within the name limit however many lines are asked for; i =
// 199 gives the line "N99,199,".
std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "N" + std::to_string(i % 100) + "," + std::to_string(i) + ",\n";
  return text;
}

// The expected name and number are checked only when ok is true; refused cases leave them empty.
struct LineCase {
  // Makes gtest print the case name in failure messages instead of the raw bytes of the line.
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::string line;
  bool ok;
  const char* expectedName;
  int expectedNumber;
};

class NvLine : public ::testing::TestWithParam<LineCase> {};

// A line that is no entry leaves the slot as it was.
TEST_P(NvLine, TakesOnlyAWellFormedEntry) {
  const LineCase& c = GetParam();
  // Seeded with values no case expects, so a refused line proves that ParseNvLine wrote nothing
  // into either output.
  char name[CNvKeepList::kNameSize] = "OLD";
  int number = 42;
  EXPECT_EQ(CRunConfig::ParseNvLine(c.line, name, number), c.ok);
  EXPECT_STREQ(name, c.ok ? c.expectedName : "OLD");
  EXPECT_EQ(number, c.ok ? c.expectedNumber : 42);
}

// Together the cases pin the limits. A name takes one to four characters. The number field takes
// at most nine characters with its blanks: "  1234567" is accepted, "   1234567" is refused. The
// text after the last comma takes at most nine characters. Bytes past an embedded NUL still make
// the line wrong. The generator turns each case name into the test's name, so names must be
// unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, NvLine,
    ::testing::Values(
        LineCase{"NameAndNumber", "NV,3,\n", true, "NV", 3},
        LineCase{"CrLf", "NV,3,\r\n", true, "NV", 3}, LineCase{"NoLineEnd", "NV,3,", true, "NV", 3},
        LineCase{"BlanksAtTheEnd", "NV,3, \t\v\f\r\n", true, "NV", 3},
        LineCase{"ShortRest", "AB,3,note\n", true, "AB", 3},
        LineCase{"SignAndBlanks", "ABCD, -12 ,\n", true, "ABCD", -12},
        LineCase{"PlusSign", "AB,+7,\n", true, "AB", 7},
        LineCase{"NineDigits", "AB,123456789,\n", true, "AB", 123456789},
        LineCase{"OneCharacter", "N,0,\n", true, "N", 0},
        // Limits count characters: four Cyrillic letters take 8 bytes, four of these 16.
        LineCase{"FourCyrillicLetters", "\u0414\u0410\u0422\u0410,1,\n", true,
                 "\u0414\u0410\u0422\u0410", 1},
        LineCase{"FourFourByteCharacters", "\U0001F600\U0001F600\U0001F600\U0001F600,2,\n", true,
                 "\U0001F600\U0001F600\U0001F600\U0001F600", 2},
        LineCase{"NineCyrillicLettersOfRest",
                 "AB,3,\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\n", true, "AB", 3},
        // A damaged line could keep the wrong files: the list is then unreadable.
        LineCase{"NoComma", "broken line\n", false, "", 0},
        LineCase{"NoLastComma", "NV,3\n", false, "", 0},
        LineCase{"EmptyName", ",3,\n", false, "", 0},
        LineCase{"TwoPairs", "AB,1,CD,2,\n", false, "", 0},
        LineCase{"NoDigits", "AB,,\n", false, "", 0}, LineCase{"SignOnly", "AB,-,\n", false, "", 0},
        LineCase{"NotANumber", "ABCD, -12x,\n", false, "", 0},
        LineCase{"BlankInsideTheNumber", "AB,1 2,\n", false, "", 0},
        LineCase{"NulInsideTheName", "M\0T,3,\n"s, false, "", 0},
        LineCase{"NulInTheRest", "MT,3,\0\n"s, false, "", 0},
        LineCase{"Blank", " \t\v\f\r\n", false, "", 0}, LineCase{"Empty", "", false, "", 0},
        // Too long for its slot: refused whole, never cut.
        LineCase{"NameOfFiveCharacters", "ABCDE,1,\n", false, "", 0},
        LineCase{"FiveCyrillicLetters", "\u0414\u0410\u041D\u041D\u042B,1,\n", false, "", 0},
        LineCase{"NumberFieldOfNineCharacters", "AB,  1234567,\n", true, "AB", 1234567},
        LineCase{"TenDigits", "AB,1234567890,\n", false, "", 0},
        LineCase{"NumberFieldOfTenCharacters", "AB,   1234567,\n", false, "", 0},
        LineCase{"LongRest", "AB,3,a comment of some length\n", false, "", 0},
        LineCase{"TenCyrillicLettersOfRest",
                 "AB,3,\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\n", false, "",
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Attach runs in the constructor body, once both members exist. Members are destroyed in reverse
// order, so the config goes before the folder it points at.
class KeepList : public ::testing::Test {
 protected:
  KeepList() { folder.Attach(config); }

  SettingsFolder folder;
  CRunConfig config;
};

// entries lists the pairs in file order; the test also requires every slot past them to be empty.
struct ContentCase {
  friend void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::string content;
  Entries entries;
};

class KeepListContent : public KeepList, public ::testing::WithParamInterface<ContentCase> {};

// A line of nothing but blanks (the C locale's) is no entry, however long; every other line
// is one.
TEST_P(KeepListContent, GivesAnEntryForEveryLineThatHoldsMoreThanBlanks) {
  // The number given to LoadNvList picks the file: 4 reads Type4.txt from the attached folder.
  folder.Write("Type4.txt", GetParam().content);
  EXPECT_TRUE(config.LoadNvList(4));
  // The list is copied out once, so both checks see the same snapshot.
  const CNvKeepList list = config.CopyNvList();
  EXPECT_EQ(EntriesOf(list), GetParam().entries);
  EXPECT_TRUE(RestIsEmpty(list));
}

// Blank runs of 150 and 200 spaces are longer than one read piece, yet both are still taken as
// blank rest. Compare TextAfterLongBlanks below, where one visible character after such a run
// makes the file unusable.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeepListContent,
    ::testing::Values(
        ContentCase{"EmptyLastLine", "NV,1,\nCFG,2,\n\n", {{"NV", 1}, {"CFG", 2}}},
        ContentCase{"EmptyLastCrLfLine", "NV,1,\r\nCFG,2,\r\n\r\n", {{"NV", 1}, {"CFG", 2}}},
        ContentCase{"BlanksBetween", "NV,1,\n \t \r\n\nCFG,2,\n", {{"NV", 1}, {"CFG", 2}}},
        ContentCase{"BlanksWithoutLineEnd", "NV,1,\n  ", {{"NV", 1}}},
        ContentCase{"BlankLineInPieces", "NV,1,\n" + std::string(150, ' ') + "\n", {{"NV", 1}}},
        ContentCase{"VerticalTabsAndFormFeeds",
                    "NV,1,\n\v\n\f\r\n \v\t\f\nCFG,2,\n\f",
                    {{"NV", 1}, {"CFG", 2}}},
        ContentCase{"BlanksAfterAnEntryInPieces",
                    "NV,1," + std::string(200, ' ') + "\r\nCFG,2,\n",
                    {{"NV", 1}, {"CFG", 2}}},
        ContentCase{"NoLineEndAtTheEnd", "NV,1,\nCFG,2,", {{"NV", 1}, {"CFG", 2}}},
        ContentCase{"CyrillicNames",
                    "\u0414\u0410\u0422\u0410,1,\r\n\u0416\u0423\u0420,2,\r\n",
                    {{"\u0414\u0410\u0422\u0410", 1}, {"\u0416\u0423\u0420", 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected pair {"NV", 3} shows that the CR is dropped before the line is parsed.
TEST_F(KeepList, CrLfLinesReadLikeLfLines) {
  folder.Write("Type4.txt", "NV,3,\r\nFS,9,\r\n");
  EXPECT_TRUE(config.LoadNvList(4));
  EXPECT_EQ(EntriesOf(config.CopyNvList()), (Entries{{"NV", 3}, {"FS", 9}}));
}

// Exactly kMaxEntries lines fit. The last one, built by Lines as "N99,199,", must land in slot
// 199.
TEST_F(KeepList, TwoHundredEntriesFit) {
  folder.Write("Type4.txt", Lines(CNvKeepList::kMaxEntries));
  EXPECT_TRUE(config.LoadNvList(4));
  const CNvKeepList list = config.CopyNvList();
  ASSERT_EQ(list.Count, CNvKeepList::kMaxEntries);
  EXPECT_STREQ(list.Name[199], "N99");
  EXPECT_EQ(list.Number[199], 199);
}

// Type1 leaves three slots filled. Loading the one-entry Type2 must shrink the count and also
// clear slots 1 and 2.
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

// Each case is compared against its own result without the mark, not against fixed entries, so
// damaged and empty contents need no expected list.
TEST_P(KeepListWithByteOrderMark, ReadsAsWithoutTheMark) {
  folder.Write("Type1.txt", GetParam().content);
  folder.Write("Type2.txt", "\xEF\xBB\xBF" + GetParam().content);
  // The plain result is copied out before the second load replaces the list.
  const bool plainLoaded = config.LoadNvList(1);
  const Entries plain = EntriesOf(config.CopyNvList());
  EXPECT_EQ(config.LoadNvList(2), plainLoaded);
  EXPECT_EQ(EntriesOf(config.CopyNvList()), plain);
}

// FirstLineFillsTheBuffer is 5 + 93 + 1 = 99 bytes with its line end. If the mark were read into
// the same buffer, it would push that line into a second piece.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeepListWithByteOrderMark,
    ::testing::Values(BomCase{"Entries", "MT,3,\nFS,9,\n"}, BomCase{"CrLf", "MT,3,\r\nFS,9,\r\n"},
                      BomCase{"EmptyFirstLine", "\nMT,3,\n"}, BomCase{"NoLineEnd", "MT,3,"},
                      BomCase{"Nothing", ""},
                      // The mark must not take room from a first line that fills the buffer.
                      BomCase{"FirstLineFillsTheBuffer",
                              "AB,1," + std::string(93, ' ') + "\nC,2,\n"},
                      BomCase{"FirstLineInPieces", "AB,1," + std::string(150, ' ') + "\nC,2,\n"},
                      BomCase{"DamagedFirstLine", "broken line\nC,2,\n"},
                      // A NUL ends a line's text but not the piece the file gave.
                      BomCase{"Nul", "\0"s}, BomCase{"NulThenLines", "\0NV,1,\nCFG,2,\n"s},
                      BomCase{"NulInsideTheFirstLine", "MT\0x,3,\nFS,9,\n"s}),
    [](const auto& info) { return std::string(info.param.name); });

// The mark is stripped only at the very start of the file. Later, its bytes become part of the
// next name: one character followed by AB, three characters in all, so within the limit.
TEST_F(KeepList, AMarkInsideTheFileIsText) {
  folder.Write("Type4.txt",
               "MT,3,\n\xEF\xBB\xBF"
               "AB,4,\n");
  EXPECT_TRUE(config.LoadNvList(4));
  EXPECT_EQ(EntriesOf(config.CopyNvList()), (Entries{{"MT", 3},
                                                     {"\xEF\xBB\xBF"
                                                      "AB",
                                                      4}}));
}

struct UnusableCase {
  friend void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  // A captureless lambda converts to this function pointer. Missing leaves the file out
  // altogether.
  void (*make)(const SettingsFolder& folder);  // writes Type9.txt, or leaves it out
};

class UnusableKeepList : public KeepList, public ::testing::WithParamInterface<UnusableCase> {};

// A list that cannot be taken whole replaces the previous one with nothing, so that the count
// and the entries agree and no partial list guards the module's files.
TEST_P(UnusableKeepList, LeavesAnEmptyList) {
  // A list already loaded, so that clearing it on a failed load can be observed.
  folder.Write("Type1.txt", "AA,1,\nBB,2,\n");
  ASSERT_TRUE(config.LoadNvList(1));
  GetParam().make(folder);
  EXPECT_FALSE(config.LoadNvList(9));
  // NvListPath names the file tried even when the load fails, joined to WorkDir with a backslash.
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
                       // kMaxEntries + 1 lines, one more than fits; the file is refused, not cut
                       // to the first kMaxEntries.
                       f.Write("Type9.txt", Lines(CNvKeepList::kMaxEntries + 1));
                     }},
        UnusableCase{
            "NameTooLongInTheMiddle",
            [](const SettingsFolder& f) { f.Write("Type9.txt", "NV,1,\nUSERS,2,\nFS,3,\n"); }},
        UnusableCase{"CyrillicNameTooLong",
                     [](const SettingsFolder& f) {
                       // Six characters, one over the four a name may take, though the first line
                       // alone would have been accepted.
                       f.Write("Type9.txt", "NV,1,\n\u0414\u0410\u041D\u041D\u042B\u0415,2,\n");
                     }},
        UnusableCase{"DamagedLineInTheMiddle",
                     [](const SettingsFolder& f) {
                       // A bad line between two good ones still refuses the whole file.
                       f.Write("Type9.txt", "NV,1,\r\nbroken line\r\nFS,3,\r\n");
                     }},
        UnusableCase{"DamagedLastLineWithoutLineEnd",
                     [](const SettingsFolder& f) { f.Write("Type9.txt", "NV,1,\nFS"); }},
        UnusableCase{"NulLine",
                     [](const SettingsFolder& f) { f.Write("Type9.txt", "\0\nNV,1,\n"s); }},
        // No line longer than a piece of the read is an entry, whatever the pieces hold.
        UnusableCase{"LineInPieces",
                     [](const SettingsFolder& f) {
                       // 5 + 94 + 6 = 105 bytes on one line. Its end, "CD,2,", would parse as an
                       // entry if read on its own.
                       f.Write("Type9.txt", "AB,1," + std::string(94, 'x') + "CD,2,\n");
                     }},
        UnusableCase{"BlankStartOfALongerLine",
                     [](const SettingsFolder& f) {
                       // The first 99 bytes are blanks, but the line goes on; it must not be taken
                       // as a blank line followed by an entry line.
                       f.Write("Type9.txt", std::string(99, ' ') + "NV,1,\n");
                     }},
        UnusableCase{"TextAfterLongBlanks",
                     [](const SettingsFolder& f) {
                       // 150 blanks carry the rest past one piece, and the x after them makes the
                       // rest too long.
                       f.Write("Type9.txt", "NV,1," + std::string(150, ' ') + "x\n");
                     }},
        UnusableCase{"Folder", [](const SettingsFolder& f) { f.Write("Type9.txt/inner", ""); }},
        UnusableCase{"Fifo",
                     [](const SettingsFolder& f) {
                       // mkfifo makes Type9.txt a named pipe with mode 0666, so the path exists
                       // but is no regular file.
                       ASSERT_EQ(::mkfifo(f.File("Type9.txt").c_str(), 0666), 0);
                     }},
        // The process's memory file opens as a file, and its first read fails.
        UnusableCase{"ReadFails",
                     [](const SettingsFolder& f) {
                       // The link makes Type9.txt open, so the failure comes from the read itself,
                       // not from the open.
                       std::filesystem::create_symlink("/proc/self/mem", f.File("Type9.txt"));
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
