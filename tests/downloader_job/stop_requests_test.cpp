// "S&top" reaches every run in progress and holds for the rest of each, whatever other jobs
// start meanwhile; a run begun after it starts clear. And the port field's 8-bit limit.
#include <gmock/gmock.h>

#include "JobTestSupport.h"
#include "VendorGlobals.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class StopRequestsTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    LoadDownloadSetup();
  }

  // The download of job on a worker, as a worker begins its run at stopGeneration.
  static int32_t RunDownload(CDownloadJob& target, uint32_t stopGeneration) {
    int32_t result = 99;
    RunOnWorker([&] {
      target.BeginRun(stopGeneration);
      result = target.Download();
    });
    return result;
  }

  static bool Called(const std::vector<vendor_sim::CallRecord>& calls, const std::string& name) {
    for (const vendor_sim::CallRecord& call : calls)
      if (call.call == name) return true;
    return false;
  }
};

TEST_F(StopRequestsTest, AClearStartedOnAnotherPortAfterTheStopDoesNotUndoIt) {
  auto clearModule = MakeModule(8);
  clearModule->AddFile("Z:\\NV\\NV01");
  clearModule->AddFile("Z:\\user\\photo.jpg");
  CDownloadJob clearJob;
  PrepareJob(clearJob, 8, 8);
  SetNvNames(clearJob, {"NV"});
  ASSERT_TRUE(clearJob.InitEng());
  bool cleared = false;
  // While the stopped download waits for its text to be shown, another port starts its clear
  // (begun after the stop) and runs it through.
  recorder.OnText([&](const std::string& shown) {
    if (shown != "Download Percent: 50%" || cleared) return;
    g_stopRequests.RequestStop();
    clearJob.BeginRun(g_stopRequests.Generation());
    cleared = clearJob.ClearFlash();
  });
  EXPECT_EQ(RunDownload(job, g_stopRequests.Generation()), 0);
  EXPECT_TRUE(cleared) << "the clear began after the stop and is not stopped by it";
  const std::vector<std::string> texts = Texts();
  EXPECT_EQ(texts.back(), "Download Percent: 50%");
  EXPECT_TRUE(job.IsStopRequested());
  EXPECT_FALSE(clearJob.IsStopRequested());
}

TEST_F(StopRequestsTest, AStopBeforeTheRunsJobExistsStillStopsThatRun) {
  const uint32_t started = g_stopRequests.Generation();
  g_stopRequests.RequestStop();
  CDownloadJob lateJob;
  PrepareJob(lateJob, kCom, 4);
  EXPECT_EQ(RunDownload(lateJob, started), 0);
  EXPECT_THAT(recorder.Texts(4), IsEmpty());
  // The same job's next run, begun after the stop, goes through.
  EXPECT_EQ(RunDownload(lateJob, g_stopRequests.Generation()), 1);
  EXPECT_EQ(recorder.Texts(4).back(), "Mission Accomplish. PASS.");
}

TEST_F(StopRequestsTest, AStoppedClearUserDataRunNeverReachesTheClear) {
  job.m_nOperation = 1;
  ASSERT_TRUE(job.InitEng());
  SetNvNames(job, {"NV"});
  module->AddFile("Z:\\NV\\NV01");
  module->AddFile("Z:\\user\\photo.jpg");
  vendor_sim::EngResetSim();
  recorder.OnText([](const std::string& shown) {
    if (shown == "Download Percent: 100%") g_stopRequests.RequestStop();
  });
  EXPECT_EQ(RunDownload(job, g_stopRequests.Generation()), 0);
  EXPECT_EQ(job.m_nLastDownloadResult, 0) << "the library itself finished well";
  EXPECT_EQ(Texts().back(), "Download Percent: 100%");
  EXPECT_FALSE(Called(vendor_sim::EngCalls(), "EngConnect"));
  EXPECT_TRUE(module->HasFile("Z:\\user\\photo.jpg"));
}

TEST_F(StopRequestsTest, AFactoryResetHoldsItsWordUnlessStopped) {
  job.m_nOperation = 5;
  EXPECT_EQ(RunDownload(job, g_stopRequests.Generation()), 1);
  EXPECT_EQ(g_stopWord.Get(), CStopWord::kFactoryReset);
  g_stopRequests.RequestStop();
  EXPECT_EQ(g_stopWord.Get(), CStopWord::kStopRequest);
}

TEST_F(StopRequestsTest, AComNumberThePortFieldCannotHoldIsRefused) {
  struct Case {
    int32_t com;
    bool refused;
  };
  for (const Case c : {Case{256, true}, Case{-1, true}, Case{263, true}, Case{255, false}}) {
    SCOPED_TRACE(c.com);
    recorder.Clear();
    vendor_sim::BromResetSim();
    job.m_nComNumber = c.com;
    EXPECT_EQ(RunDownload(job, g_stopRequests.Generation()), 0);
    if (c.refused) {
      EXPECT_THAT(Texts(), ElementsAre("COM Port Number Error ."));
      EXPECT_FALSE(Called(vendor_sim::BromCalls(), "BromDownloadJob"));
    } else {
      EXPECT_THAT(Texts(), ElementsAre(BromErrorLine(BROM_ERROR_NO_MODULE)));
    }
  }
}

}  // namespace
