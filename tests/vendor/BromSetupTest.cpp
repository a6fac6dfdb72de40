/*
 * Tests the Brom set-up calls of the vendor_sim library. Each test gets fresh DA and DL handles
 * and writes a scatter text into its own temporary folder, then checks what loading, checking and
 * querying that scatter answer. LoadScatter chains BromLoadScatter and BromCheckScatter so that
 * one result code stands for both steps. The parameterised ScatterFormatTest runs that helper over
 * a table of good and bad texts. The other tests cover the ROM table, the byte limit on paths, the
 * DA file's format, handle checks and results forced through a Library.ini file.
 */
#include <cstring>

#include "VendorTestSupport.h"

namespace vendor_test {
namespace {

class BromSetupTest : public SimTest {
 protected:
  // The base SetUp runs first, so the module folder and the sim state are fresh before any handle
  // is made; ASSERT stops the test at once if either handle cannot be created.
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_EQ(BromCreateDaHandle(&da_), BROM_OK);
    ASSERT_EQ(BromCreateDlHandle(&dl_), BROM_OK);
  }
  void TearDown() override {
    // Both handles are destroyed before the base TearDown removes the folder; a handle still 0 is
    // refused with BROM_ERROR_INVALID_HANDLE, as the handle test below shows for DL handles.
    BromDestroyDaHandle(&da_);
    BromDestroyDlHandle(&dl_);
    SimTest::TearDown();
  }

  // Loads a scatter text and answers what the check says.
  std::int32_t LoadScatter(const std::string& text) {
    // Every call writes the same scatter.txt, so a second LoadScatter in one test replaces the
    // first text; image names without a folder resolve beside this file, in root_.
    const std::string path = (root_ / "scatter.txt").string();
    WriteText(path, text);
    const std::int32_t loaded = BromLoadScatter(dl_, path.c_str());
    // The check runs only after a successful load, so a load error comes back as it is and is
    // never hidden behind the check's answer.
    return loaded != BROM_OK ? loaded : BromCheckScatter(dl_, path.c_str(), 3, 1);
  }

  // Zero is a value the library never hands out, because the handle test expects a created handle
  // to differ from 0.
  BromDaHandle da_ = 0;
  BromDlHandle dl_ = 0;
};

// what names the case and, once cleaned, becomes the test's name; result is the code LoadScatter
// must answer.
struct ScatterCase {
  const char* what;
  std::string text;
  std::int32_t result;
};

class ScatterFormatTest : public BromSetupTest,
                          public ::testing::WithParamInterface<ScatterCase> {};

TEST_P(ScatterFormatTest, CheckAnswers) {
  EXPECT_EQ(LoadScatter(GetParam().text), GetParam().result);
}

// Builds a header and count entries whose addresses are i+1 in decimal followed by "00", read as
// hex: i=0 gives "R0 0x100" and i=9 gives "R9 0x1000", so the addresses always rise and only the
// entry count is under test.
std::string ManyEntries(int count) {
  std::string text = "SCATTER 1\n";
  for (int i = 0; i < count; ++i)
    text += "R" + std::to_string(i) + " 0x" + std::to_string(i + 1) + "00\n";
  return text;
}

// Together these cases fix the format: a SCATTER 1 header must come before entries, # lines and
// blank lines are skipped, leading spaces and a missing file are allowed, 64 entries pass and 65
// fail, an address needs 0x and at most eight hex digits, and names with '-', repeated names and
// falling addresses are refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, ScatterFormatTest,
    ::testing::Values(
        ScatterCase{"comments and blanks", "# set\n\nSCATTER 1\n  A 0x0 a.bin\n# x\nB 0x10\n",
                    BROM_OK},
        ScatterCase{"no entries", "SCATTER 1\n", BROM_OK},
        ScatterCase{"64 entries", ManyEntries(64), BROM_OK},
        ScatterCase{"65 entries", ManyEntries(65), BROM_ERROR_SCATTER_FORMAT},
        ScatterCase{"no header", "A 0x0 a.bin\n", BROM_ERROR_SCATTER_FORMAT},
        ScatterCase{"empty file", "", BROM_ERROR_SCATTER_FORMAT},
        ScatterCase{"address without 0x", "SCATTER 1\nA 100 a.bin\n", BROM_ERROR_SCATTER_FORMAT},
        ScatterCase{"nine hex digits", "SCATTER 1\nA 0x123456789\n", BROM_ERROR_SCATTER_FORMAT},
        ScatterCase{"bad name", "SCATTER 1\nA-B 0x0\n", BROM_ERROR_SCATTER_FORMAT},
        ScatterCase{"same name twice", "SCATTER 1\nA 0x0\nA 0x10\n", BROM_ERROR_SCATTER_FORMAT},
        ScatterCase{"address going down", "SCATTER 1\nA 0x10\nB 0x0\n", BROM_ERROR_SCATTER_FORMAT}),
    [](const auto& info) {
      std::string name = info.param.what;
      // gtest names allow only letters, digits and underscores, so every other byte becomes '_':
      // "65 entries" turns into "65_entries".
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST_F(BromSetupTest, RomTableNamesEntriesAndResolvesTheirFilesBesideTheScatterFile) {
  ASSERT_EQ(
      LoadScatter("SCATTER 1\nFIRMWARE 0x0 FIRMWARE.bin\nUSER 0xE00000\nFIX 0xF00000 /abs/f.bin\n"),
      BROM_OK);
  std::uint16_t count = 0;
  ASSERT_EQ(BromGetRomCount(dl_, &count), BROM_OK);
  EXPECT_EQ(count, 3);
  std::vector<BromRomInfo> table(20);
  ASSERT_EQ(BromGetRomInfo(dl_, table.data(), 20), BROM_OK);
  // The record is read as raw bytes: the name starts it and the resolved file path is expected 80
  // bytes in, so the test fixes the record's layout as well as its contents.
  const char* bytes = reinterpret_cast<const char*>(&table[0]);
  EXPECT_STREQ(bytes, "FIRMWARE");
  EXPECT_EQ(std::string(bytes + 80), (root_ / "FIRMWARE.bin").string());
  // An entry without a file has an empty path; an absolute path is kept exactly as written.
  EXPECT_STREQ(table[1].filePath, "");
  EXPECT_EQ(table[1].beginAddress, 0xE00000u);
  EXPECT_STREQ(table[2].filePath, "/abs/f.bin");

  // The downloader's own use: a missing image is refused, the entries after it still load.
  WriteText(root_ / "FIRMWARE.bin", "firmware");
  // USER has an empty path and is refused, yet FIRMWARE, which now exists, loads right after it.
  EXPECT_EQ(BromSetRomFile(dl_, 1, table[1].filePath), BROM_ERROR_FILE_OPEN);
  EXPECT_EQ(BromSetRomFile(dl_, 0, table[0].filePath), BROM_OK);
  // Index 3 is one past the three entries.
  EXPECT_EQ(BromSetRomFile(dl_, 3, table[0].filePath), BROM_ERROR_ROM_INDEX);
  WriteText(root_ / "empty.bin", "");
  // An empty image that exists gets its own code, apart from a missing one.
  EXPECT_EQ(BromSetRomFile(dl_, 2, (root_ / "empty.bin").c_str()), BROM_ERROR_ROM_FILE);
}

// A path of Russian letters of 255 bytes (128 characters) is taken and handed back whole; one
// byte more is refused by every call that takes a path, however few characters it has.
TEST_F(BromSetupTest, ThePathLimitCountsBytesNotCharacters) {
  // Builds a path of exactly the given byte count. "ж" is two bytes in UTF-8, and i=0 and i=100
  // add "/ж", three bytes. For 255 this reaches 254 and a final 'x' makes 255; for 256 one more
  // letter lands exactly on 256, as the ASSERT checks.
  const auto russianPath = [](std::size_t bytes) {
    std::string path;
    for (std::size_t i = 0; path.size() + 2 <= bytes; ++i) path += i % 100 == 0 ? "/ж" : "ж";
    if (path.size() < bytes) path += "x";
    return path;
  };
  const std::string longest = russianPath(255);
  const std::string over = russianPath(256);
  ASSERT_EQ(over.size(), 256u);
  ASSERT_EQ(LoadScatter("SCATTER 1\nMAIN 0x0 " + longest + "\n"), BROM_OK);
  std::vector<BromRomInfo> table(1);
  ASSERT_EQ(BromGetRomInfo(dl_, table.data(), 1), BROM_OK);
  EXPECT_EQ(table[0].filePath, longest);
  EXPECT_EQ(BromSetRomFile(dl_, 0, longest.c_str()), BROM_ERROR_FILE_OPEN);  // only missing
  EXPECT_EQ(BromSetRomFile(dl_, 0, over.c_str()), BROM_ERROR_PATH_TOO_LONG);
  // 256 one-byte characters are refused in the same way.
  EXPECT_EQ(BromSetRomFile(dl_, 0, std::string(256, 'a').c_str()), BROM_ERROR_PATH_TOO_LONG);
  EXPECT_EQ(BromLoadBootLoader(dl_, over.c_str()), BROM_ERROR_PATH_TOO_LONG);
  EXPECT_EQ(BromLoadDa(da_, over.c_str(), 1), BROM_ERROR_PATH_TOO_LONG);
  EXPECT_EQ(BromLoadScatter(dl_, over.c_str()), BROM_ERROR_PATH_TOO_LONG);
  // The file's format is right; only its image's path does not fit the ROM table.
  EXPECT_EQ(LoadScatter("SCATTER 1\nMAIN 0x0 " + over + "\n"), BROM_ERROR_PATH_TOO_LONG);
  // The failed load throws away the scatter that was loaded before it, so no table is left at all.
  EXPECT_EQ(BromGetRomInfo(dl_, table.data(), 1), BROM_ERROR_NO_SCATTER);
}

TEST_F(BromSetupTest, RomInfoFillsNoMoreThanItsRoom) {
  ASSERT_EQ(LoadScatter(ManyEntries(21)), BROM_OK);
  std::uint16_t count = 0;
  ASSERT_EQ(BromGetRomCount(dl_, &count), BROM_OK);
  EXPECT_EQ(count, 21);
  std::vector<BromRomInfo> table(21);
  // The 21st record is filled with 0x5A, so any write past the 20 records the call was allowed
  // shows up.
  std::memset(&table[20], 0x5A, sizeof table[20]);
  ASSERT_EQ(BromGetRomInfo(dl_, table.data(), 20), BROM_OK);
  EXPECT_STREQ(table[19].name, "R19");
  EXPECT_EQ(static_cast<unsigned char>(table[20].name[0]), 0x5A);
}

TEST_F(BromSetupTest, FailedLoadsLeaveNoUsableScatter) {
  ASSERT_EQ(LoadScatter("SCATTER 1\nA 0x0\n"), BROM_OK);
  std::uint16_t count = 0;
  // An empty path fails to open, and even this failure drops the scatter loaded just before; a
  // format failure does the same.
  EXPECT_EQ(BromLoadScatter(dl_, ""), BROM_ERROR_FILE_OPEN);
  EXPECT_EQ(BromGetRomCount(dl_, &count), BROM_ERROR_NO_SCATTER);
  EXPECT_EQ(LoadScatter("nonsense"), BROM_ERROR_SCATTER_FORMAT);
  EXPECT_EQ(BromGetRomCount(dl_, &count), BROM_ERROR_NO_SCATTER);
}

TEST_F(BromSetupTest, DownloadAgentMustBeOurFormat) {
  const std::string path = (root_ / "DA.bin").string();
  EXPECT_EQ(BromLoadDa(da_, path.c_str(), 1), BROM_ERROR_FILE_OPEN);
  // The literal is split so that the hex escape \x7f does not take the following 'E' and 'F' as
  // more hex digits.
  WriteText(path, std::string("\x7f"
                              "ELF binary",
                              11));
  EXPECT_EQ(BromLoadDa(da_, path.c_str(), 1), BROM_ERROR_DA_FORMAT);
  // A file from the same writer is still refused with "1,x" and taken with "1,2", so a foreign
  // file, a malformed one and a good one are told apart.
  vendor_sim::WriteDaFile(path, "1,x");
  EXPECT_EQ(BromLoadDa(da_, path.c_str(), 1), BROM_ERROR_DA_FORMAT);
  vendor_sim::WriteDaFile(path, "1,2");
  EXPECT_EQ(BromLoadDa(da_, path.c_str(), 1), BROM_OK);
}

TEST_F(BromSetupTest, HandlesAreSmallValuesAndUnknownOnesAreRefused) {
  EXPECT_NE(da_, 0u);
  // The two kinds of handle never share a value, which lets a DA handle given to a DL call be
  // refused.
  EXPECT_NE(dl_, da_);
  BromDlHandle never = 0;
  EXPECT_EQ(BromDestroyDlHandle(&never), BROM_ERROR_INVALID_HANDLE);
  EXPECT_EQ(BromSetDlOption(da_, 1), BROM_ERROR_INVALID_HANDLE) << "a DA handle is no DL handle";
  // Unknown codes still get a non-empty text.
  EXPECT_STRNE(BromErrorText(123456), "");
  EXPECT_STREQ(BromErrorText(BROM_BUSY), "Library is busy with a download");
}

TEST_F(BromSetupTest, LibraryIniInjectsIntoSetUpCalls) {
  // A [Results] entry in modules/Library.ini forces BromLoadScatter to answer 5005, which the test
  // expects back as BROM_BUSY; the file uses CRLF line ends.
  WriteText(root_ / "modules" / "Library.ini", "[Results]\r\nBromLoadScatter=5005\r\n");
  EXPECT_EQ(LoadScatter("SCATTER 1\n"), BROM_BUSY);
  // The sim logs each call with its result. The forced load is the last entry, so LoadScatter
  // stopped before BromCheckScatter.
  const auto calls = vendor_sim::BromCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().call, "BromLoadScatter");
  EXPECT_EQ(calls.back().result, BROM_BUSY);
}

}  // namespace
}  // namespace vendor_test
