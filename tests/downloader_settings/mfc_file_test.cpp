/*
 * Pins down the CStdioFile and CString behaviour that the settings code uses. ReadString hands
 * back text-mode pieces with CR LF turned into LF, and Open takes backslash paths and opens only
 * regular files. SeekToBegin rewinds the file, a failing read throws CFileException, and
 * CString::Format grows past any fixed buffer.
 */
#include <afx.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "SettingsFolder.h"

namespace {

struct ReadCase {
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::string content;
  // Passed as ReadString's size: a piece holds at most bufferSize - 1 characters plus the
  // terminator, so size 4 cuts "abcdefgh\n" into "abc", "def", "gh\n".
  UINT bufferSize;
  std::vector<std::string> pieces;
};

class StdioFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(StdioFileRead, DeliversLinesAsTextModePieces) {
  const ReadCase& c = GetParam();
  SettingsFolder folder;
  folder.Write("sub/lines.txt", c.content);
  CStdioFile file;
  // The program names files the Windows way.
  ASSERT_TRUE(
      file.Open((folder.Path() + "\\sub\\lines.txt").c_str(), CFile::modeRead | CFile::typeText));
  file.SeekToBegin();
  std::vector<std::string> pieces;
  std::vector<char> buffer(c.bufferSize);
  while (file.ReadString(buffer.data(), c.bufferSize)) pieces.push_back(buffer.data());
  EXPECT_EQ(pieces, c.pieces);
  file.Close();
}

// With size 5, "abcd" fills a piece, so the CR LF after it arrives as a separate "\n" piece; a CR
// not followed by LF stays in the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, StdioFileRead,
    ::testing::Values(ReadCase{"LineEndsKept", "ab\ncd\n", 100, {"ab\n", "cd\n"}},
                      ReadCase{"CrLfBecomesLf", "ab\r\ncd\r\n", 100, {"ab\n", "cd\n"}},
                      ReadCase{"LoneCrStays", "a\rb\n", 100, {"a\rb\n"}},
                      ReadCase{"LastLineWithoutEnd", "ab\ncd", 100, {"ab\n", "cd"}},
                      ReadCase{
                          "LongLineInPieces", "abcdefgh\nxy\n", 4, {"abc", "def", "gh\n", "xy\n"}},
                      ReadCase{"LineEndJustFits", "abc\n", 5, {"abc\n"}},
                      ReadCase{"LineEndInNextPiece", "abcd\r\n", 5, {"abcd", "\n"}},
                      ReadCase{"EmptyLines", "\n\r\n", 100, {"\n", "\n"}},
                      ReadCase{"EmptyFile", "", 100, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StdioFile, OpenFailsForAMissingFile) {
  SettingsFolder folder;
  CStdioFile file;
  EXPECT_FALSE(
      file.Open((folder.Path() + "\\missing.txt").c_str(), CFile::modeRead | CFile::typeText));
}

TEST(StdioFile, SeekToBeginReadsAgainFromTheStart) {
  SettingsFolder folder;
  folder.Write("a.txt", "one\ntwo\n");
  CStdioFile file;
  ASSERT_TRUE(file.Open(folder.File("a.txt").c_str(), CFile::modeRead | CFile::typeText));
  char line[16];
  // The file is read to its end first, so only the rewind can make the next read start again at
  // "one".
  while (file.ReadString(line, sizeof line)) {
  }
  file.SeekToBegin();
  ASSERT_NE(file.ReadString(line, sizeof line), nullptr);
  EXPECT_STREQ(line, "one\n");
}

// The process's own memory file is a regular file whose first read fails (nothing is mapped at
// address 0).
TEST(StdioFile, AFailedReadThrows) {
  CStdioFile file;
  ASSERT_TRUE(file.Open("/proc/self/mem", CFile::modeRead | CFile::typeText));
  char line[16];
  EXPECT_THROW(file.ReadString(line, sizeof line), CFileException);
}

TEST(StdioFile, OnlyARegularFileOpens) {
  SettingsFolder folder;
  folder.Write("dir/inner.txt", "");
  // A FIFO is not a regular file, so Open must refuse it just as it refuses the directory.
  ASSERT_EQ(::mkfifo(folder.File("fifo.txt").c_str(), 0666), 0);
  for (const char* name : {"dir", "fifo.txt"}) {
    CStdioFile file;
    EXPECT_FALSE(file.Open(folder.File(name).c_str(), CFile::modeRead | CFile::typeText)) << name;
  }
}

TEST(CStringFormat, ProducesTextLongerThanAnyFixedBuffer) {
  const std::string part(300, 'x');
  CString text;
  text.Format("%s\\Name\\%s.ini", part.c_str(), "T40");
  EXPECT_EQ(std::string(text), part + "\\Name\\T40.ini");
  // 300 characters, plus 6 for the backslashes and "Name", 3 for "T40" and 4 for ".ini", give 313.
  EXPECT_EQ(text.GetLength(), 300 + 13);
}

}  // namespace
