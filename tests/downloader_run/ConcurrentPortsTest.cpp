// Hidden ports running at once, each with its own job, timer, seconds, result and state; the
// states of all of them reach RunConfig.ini. Run under ThreadSanitizer as well.
#include "RunFixture.h"

namespace {

class ConcurrentPortsTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    Start();
    ChooseOperation(kBackupAndRestore);
    ChooseFormatMode(0);
  }

  // Port by port, the stage that fails decides where its state ends: 0 after a full run,
  // 1 when the download fails, 2 when the restore fails.
  static int ExpectedState(int port) { return port % 3; }
  void InjectFailure(int port) const {
    if (ExpectedState(port) == 1) Module(port).SetResult("BromDownloadJob", "1016");
    if (ExpectedState(port) == 2) Module(port).SetResult("EngRestoreCalData", "1016");
  }

  void StartPorts(const std::vector<int>& ports) {
    for (const int port : ports) {
      // The form never enables COM12 and COM13; here every hidden port takes part.
      View()->m_btnStart[Index(port)].EnableWindow(TRUE);
      (View()->*CPantrelView::SlotRow(port).startHandler)();
    }
  }

  void ExpectEnds(const std::vector<int>& ports) const {
    for (const int port : ports) {
      SCOPED_TRACE(port);
      const int state = ExpectedState(port);
      EXPECT_EQ(View()->m_nPortState[port], state);
      EXPECT_EQ(RunSetting(("PortState" + std::to_string(port)).c_str()), std::to_string(state));
      EXPECT_EQ(Result(port), state == 0 ? "PASS" : "FAIL");
      EXPECT_EQ(View()->m_bTimerOn[port], 0);
      EXPECT_EQ(Count(BromCallsOn(port), "BromDownloadJob"), 1);
      EXPECT_TRUE(StartEnabled(port));
      EXPECT_TRUE(ClearEnabled(port));
    }
  }
};

// Runs of a few seconds in real time, on a slower clock so that the simulated modules' paced
// waits stay few.
class TimedPortsTest : public ConcurrentPortsTest {
 protected:
  void SetUp() override {
    clockSpeedup = 20;
    ConcurrentPortsTest::SetUp();
  }
};

TEST_F(TimedPortsTest, TwoPortsCountTheirOwnSeconds) {
  const std::vector<int> ports = {5, 6};  // both download slowly; 6 passes, 5's restore fails
  for (const int port : ports) {
    InjectFailure(port);
    SlowDownload(port, 2500);
  }
  StartPorts(ports);
  ASSERT_TRUE(PumpUntil([this] { return Downloading(5) && Downloading(6); }));
  EXPECT_EQ(View()->m_bTimerOn[5], 1);
  EXPECT_EQ(View()->m_bTimerOn[6], 1);
  EXPECT_EQ(View()->m_bTimerOn[7], 0);
  // Both timers tick while both run.
  ASSERT_TRUE(
      PumpUntil([this] { return View()->m_nSeconds[5] >= 2 && View()->m_nSeconds[6] >= 2; }));
  WaitForWorkers();
  ExpectEnds(ports);
  for (const int port : ports) {
    CString seconds;
    View()->m_stSeconds[Index(port)].GetWindowText(seconds);
    EXPECT_NE(std::string(seconds), "") << port;
  }
  CString untouched;
  View()->m_stSeconds[Index(7)].GetWindowText(untouched);
  EXPECT_EQ(std::string(untouched), "");
}

TEST_F(ConcurrentPortsTest, SeventeenPortsAtOnce) {
  std::vector<int> ports;
  for (int port = 4; port <= CPantrelView::kLastSlot; ++port) {
    ports.push_back(port);
    InjectFailure(port);
  }
  StartPorts(ports);
  WaitForWorkers();
  ExpectEnds(ports);
}

}  // namespace
