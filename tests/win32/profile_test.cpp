#include "win32/profile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "win32/files.h"

namespace {

const char* const kSample =
    "; settings\r\n"
    "[ section1 ]\r\n"
    "key1 = value one  \r\n"
    "Quoted=\"quoted text\"\r\n"
    "single='x'\r\n"
    "semi=a;b\r\n"
    "empty=\r\n"
    "noequals\r\n"
    "dup=first\r\n"
    "dup=second\r\n"
    "[RUN]\r\n"
    "Port=7\r\n"
    "[section1]\r\n"
    "late=never seen\r\n";

struct ReadCase {
  const char* section;
  const char* key;
  const char* fallback;
  const char* expected;
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FindsValuesAsWindowsDoes) {
  TempFolder folder;
  folder.Write("a.ini", kSample);
  const ReadCase& c = GetParam();
  char buffer[64];
  const DWORD n = GetPrivateProfileStringA(c.section, c.key, c.fallback, buffer, sizeof buffer,
                                           folder.File("a.ini").c_str());
  EXPECT_STREQ(buffer, c.expected);
  EXPECT_EQ(n, std::string(c.expected).size());
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileRead,
                         ::testing::Values(ReadCase{"section1", "key1", "d", "value one"},
                                           ReadCase{"SECTION1", "KEY1", "d", "value one"},
                                           ReadCase{"  section1 ", " key1 ", "d", "value one"},
                                           ReadCase{"section1", "quoted", "d", "quoted text"},
                                           ReadCase{"section1", "single", "d", "x"},
                                           ReadCase{"section1", "semi", "d", "a;b"},
                                           ReadCase{"section1", "empty", "d", ""},
                                           ReadCase{"section1", "noequals", "d", "d"},
                                           ReadCase{"section1", "dup", "d", "first"},
                                           ReadCase{"section1", "late", "d", "d"},
                                           ReadCase{"section1", "missing", "default  ", "default"},
                                           ReadCase{"section1", "missing", nullptr, ""},
                                           ReadCase{"nosection", "key1", "d", "d"},
                                           ReadCase{"run", "port", "d", "7"}));

TEST(ProfileRead, MissingFileGivesTheDefault) {
  TempFolder folder;
  char buffer[16];
  EXPECT_EQ(GetPrivateProfileStringA("a", "b", "dflt", buffer, sizeof buffer,
                                     folder.File("none.ini").c_str()),
            4u);
  EXPECT_STREQ(buffer, "dflt");
  EXPECT_EQ(GetPrivateProfileIntA("a", "b", 42, folder.File("none.ini").c_str()), 42u);
}

TEST(ProfileRead, TruncatesToTheBufferKeepingTheTerminator) {
  TempFolder folder;
  folder.Write("a.ini", "[s]\r\nk=val1\r\n");
  const std::string file = folder.File("a.ini");
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buffer, 4, file.c_str()), 3u);
  EXPECT_STREQ(buffer, "val");
  char tiny[3] = "xx";
  EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", tiny, 1, file.c_str()), 0u);
  EXPECT_STREQ(tiny, "");
  EXPECT_EQ(tiny[1], 'x');  // nothing written past the given size
}

TEST(ProfileRead, ListsSectionsAndKeysAsDoubleTerminatedLists) {
  TempFolder folder;
  folder.Write("a.ini", "[one]\r\na=1\r\nb=2\r\n[two]\r\n");
  char buffer[32];
  const DWORD n = GetPrivateProfileStringA("one", nullptr, "", buffer, sizeof buffer,
                                           folder.File("a.ini").c_str());
  EXPECT_EQ(std::string(buffer, n + 1), std::string("a\0b\0\0", 5));
  const DWORD m = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer,
                                           folder.File("a.ini").c_str());
  EXPECT_EQ(std::string(buffer, m + 1), std::string("one\0two\0\0", 9));
}

struct IntCase {
  const char* value;
  UINT expected;
};

class ProfileInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(ProfileInt, ParsesLikeWindows) {
  TempFolder folder;
  folder.Write("a.ini", std::string("[s]\r\nk=") + GetParam().value + "\r\n");
  EXPECT_EQ(GetPrivateProfileIntA("s", "k", 77, folder.File("a.ini").c_str()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileInt,
                         ::testing::Values(IntCase{"12", 12}, IntCase{"-1", 4294967295u},
                                           IntCase{"+1", 1}, IntCase{"4294967296", 0},
                                           IntCase{"42A94967297", 42}, IntCase{"B4294967297", 0},
                                           IntCase{"", 77}, IntCase{"  9 ", 9}));

// The file's times lie far enough in the past that a change now would move them.
void LetTheFileSettle() {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void SetModificationTime(const std::string& file, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

std::string RunValue(const std::string& file, const char* key) {
  char value[32];
  GetPrivateProfileStringA("RUN", key, "none", value, sizeof value, file.c_str());
  return value;
}

// What an operator's redirect leaves in a settings file: lines that are neither headers nor
// keys.
std::string ALog(std::size_t bytes) {
  std::string log;
  for (int line = 0; log.size() < bytes; ++line)
    log += "09:12:" + std::to_string(line % 60) + " COM5 stage 2 progress 57 %\r\n";
  return log;
}

std::string SettingsWithALog(std::size_t bytes) {
  return "[RUN]\r\nPORT=3\r\nBaudrate=2\r\nk=1\r\n" + ALog(bytes) + "Last=end";
}

std::string Garbage(std::size_t bytes) {
  std::string content(bytes, '\0');
  std::uint32_t state = 12345;
  for (char& c : content) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 23);
  }
  return content;
}

// Start-up reads some forty keys: a file that has not changed is not read again for each.
TEST(ProfileCache, AnUnchangedFileIsReadOnce) {
  TempFolder folder;
  folder.Write("RunConfig.ini", "[RUN]\r\nPORT=3\r\nBaudrate=2\r\n[Other]\r\nx=1\r\n");
  const std::string file = folder.File("RunConfig.ini");
  LetTheFileSettle();
  ASSERT_EQ(RunValue(file, "PORT"), "3");
  win32::testing::FailNthFileRead(1);  // any read of the file from now on would fail
  EXPECT_EQ(RunValue(file, "PORT"), "3");
  EXPECT_EQ(GetPrivateProfileIntA("RUN", "Baudrate", 0, file.c_str()), 2u);
  EXPECT_EQ(GetPrivateProfileIntA("other", "X", 0, file.c_str()), 1u);
  EXPECT_EQ(RunValue(file, "Missing"), "none");
  char keys[32];
  const DWORD n = GetPrivateProfileStringA("RUN", nullptr, "", keys, sizeof keys, file.c_str());
  EXPECT_EQ(std::string(keys, n + 1), std::string("PORT\0Baudrate\0\0", 15));
  win32::testing::FailNthFileRead(0);
}

// Another program changes the file: in place to the same size (only its times move), or by a
// new file renamed over it with the old times (only the file's identity moves).
TEST(ProfileCache, AChangeByAnotherWriterIsSeen) {
  TempFolder folder;
  const std::string file = folder.File("RunConfig.ini");
  const time_t hourAgo = ::time(nullptr) - 3600;
  for (const std::string& rest : {std::string(), ALog(2u << 20)})
    for (bool rename : {false, true}) {
      SCOPED_TRACE(rename ? "renamed over" : "changed in place");
      SCOPED_TRACE(rest.size());
      const std::string before = "[RUN]\r\nPORT=3\r\n" + rest;
      const std::string after = "[RUN]\r\nPORT=5\r\n" + rest;
      folder.Write("RunConfig.ini", before);
      SetModificationTime(file, hourAgo);
      LetTheFileSettle();
      ASSERT_EQ(RunValue(file, "PORT"), "3");
      if (rename) {
        folder.Write("new.ini", after);
        SetModificationTime(folder.File("new.ini"), hourAgo);
        ASSERT_EQ(::rename(folder.File("new.ini").c_str(), file.c_str()), 0);
      } else {
        std::fstream(file, std::ios::in | std::ios::out | std::ios::binary).seekp(12) << '5';
        SetModificationTime(file, hourAgo + 1);
      }
      EXPECT_EQ(RunValue(file, "PORT"), "5");
    }
  ASSERT_EQ(::unlink(file.c_str()), 0);
  EXPECT_EQ(RunValue(file, "PORT"), "none");
}

// A file changed within the file system's timestamp tick of its read could change again
// without its times moving, so it is not trusted until its times lie in the past.
TEST(ProfileCache, AFileChangedAMomentAgoIsReadAgain) {
  TempFolder folder;
  folder.Write("RunConfig.ini", "[RUN]\r\nPORT=3\r\n");
  const std::string file = folder.File("RunConfig.ini");
  ASSERT_EQ(RunValue(file, "PORT"), "3");
  win32::testing::FailNthFileRead(1);
  EXPECT_EQ(RunValue(file, "PORT"), "none");
  win32::testing::FailNthFileRead(0);
}

// The file layer gives these times for every file while it lives, as a file system whose times
// do not show a change would.
class FrozenFileTimes {
 public:
  explicit FrozenFileTimes(timespec times) { win32::testing::FreezeFileTimes(times); }
  ~FrozenFileTimes() { win32::testing::FreezeFileTimes(std::nullopt); }
};

struct OtherWriterCase {
  const char* name;
  timespec times;          // what the file's times read, whatever changes
  bool readSeesTheChange;  // false: times that look as if they would show one
};

void PrintTo(const OtherWriterCase& c, std::ostream* out) {
  *out << c.name;
}

class ProfileBesideAnotherWriter : public ::testing::TestWithParam<OtherWriterCase> {};

// Another program changes the file in place to the same size within the times' granularity:
// the next read sees it where the times could not, and a write never builds on what was read
// before.
TEST_P(ProfileBesideAnotherWriter, KeepsTheOtherWritersChange) {
  TempFolder folder;
  folder.Write("RunConfig.ini", "[RUN]\r\nPortState5=1\r\n");
  const std::string file = folder.File("RunConfig.ini");
  const FrozenFileTimes frozen(GetParam().times);
  ASSERT_EQ(RunValue(file, "PortState5"), "1");
  std::fstream(file, std::ios::in | std::ios::out | std::ios::binary).seekp(18) << '2';
  if (GetParam().readSeesTheChange) {
    EXPECT_EQ(RunValue(file, "PortState5"), "2");
  }
  ASSERT_TRUE(WritePrivateProfileStringA("RUN", "PORT", "3", file.c_str()));
  EXPECT_EQ(folder.Read("RunConfig.ini"), "[RUN]\r\nPortState5=2\r\nPORT=3\r\n");
  EXPECT_EQ(RunValue(file, "PortState5"), "2");
}

INSTANTIATE_TEST_SUITE_P(
    Times, ProfileBesideAnotherWriter,
    ::testing::Values(
        // FAT, exFAT, ext4 with small inodes, times set by hand.
        OtherWriterCase{"InWholeSeconds", {::time(nullptr) - 3600, 0}, true},
        // No local file system keeps such times; an attribute cache of a network one can.
        OtherWriterCase{"FrozenBelowTheSecond", {::time(nullptr) - 3600, 123456789}, false}),
    [](const ::testing::TestParamInfo<OtherWriterCase>& info) { return info.param.name; });

struct KeptFormCase {
  const char* name;
  std::string content;
  bool kept;  // false: more than one file's form may hold, so it is read again for each call
};

void PrintTo(const KeptFormCase& c, std::ostream* out) {
  *out << c.name;
}

struct Query {
  const char* section;
  const char* key;
};

// Values, key lists and section lists, names in other cases and empty ones.
constexpr Query kQueries[] = {{"RUN", "PORT"},  {"run", " baudrate "}, {"RUN", "k"},
                              {"RUN", "Last"},  {"RUN", ""},           {"Other", "b"},
                              {"", "k"},        {"missing", "PORT"},   {"RUN", "Trace1"},
                              {"RUN", nullptr}, {"other", nullptr},    {nullptr, nullptr}};

std::string Answer(const Query& query, const std::string& file) {
  static char buffer[1 << 16];
  const DWORD n = GetPrivateProfileStringA(query.section, query.key, "default", buffer,
                                           sizeof buffer, file.c_str());
  return std::string(buffer, n);
}

constexpr char kWithNulBytes[] = "[RUN]\r\nPORT=3\0x\r\nk\0=1\r\n[Oth\0er]\r\nb=\0\r\n";

class ProfileKeptForm : public ::testing::TestWithParam<KeptFormCase> {};

// What is kept of a file answers every call as a scan of the whole file does, and a file whose
// form would not fit is read again rather than held.
TEST_P(ProfileKeptForm, AnswersAsTheFileDoes) {
  const KeptFormCase& c = GetParam();
  TempFolder folder;
  folder.Write("RunConfig.ini", c.content);
  const std::string file = folder.File("RunConfig.ini");
  const time_t hourAgo = ::time(nullptr) - 3600;
  std::vector<std::string> scanned;
  {
    const FrozenFileTimes wholeSeconds({hourAgo, 0});  // never kept
    for (const Query& query : kQueries) scanned.push_back(Answer(query, file));
  }
  static long distinctTimes = 0;  // no two cases' files look alike to the cache
  const FrozenFileTimes showingChanges({hourAgo, ++distinctTimes});
  ASSERT_EQ(Answer(kQueries[0], file), scanned[0]);
  for (std::size_t i = 0; i < std::size(kQueries); ++i) {
    SCOPED_TRACE(i);
    win32::testing::FailNthFileRead(1);
    if (c.kept) {
      EXPECT_EQ(Answer(kQueries[i], file), scanned[i]);
    } else {
      // The failed read, so nothing was kept: the answer of a file that is not there.
      EXPECT_EQ(Answer(kQueries[i], file), Answer(kQueries[i], folder.File("missing.ini")));
      win32::testing::FailNthFileRead(0);
      EXPECT_EQ(Answer(kQueries[i], file), scanned[i]);
    }
  }
  win32::testing::FailNthFileRead(0);
  EXPECT_LE(win32::testing::ProfileBytesKept(), 4u << 20);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProfileKeptForm,
    ::testing::Values(
        KeptFormCase{
            "DuplicateSections",
            "[RUN]\r\nPORT=1\r\n[Other]\r\nb=2\r\n[run]\r\nPORT=9\r\nk=3\r\n[OTHER]\r\nb=8\r\n"
            "[RUN]\r\n",
            true},
        KeptFormCase{"KeysBeforeAnySection", "PORT=5\r\nk=1\r\n=x\r\n[RUN]\r\nPORT=3\r\n", true},
        KeptFormCase{"DuplicateKeysAndOddKeys",
                     "[RUN]\r\nk=1\r\n K = 2\r\nPORT = \"3\"  \r\n= empty key \r\n==\r\n;k=0\r\n",
                     true},
        KeptFormCase{
            "LineEndsOfEveryKindAndNoFinalOne",
            "[RUN]\nPORT=3\r\n\r\nk=a\rb\r\r\n[Other]\rb=1\n[Other]\nb=2\n[RUN]\nLast=x\r\n"
            "Last=end",
            true},
        KeptFormCase{
            "HeadersOddlyWritten",
            "[ RUN \r\nPORT=4\r\n[]\r\nk=1\r\n [Other] ; note\r\nb=2\r\n[[x]]\r\n[\r\nk=2\r\n",
            true},
        KeptFormCase{"NulBytes", std::string(kWithNulBytes, sizeof kWithNulBytes - 1), true},
        KeptFormCase{"ALogAppended", SettingsWithALog(3u << 20), true},
        KeptFormCase{"AHugeLogLine",
                     "[RUN]\r\nPORT=3\r\n" + std::string(3u << 20, '#') + "\r\nLast=end\r\n", true},
        KeptFormCase{"AHugeValue", "[RUN]\r\nk=" + std::string(3u << 20, 'v') + "\r\nPORT=3\r\n",
                     false},
        KeptFormCase{"AHugeSectionName",
                     "[RUN]\r\nPORT=3\r\n[" + std::string(3u << 20, 'h') + "\r\nk=1\r\n", false},
        KeptFormCase{"MostlyGarbage", "[RUN]\r\nPORT=3\r\n" + Garbage(3u << 20), false}),
    [](const ::testing::TestParamInfo<KeptFormCase>& info) { return info.param.name; });

struct LargeFilesCase {
  const char* name;
  int files;
  std::size_t bytes;  // each
};

void PrintTo(const LargeFilesCase& c, std::ostream* out) {
  *out << c.name;
}

class ProfileMemory : public ::testing::TestWithParam<LargeFilesCase> {};

// A log written into a settings file must not cost the program its size in memory for as long
// as it runs: what is kept stays within a few megabytes, however large the files read.
TEST_P(ProfileMemory, KeptWithinABudgetAfterReadingLargeFiles) {
  constexpr std::size_t kBudget = 4u << 20;
  const LargeFilesCase& c = GetParam();
  TempFolder folder;
  std::string content = "[RUN]\r\nPORT=3\r\n";
  for (int line = 0; content.size() < c.bytes; ++line)
    content += "Trace" + std::to_string(line) + "=port 3 stage 2 progress 57 %\r\n";
  content += "Last=end";  // no line end
  for (int i = 0; i < c.files; ++i) folder.Write(std::to_string(i) + ".ini", content);
  LetTheFileSettle();
  for (int i = 0; i < c.files; ++i) {
    const std::string file = folder.File(std::to_string(i) + ".ini");
    EXPECT_EQ(RunValue(file, "PORT"), "3");
    EXPECT_EQ(RunValue(file, "Last"), "end");
    EXPECT_EQ(RunValue(file, "Trace1000"), "port 3 stage 2 progress 57 %");
  }
  EXPECT_LE(win32::testing::ProfileBytesKept(), kBudget);
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileMemory,
                         ::testing::Values(LargeFilesCase{"FourOf32Megabytes", 4, 32u << 20},
                                           LargeFilesCase{"EightOf900Kilobytes", 8, 900u << 10}),
                         [](const ::testing::TestParamInfo<LargeFilesCase>& info) {
                           return info.param.name;
                         });

TEST(ProfileWrite, NewFileHasTheWindowsLayout) {
  TempFolder folder;
  ASSERT_TRUE(WritePrivateProfileStringA("App1", "key1", "string1", folder.File("n.ini").c_str()));
  EXPECT_EQ(folder.Read("n.ini"), "[App1]\r\nkey1=string1\r\n");
}

TEST(ProfileWrite, UpdatesInPlaceAndKeepsEverythingElse) {
  TempFolder folder;
  folder.Write("a.ini", "; head\r\n[s]\r\n; note\r\nA = 1\r\nb=2\r\n\r\n[t]\r\nc=3\r\n");
  const std::string file = folder.File("a.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("S", "a", "10", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("s", "new", "n", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("u", "d", "4", file.c_str()));
  EXPECT_EQ(folder.Read("a.ini"),
            "; head\r\n[s]\r\n; note\r\na=10\r\nb=2\r\nnew=n\r\n\r\n[t]\r\nc=3\r\n[u]\r\nd=4\r\n");
}

struct WriteCase {
  const char* name;
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
  *out << c.name;
}

class ProfileWriteBytes : public ::testing::TestWithParam<WriteCase> {};

// A write changes the lines it names and no other byte of the file: the other lines keep their
// line ends, and a new line follows a last line that had none.
TEST_P(ProfileWriteBytes, ChangesOnlyTheLinesItNames) {
  const WriteCase& c = GetParam();
  TempFolder folder;
  folder.Write("a.ini", c.before);
  ASSERT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, folder.File("a.ini").c_str()));
  EXPECT_EQ(folder.Read("a.ini"), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWriteBytes,
    ::testing::Values(
        WriteCase{"LineFeedsStay", "[s]\na=1\nb=2\n", "s", "a", "3", "[s]\na=3\nb=2\n"},
        WriteCase{"TheLastLineWithoutItsEnd", "[s]\r\na=1", "s", "a", "2", "[s]\r\na=2"},
        WriteCase{"AKeyAfterALastLineWithoutItsEnd", "[s]\r\na=1", "s", "b", "2",
                  "[s]\r\na=1\r\nb=2\r\n"},
        WriteCase{"AKeyAfterALoneCarriageReturn", "[s]\r\na=1\r", "s", "b", "2",
                  "[s]\r\na=1\r\nb=2\r\n"},
        WriteCase{"ASectionAfterALastLineWithoutItsEnd", "[s]\na=1", "t", "c", "3",
                  "[s]\na=1\r\n[t]\r\nc=3\r\n"},
        WriteCase{"BlankLinesStayBeforeTheNextSection", "[s]\na=1\n\n\n[t]\n", "s", "b", "2",
                  "[s]\na=1\nb=2\r\n\n\n[t]\n"},
        WriteCase{"IntoTheFirstOfTwoSectionsOfAName", "[s]\na=1\n[t]\n[S]\nb=2\n", "s", "b", "5",
                  "[s]\na=1\nb=5\r\n[t]\n[S]\nb=2\n"},
        WriteCase{"DeletingTheLastLine", "[s]\na=1\nb=2", "s", "b", nullptr, "[s]\na=1\n"},
        WriteCase{"DeletingASectionBetweenOthers", "[s]\na=1\n[t]\nc=3\n\n[u]\nd=4", "T", nullptr,
                  nullptr, "[s]\na=1\n[u]\nd=4"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// A save writes every key, most with the value they have: such a write reads the file no
// further than the key's line, however large the file, and leaves it as it was.
TEST(ProfileWrite, AWriteThatChangesNothingReadsNoFurtherThanItsKey) {
  TempFolder folder;
  const std::string content = SettingsWithALog(4u << 20);
  folder.Write("RunConfig.ini", content);
  const std::string file = folder.File("RunConfig.ini");
  win32::testing::FailNthFileRead(2);
  EXPECT_TRUE(WritePrivateProfileStringA("RUN", "Baudrate", "2", file.c_str()));
  win32::testing::FailNthFileRead(2);
  EXPECT_TRUE(WritePrivateProfileStringA("run", "PORT", "3", file.c_str()));
  win32::testing::FailNthFileRead(2);
  EXPECT_FALSE(WritePrivateProfileStringA("RUN", "Baudrate", "3", file.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
  win32::testing::FailNthFileRead(0);
  EXPECT_EQ(folder.Read("RunConfig.ini"), content);
}

TEST(ProfileWrite, NullValueDeletesKeyAndNullKeyDeletesSection) {
  TempFolder folder;
  folder.Write("a.ini", "[s]\r\na=1\r\nb=2\r\n[t]\r\nc=3\r\n");
  const std::string file = folder.File("a.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("s", "a", nullptr, file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("t", nullptr, nullptr, file.c_str()));
  EXPECT_EQ(folder.Read("a.ini"), "[s]\r\nb=2\r\n");
}

TEST(ProfileWrite, ReadOnlyFileIsLeftUntouched) {
  TempFolder folder;
  folder.Write("ro.ini", "[s]\r\na=1\r\n");
  const std::string file = folder.File("ro.ini");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_FALSE(WritePrivateProfileStringA("s", "a", "2", file.c_str()));
  EXPECT_EQ(folder.Read("ro.ini"), "[s]\r\na=1\r\n");
}

pid_t DeadProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// A RunConfig.ini of many ports' lines, larger than one read of the profile functions.
std::string LargeRunConfig() {
  std::string content = "[RUN]\r\n";
  for (int i = 0; content.size() < 200000; ++i)
    content += "Entry" + std::to_string(i) + "=value of entry " + std::to_string(i) + "\r\n";
  return content + "PortState3=1\r\nPortState4=2\r\n";
}

// A read that fails at the start, in the middle or at the end of the file must never be taken
// for the whole file: the write is refused and the file stays byte for byte as it was.
TEST(ProfileWrite, AFailedReadRefusesTheWriteAndLeavesTheFile) {
  TempFolder folder;
  const std::string content = LargeRunConfig();
  folder.Write("RunConfig.ini", content);
  const std::string file = folder.File("RunConfig.ini");
  for (unsigned failingRead : {1u, 2u, 4u}) {
    SCOPED_TRACE(failingRead);
    win32::testing::FailNthFileRead(failingRead);
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA("RUN", "PortState5", "2", file.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
    win32::testing::FailNthFileRead(0);
    EXPECT_EQ(folder.Read("RunConfig.ini"), content);
  }
  ASSERT_TRUE(WritePrivateProfileStringA("RUN", "PortState5", "2", file.c_str()));
  EXPECT_EQ(GetPrivateProfileIntA("RUN", "PortState4", -1, file.c_str()), 2u);
  EXPECT_EQ(folder.Read("RunConfig.ini"), content + "PortState5=2\r\n");
}

TEST(ProfileWrite, SomethingOtherThanAFileIsNeitherReadNorReplaced) {
  TempFolder folder;
  const std::string fifo = folder.File("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const std::string directory = folder.File("dir.ini");
  ASSERT_EQ(::mkdir(directory.c_str(), 0777), 0);
  for (const std::string& file : {fifo, directory}) {
    SCOPED_TRACE(file);
    char value[16];
    EXPECT_EQ(GetPrivateProfileStringA("RUN", "Port", "none", value, sizeof value, file.c_str()),
              4u);
    EXPECT_STREQ(value, "none");
    EXPECT_FALSE(WritePrivateProfileStringA("RUN", "Port", "3", file.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  struct stat info {};
  ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(ProfileWrite, LeavesNoTemporaryFilesBehind) {
  TempFolder folder;
  const std::string file = folder.File("RunConfig.ini");
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(WritePrivateProfileStringA("RUN", ("PortState" + std::to_string(i)).c_str(), "1",
                                           file.c_str()));
  win32::testing::FailNthFileRead(1);
  EXPECT_FALSE(WritePrivateProfileStringA("RUN", "PortState3", "2", file.c_str()));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.File("")))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"RunConfig.ini"});
}

// What writers killed half-way leave: the file they replace whole, and no temporary file once
// a live writer has written.
TEST(ProfileWrite, AWriterKilledHalfWayLeavesTheOldFileAndNoTemporaryFile) {
  TempFolder folder;
  const std::string content = LargeRunConfig();
  folder.Write("RunConfig.ini", content);
  const std::string file = folder.File("RunConfig.ini");
  for (int round = 0; round < 20; ++round) {
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      for (int i = 0;; ++i)
        WritePrivateProfileStringA("RUN", "PortState3", std::to_string(i % 3).c_str(),
                                   file.c_str());
    }
    ::usleep(static_cast<useconds_t>(1000 + 700 * round));
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    const std::string now = folder.Read("RunConfig.ini");
    EXPECT_EQ(now.substr(0, content.size() - 30), content.substr(0, content.size() - 30));
    EXPECT_EQ(now.size(), content.size()) << "never torn";
  }
  // A writer that died just after naming its temporary file, before the rename. The live write
  // changes the file (the killed ones wrote 0 to 2): one that changes nothing writes nothing.
  folder.Write("RunConfig.ini.tmp" + std::to_string(DeadProcessId()), "half");
  ASSERT_TRUE(WritePrivateProfileStringA("RUN", "PortState3", "3", file.c_str()));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.File("")))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"RunConfig.ini"});
}

struct Link {
  const char* name;
  const char* to;  // below the test's folder
  bool absolute;   // else relative to the link's folder
};

struct LinkCase {
  const char* name;
  std::vector<Link> links;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
  *out << c.name;
}

class ProfileWriteThroughLink : public ::testing::TestWithParam<LinkCase> {};

// As an editor does: the file that the link finally names gets the new content, the links
// stay links, and no temporary file is left on either side.
TEST_P(ProfileWriteThroughLink, ReplacesTheFileTheLinkNames) {
  TempFolder folder;
  ASSERT_EQ(::mkdir(folder.File("shared").c_str(), 0777), 0);
  folder.Write("shared/RunConfig.ini", "[RUN]\r\nPORT=1\r\n");
  ASSERT_EQ(::chmod(folder.File("shared/RunConfig.ini").c_str(), 0640), 0);
  for (const Link& l : GetParam().links) {
    const std::string to = l.absolute ? folder.File(l.to) : l.to;
    ASSERT_EQ(::symlink(to.c_str(), folder.File(l.name).c_str()), 0) << l.name;
  }
  const std::string link = folder.File("RunConfig.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("RUN", "PORT", "4", link.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("RUN", "PortState3", "2", link.c_str()));

  EXPECT_EQ(folder.Read("shared/RunConfig.ini"), "[RUN]\r\nPORT=4\r\nPortState3=2\r\n");
  EXPECT_EQ(GetPrivateProfileIntA("RUN", "PortState3", 0, link.c_str()), 2u);
  struct stat info {};
  ASSERT_EQ(::stat(folder.File("shared/RunConfig.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.File("")))
    names.push_back(entry.path().lexically_relative(folder.File("")).string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {"shared", "shared/RunConfig.ini"};
  for (const Link& l : GetParam().links) {
    expected.push_back(l.name);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File(l.name))) << l.name;
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Links, ProfileWriteThroughLink,
    ::testing::Values(LinkCase{"Absolute", {{"RunConfig.ini", "shared/RunConfig.ini", true}}},
                      LinkCase{"Relative", {{"RunConfig.ini", "shared/RunConfig.ini", false}}},
                      LinkCase{"ChainOfTwo",
                               {{"shared/current.ini", "RunConfig.ini", false},
                                {"RunConfig.ini", "shared/current.ini", true}}}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

TEST(ProfileWrite, ConcurrentWritersNeverLoseAKey) {
  TempFolder folder;
  const std::string file = folder.File("c.ini");
  constexpr int kThreads = 16;
  constexpr int kRounds = 20;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r)
        WritePrivateProfileStringA("RUN", ("Key" + std::to_string(t)).c_str(),
                                   std::to_string(r).c_str(), file.c_str());
    });
  for (auto& writer : writers) writer.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(GetPrivateProfileIntA("RUN", ("Key" + std::to_string(t)).c_str(), -1, file.c_str()),
              static_cast<UINT>(kRounds - 1))
        << "Key" << t;
}

// Port workers write their states while the GUI thread reads: a reader never sees a key go
// back to an older value, which a file kept past its change would show.
TEST(ProfileCache, ReadersBesideWritersNeverSeeAnOlderValue) {
  TempFolder folder;
  const std::string file = folder.File("RunConfig.ini");
  constexpr int kWriters = 4;
  constexpr int kRounds = 30;
  std::atomic<bool> writing{true};
  std::vector<std::thread> readers;
  std::atomic<int> wentBack{0};
  for (int r = 0; r < 2; ++r)
    readers.emplace_back([&] {
      int seen[kWriters] = {};
      while (writing)
        for (int t = 0; t < kWriters; ++t) {
          const int now = static_cast<int>(GetPrivateProfileIntA(
              "RUN", ("PortState" + std::to_string(t)).c_str(), 0, file.c_str()));
          if (now < seen[t]) ++wentBack;
          seen[t] = std::max(seen[t], now);
        }
    });
  std::vector<std::thread> writers;
  for (int t = 0; t < kWriters; ++t)
    writers.emplace_back([&, t] {
      for (int round = 1; round <= kRounds; ++round) {
        WritePrivateProfileStringA("RUN", ("PortState" + std::to_string(t)).c_str(),
                                   std::to_string(round).c_str(), file.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 4 == 0 ? 30 : 1));
      }
    });
  for (auto& writer : writers) writer.join();
  writing = false;
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(wentBack, 0);
  for (int t = 0; t < kWriters; ++t)
    EXPECT_EQ(
        GetPrivateProfileIntA("RUN", ("PortState" + std::to_string(t)).c_str(), 0, file.c_str()),
        static_cast<UINT>(kRounds));
}

}  // namespace
