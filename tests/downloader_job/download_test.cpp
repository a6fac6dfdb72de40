// CDownloadJob::Download against the flashing library's stand-in: the records it hands over,
// the callbacks' texts, the after-boot hook, the follow-up steps and the results.
#include <gmock/gmock.h>

#include <algorithm>

#include "JobTestSupport.h"
#include "VendorGlobals.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// read is what ParseHex should return, and value is what it should write when it reads.
struct HexCase {
  const char* text;
  bool read;
  uint32_t value;
};

class ParseHexTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(ParseHexTest, ReadsTheDigitsAfterTheFirst0x) {
  const HexCase& c = GetParam();
  // The sentinel shows whether ParseHex wrote anything.
  uint32_t value = 0xDEADBEEF;
  EXPECT_EQ(CDownloadJob::ParseHex(c.text, &value), c.read);
  EXPECT_EQ(value, c.read ? c.value : 0xDEADBEEF) << "an unreadable text writes nothing";
}

// The prefix may be upper or lower case and may follow other text, and "0x" alone reads 0. A
// trailing space, a second prefix, no prefix or an empty text are refused. Nine digits keep the
// low 32 bits, so 0x123456789 gives 0x23456789.
INSTANTIATE_TEST_SUITE_P(Texts, ParseHexTest,
                         ::testing::Values(HexCase{"0X00E00000", true, 0x00E00000},
                                           HexCase{"abc0x10", true, 16}, HexCase{"0x", true, 0},
                                           HexCase{"E00000", false, 0}, HexCase{"0x12 ", false, 0},
                                           HexCase{"0x123456789", true, 0x23456789},
                                           HexCase{"0xFfFfFfFf", true, 0xFFFFFFFF},
                                           HexCase{"0x0x5", false, 0}, HexCase{"", false, 0}));

class DownloadTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    LoadDownloadSetup();
  }

  // 99 marks a run that never set the result. The stop generation is read on this thread before
  // the worker starts, so a Stop pressed during the run ends it, and the next run starts from a
  // fresh generation.
  int32_t RunDownload() {
    int32_t result = 99;
    const uint32_t stopGeneration = g_stopRequests.Generation();
    RunOnWorker([&] {
      job.BeginRun(stopGeneration);
      result = job.Download();
    });
    return result;
  }

  vendor_sim::DownloadCapture LastDownload() const {
    vendor_sim::DownloadCapture capture{};
    // EXPECT rather than ASSERT, since this helper returns a value; a missing capture gives the
    // zeroed record.
    EXPECT_TRUE(vendor_sim::BromLastDownload(kCom, &capture));
    return capture;
  }

  // Presses Stop when the view shows the text.
  void StopAt(const std::string& text) {
    // The action runs on the GUI thread as the matching text is recorded, and the text is captured
    // by value.
    recorder.OnText([text](const std::string& shown) {
      if (shown == text) g_stopRequests.RequestStop();
    });
  }
};

// Eleven texts from 0 to 100 in steps of 10, for example "DA Percent: 0%" through "DA Percent:
// 100%".
std::vector<std::string> PercentTexts(const char* stage) {
  std::vector<std::string> texts;
  for (int percent = 0; percent <= 100; percent += 10)
    texts.push_back(std::string(stage) + " Percent: " + std::to_string(percent) + "%");
  return texts;
}

TEST_F(DownloadTest, GoodDownloadReportsProgressAndPasses) {
  EXPECT_EQ(RunDownload(), 1);
  std::vector<std::string> expected = PercentTexts("DA");
  const std::vector<std::string> download = PercentTexts("Download");
  expected.insert(expected.end(), download.begin(), download.end());
  expected.push_back("Mission Accomplish. PASS.");
  // The exact sequence is 11 DA texts, 11 Download texts and the pass. There is no Format text,
  // since the fixture's format mode 2 has no format stage.
  EXPECT_EQ(Texts(), expected);
  EXPECT_EQ(job.m_nLastDownloadResult, 0);
}

TEST_F(DownloadTest, HandsThePortAndBootRecords) {
  // The job's chip code goes into the boot record unchanged.
  job.m_nChipCode = 254;
  ASSERT_EQ(RunDownload(), 1);
  const vendor_sim::DownloadCapture capture = LastDownload();
  EXPECT_EQ(capture.port.comNumber, kCom);
  // Baud 3 and clock 2 are the values PrepareJob set.
  EXPECT_EQ(capture.port.baudCode, 3);
  EXPECT_EQ(capture.port.readTimeoutMs, 0x0FFFFFFFu);
  EXPECT_EQ(capture.port.writeTimeoutMs, 0x0FFFFFFFu);
  const BromBootRecord& boot = capture.boot;
  EXPECT_EQ(boot.chipCode, 254);
  EXPECT_EQ(boot.clockCode, 2);
  EXPECT_EQ(boot.bootTimeoutMs, 0x0FFFFFFFu);
  EXPECT_EQ(boot.bootMode, 2u);
  EXPECT_EQ(boot.onAfterBoot, &OnAfterBoot);
  // The after-boot context is only checked to be set; every other context is the job itself.
  EXPECT_NE(boot.afterBootContext, nullptr);
  EXPECT_EQ(boot.afterBootEnable, 1u);
  EXPECT_EQ(boot.daHandle, g_hDaHandle.load());
  EXPECT_EQ(boot.onDaStart, &OnDaStart);
  EXPECT_EQ(boot.daStartContext, &job);
  EXPECT_EQ(boot.onDaProgress, &OnDaProgress);
  EXPECT_EQ(boot.daProgressContext, &job);
  EXPECT_EQ(boot.spareCallback, nullptr);
  EXPECT_EQ(boot.spareContext, &job);
  EXPECT_EQ(boot.daOption, 8u);
  EXPECT_EQ(capture.bootFlagsValue, 0x7FFu);
  EXPECT_EQ(capture.download.dlHandle, g_hDlHandle.load());
  EXPECT_EQ(capture.download.checkEco, 0u);
}

struct FormatCase {
  int mode;
  int flashType;
  uint32_t enable, autoArea, nand, begin, length, skipArea, skipDelay;
  const char* formatText;  // nullptr: no format stage
};

class DownloadFormatTest : public DownloadTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(DownloadFormatTest, HandsTheFormatAreaOfTheMode) {
  const FormatCase& c = GetParam();
  job.m_nFormatMode = c.mode;
  job.m_nFlashType = c.flashType;
  // These texts are used only by format mode 1, which hands them as the area. Mode 0 uses a fixed
  // area for each flash type, and mode 2 formats nothing but skips an area with a 1500 ms delay.
  job.m_strBeginText = "0x00100000";
  job.m_strLengthText = "0X20000";
  // 5 in the job is handed to the library as 1.
  job.m_bCheckEco = 5;
  ASSERT_EQ(RunDownload(), 1);
  const BromDownloadRecord& record = LastDownload().download;
  EXPECT_EQ(record.formatEnable, c.enable);
  EXPECT_EQ(record.formatAutoArea, c.autoArea);
  EXPECT_EQ(record.nandFlash, c.nand);
  EXPECT_EQ(record.formatBegin, c.begin);
  EXPECT_EQ(record.formatLength, c.length);
  EXPECT_EQ(record.skipFormatArea, c.skipArea);
  EXPECT_EQ(record.skipFormatDelayMs, c.skipDelay);
  EXPECT_EQ(record.checkEco, 1u);
  // The first two spare contexts carry the job only for NAND flash.
  void* const nandContext = c.nand ? &job : nullptr;
  EXPECT_EQ(record.spareContext1, nandContext);
  EXPECT_EQ(record.spareContext2, nandContext);
  EXPECT_EQ(record.spareContext3, &job);
  EXPECT_EQ(record.spareCallback1, nullptr);
  EXPECT_EQ(record.spareCallback2, nullptr);
  EXPECT_EQ(record.spareCallback3, nullptr);
  EXPECT_EQ(record.onDownloadStart, &OnDownloadStart);
  EXPECT_EQ(record.downloadStartContext, &job);
  EXPECT_EQ(record.onDownloadProgress, &OnDownloadProgress);
  EXPECT_EQ(record.downloadProgressContext, &job);
  EXPECT_EQ(record.onFormatStart, &OnFormatStart);
  EXPECT_EQ(record.formatStartContext, &job);
  EXPECT_EQ(record.onFormatProgress, &OnFormatProgress);
  EXPECT_EQ(record.formatProgressContext, &job);
  // Where a format stage runs, it shows the area and the job keeps the begin and length it used.
  if (c.formatText != nullptr) {
    EXPECT_THAT(Texts(), Contains(c.formatText));
    EXPECT_THAT(Texts(), Contains("Format Percent: 100%"));
    EXPECT_EQ(job.m_nFormatBegin, c.begin);
    EXPECT_EQ(job.m_nFormatLength, c.length);
  } else {
    EXPECT_THAT(Texts(), Not(Contains("Format Percent: 100%")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    ModesAndFlashTypes, DownloadFormatTest,
    ::testing::Values(FormatCase{0, 0, 1, 1, 0, 0x00E00000, 0x00200000, 0, 0,
                                 "Format NOR Flash: begin_addr(0x00E00000), length(0x00200000). "},
                      FormatCase{0, 1, 1, 1, 1, 0x02000000, 0x06000000, 0, 0,
                                 "Format NAND Flash: begin_addr(0x02000000), length(0x06000000). "},
                      FormatCase{1, 0, 1, 0, 0, 0x00100000, 0x00020000, 0, 0,
                                 "Format NOR Flash: begin_addr(0x00100000), length(0x00020000). "},
                      FormatCase{1, 1, 1, 0, 1, 0x00100000, 0x00020000, 0, 0,
                                 "Format NAND Flash: begin_addr(0x00100000), length(0x00020000). "},
                      FormatCase{2, 0, 0, 0, 0, 0, 0, 1, 1500, nullptr},
                      FormatCase{2, 1, 0, 0, 1, 0, 0, 1, 1500, nullptr}));

struct RefusedCase {
  int mode;
  int flashType;
  const char* begin;
  const char* length;
};

class DownloadRefusedTest : public DownloadTest,
                            public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(DownloadRefusedTest, EndsBeforeTheLibraryWithoutText) {
  const RefusedCase& c = GetParam();
  job.m_nFormatMode = c.mode;
  job.m_nFlashType = c.flashType;
  job.m_strBeginText = c.begin;
  job.m_strLengthText = c.length;
  EXPECT_EQ(RunDownload(), 0);
  EXPECT_THAT(Texts(), IsEmpty());
  vendor_sim::DownloadCapture capture;
  // The library never got a download for the port.
  EXPECT_FALSE(vendor_sim::BromLastDownload(kCom, &capture));
}

// The refused cases are an unprefixed begin, a length with a trailing space, flash type 2, and
// format modes -1 and 3.
INSTANTIATE_TEST_SUITE_P(Fields, DownloadRefusedTest,
                         ::testing::Values(RefusedCase{1, 0, "E00000", "0x10"},
                                           RefusedCase{1, 0, "0x10", "0x12 "},
                                           RefusedCase{0, 2, "", ""},
                                           RefusedCase{-1, 0, "0x10", "0x10"},
                                           RefusedCase{3, 0, "0x10", "0x10"}));

TEST_F(DownloadTest, AfterBootHookWritesThreeWordsOnlyForHardwareVersion4) {
  module->Set("Module", "HwVersion", "4");
  ASSERT_EQ(RunDownload(), 1);
  const auto writes = vendor_sim::BromTargetWrites(kCom);
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].address, 0x80120128u);
  EXPECT_EQ(writes[0].value, 12u);
  EXPECT_EQ(writes[1].address, 0x80120014u);
  EXPECT_EQ(writes[1].value, 2u);
  EXPECT_EQ(writes[2].address, 0x801200A8u);
  EXPECT_EQ(writes[2].value, 2u);

  // Resetting the simulation clears the recorded writes, so the second list holds the second run's
  // alone.
  vendor_sim::BromResetSim();
  module->Set("Module", "HwVersion", "5");
  ASSERT_EQ(RunDownload(), 1);
  EXPECT_THAT(vendor_sim::BromTargetWrites(kCom), IsEmpty());
}

TEST_F(DownloadTest, DaChipMismatchGivesMinusOneWithItsText) {
  // Code 1011 gives -1 instead of 0, and the job keeps the code.
  module->SetResult("BromDownloadJob", "1011");
  EXPECT_EQ(RunDownload(), -1);
  EXPECT_EQ(Texts().back(), BromErrorLine(1011));
  EXPECT_EQ(job.m_nLastDownloadResult, 1011);
}

TEST_F(DownloadTest, DaChipMismatchAfterStopGivesZeroWithoutText) {
  module->SetResult("BromDownloadJob", "1011");
  // The result comes at the end stage, after the 100% text, where Stop is pressed; the run then
  // gives 0 and shows no error line.
  module->Set("Results", "BromDownloadJobStage", "end");
  StopAt("Download Percent: 100%");
  EXPECT_EQ(RunDownload(), 0);
  EXPECT_EQ(job.m_nLastDownloadResult, 1011);
  EXPECT_EQ(Texts().back(), "Download Percent: 100%");
}

TEST_F(DownloadTest, BootErrorShowsTheModuleCodeAfterABlankLine) {
  module->SetResult("BromDownloadJob", "6004");
  // 6004 adds the module's code in hex after a blank line: 31 gives 0x1F. The space before the
  // line breaks is part of the text.
  module->Set("Module", "MspErrorCode", "31");
  EXPECT_EQ(RunDownload(), 0);
  char expected[256];
  std::snprintf(expected, sizeof expected, "Error: %s(6004) \n\nMSP Error Code: 0x1F",
                BromErrorText(6004));
  EXPECT_EQ(Texts().back(), expected);
}

TEST_F(DownloadTest, OtherFailureShowsItsCode) {
  job.m_nComNumber = 9;  // no module there
  EXPECT_EQ(RunDownload(), 0);
  // The no-module error is the only text, with no progress before it.
  EXPECT_THAT(Texts(), ElementsAre(BromErrorLine(BROM_ERROR_NO_MODULE)));
}

TEST_F(DownloadTest, StopDuringDownloadGivesZeroWithoutErrorAndTheNextRunStartsClear) {
  StopAt("Download Percent: 50%");
  EXPECT_EQ(RunDownload(), 0);
  EXPECT_EQ(Texts().back(), "Download Percent: 50%");

  // The Stop action is removed and the records are cleared, so the second run passing shows that
  // the first run's Stop does not carry over.
  recorder.OnText(nullptr);
  recorder.Clear();
  EXPECT_EQ(RunDownload(), 1);
  EXPECT_EQ(Texts().back(), "Mission Accomplish. PASS.");
}

TEST_F(DownloadTest, StopAfterAGoodLibraryResultStillGivesZero) {
  // Stop pressed after the last progress text still turns the library's 0 into a result of 0.
  StopAt("Download Percent: 100%");
  EXPECT_EQ(RunDownload(), 0);
  EXPECT_EQ(job.m_nLastDownloadResult, 0);
  EXPECT_EQ(Texts().back(), "Download Percent: 100%");
}

TEST_F(DownloadTest, BackupAndRestoreOperationAnnouncesTheRestore) {
  // Operation 2 announces the restore just before the pass.
  job.m_nOperation = 2;
  EXPECT_EQ(RunDownload(), 1);
  const std::vector<std::string> texts = Texts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], "Restore CalData...");
  EXPECT_EQ(texts.back(), "Mission Accomplish. PASS.");
}

TEST_F(DownloadTest, ClearUserDataRunsTheClearBeforeThePass) {
  job.m_nOperation = 1;
  // The engineering-mode library is set up before the run. The NV file matches the names list and
  // is kept, while the photo is deleted.
  ASSERT_TRUE(job.InitEng());
  SetNvNames(job, {"NV"});
  module->AddFile("Z:\\NV\\NV01");
  module->AddFile("Z:\\user\\photo.jpg");
  EXPECT_EQ(RunDownload(), 1);
  EXPECT_THAT(vendor_sim::EngDeletedFiles(kCom), ElementsAre("Z:\\user\\photo.jpg"));
  const std::vector<std::string> texts = Texts();
  const auto accomplished = std::find(texts.begin(), texts.end(), "Clearing the Flash Accomplish");
  ASSERT_NE(accomplished, texts.end());
  // The clear's text must be the second-last, directly before the pass.
  EXPECT_EQ(accomplished + 1, texts.end() - 1);
  EXPECT_EQ(texts.back(), "Mission Accomplish. PASS.");
}

TEST_F(DownloadTest, ClearUserDataWhoseClearFailsGivesZeroWithoutPass) {
  job.m_nOperation = 1;
  ASSERT_TRUE(job.InitEng());
  SetNvNames(job, {"NV"});
  // Without any file matching the NV list, the clear fails and no pass follows.
  module->AddFile("Z:\\user\\photo.jpg");
  EXPECT_EQ(RunDownload(), 0);
  EXPECT_THAT(Texts(), Contains("No NV Files Match This List, Fail !"));
  EXPECT_THAT(Texts(), Not(Contains("Mission Accomplish. PASS.")));
}

TEST_F(DownloadTest, FactoryResetUsesTheChipThatTheBootReported) {
  job.m_nOperation = 5;
  // The job says 254 and the module reports 1; the engineering connect request carries 1 and the
  // table's first word 5.
  job.m_nChipCode = 254;
  module->Set("Module", "ChipCode", "1");
  EXPECT_EQ(RunDownload(), 1);
  EngConnectRequest request{};
  ASSERT_TRUE(vendor_sim::EngLastConnectRequest(kCom, &request));
  EXPECT_EQ(request.chipCode, 1);
  EXPECT_EQ(request.table[0], 5u);
  const std::vector<std::string> texts = Texts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], "Reset to Factory Default Finish!");
  EXPECT_EQ(texts.back(), "Mission Accomplish. PASS.");
}

TEST_F(DownloadTest, FactoryResetThatFailsGivesZeroWithoutPass) {
  job.m_nOperation = 5;
  // Result 9 from the factory reset ends the texts with the engineering error line.
  module->SetResult("EngFactoryReset", "9");
  EXPECT_EQ(RunDownload(), 0);
  EXPECT_EQ(Texts().back(), EngErrorLine("EngErr: %s(%d)", 9));
}

}  // namespace
