// The job's fixed waits, read from the shared clock's total of the waits asked for: a wait
// that is missing, changed or added fails here however fast the clock runs.
#include <win32/clock.h>

#include <fstream>

#include "JobTestSupport.h"
#include "VendorGlobals.h"

namespace {

// The states Prepare builds on the module and in the work folder before a run.
enum class Module { kAsMade, kThreeFilesOneKept, kCalItems, kCalItemsBackedUp };
enum class Step { kDownload, kClear, kBackup, kRestore };

struct WaitCase {
  const char* name;
  int operation;  // the job's operation code
  Module module;
  Step step;
  // The total of the waits the run asks the clock for, in milliseconds.
  std::uint64_t waits;  // milliseconds asked for
};

// Lets gtest print a case by its name alone.
void PrintTo(const WaitCase& c, std::ostream* out) {
  *out << c.name;
}

class JobWaits : public JobTest, public ::testing::WithParamInterface<WaitCase> {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    LoadDownloadSetup();
    ASSERT_TRUE(job.InitEng());
  }

  // kThreeFilesOneKept keeps only the NV file, so two deletes follow; kCalItemsBackedUp adds to
  // kCalItems a backed-up ITEM1 file in CalData/Port3.
  void Prepare(Module state) {
    if (state == Module::kThreeFilesOneKept) {
      module->AddFile("Z:\\NV\\NV01");
      module->AddFile("Z:\\user\\photo.jpg");
      module->AddFile("Z:\\user\\notes.txt");
      SetNvNames(job, {"NV"});
    }
    if (state == Module::kCalItems || state == Module::kCalItemsBackedUp) {
      module->SetCalItem("ITEM1", "one");
      std::ofstream(workDir / "BR.ini") << "[CalData]\r\nItems=ITEM1\r\n";
    }
    if (state == Module::kCalItemsBackedUp) {
      std::filesystem::create_directories(workDir / "CalData" / "Port3");
      std::ofstream(workDir / "CalData" / "Port3" / "ITEM1") << "one";
    }
  }

  // A download counts as passed only when it returns 1.
  bool Run(Step step) {
    switch (step) {
      case Step::kDownload:
        return job.Download() == 1;
      case Step::kClear:
        return job.ClearFlash();
      case Step::kBackup:
        return job.BackupCalData();
      case Step::kRestore:
        return job.RestoreCalData();
    }
    return false;
  }
};

TEST_P(JobWaits, AsksForItsFixedWaitsOnly) {
  const WaitCase& c = GetParam();
  job.m_nOperation = c.operation;
  Prepare(c.module);
  // Only the difference is compared, because the clock's total carries over from earlier tests.
  const std::uint64_t before = win32::SleptMilliseconds();
  bool passed = false;
  RunOnWorker([&] { passed = Run(c.step); });
  EXPECT_EQ(win32::SleptMilliseconds() - before, c.waits);
  EXPECT_TRUE(passed);
}

// A download followed by a clear with two deletes sums to 600 + 2 * 120 + 6000 = 6840 ms; the
// clear alone sums to 240.
const WaitCase kWaitCases[] = {
    {"DownloadOnly", 7, Module::kAsMade, Step::kDownload, 6000},
    {"DownloadBeforeARestore", 2, Module::kAsMade, Step::kDownload, 6000},
    {"DownloadThenClearWithTwoDeletes", 1, Module::kThreeFilesOneKept, Step::kDownload,
     600 + 2 * 120 + 6000},
    {"DownloadThenFactoryReset", 5, Module::kAsMade, Step::kDownload, 600 + 500 + 6000},
    {"ClearWithTwoDeletes", 3, Module::kThreeFilesOneKept, Step::kClear, 2 * 120},
    {"Backup", 2, Module::kCalItems, Step::kBackup, 500},
    {"Restore", 2, Module::kCalItemsBackedUp, Step::kRestore, 500},
};

INSTANTIATE_TEST_SUITE_P(Runs, JobWaits, ::testing::ValuesIn(kWaitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A download that fails or is stopped ends without the waits of a good one.
TEST_F(JobWaits, AFailedOrStoppedDownloadWaitsForNothing) {
  // Whether the library answers 5 or the run is stopped at 30%, the download returns 0 and asks
  // for no wait at all.
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped" : "failed");
    job.m_nOperation = 1;
    module->SetResult("BromDownloadJob", stopped ? "0" : "5");
    recorder.OnText([stopped](const std::string& text) {
      if (stopped && text == "Download Percent: 30%") g_stopRequests.RequestStop();
    });
    const std::uint64_t before = win32::SleptMilliseconds();
    int32_t result = 99;
    RunOnWorker([&] { result = job.Download(); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(win32::SleptMilliseconds() - before, 0u);
  }
}

}  // namespace
