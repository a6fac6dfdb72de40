// Closing the window while ports run: the workers end first, soon, with what their stages
// finished written, and no port timer outlives the window.
#include <chrono>
#include <string>

#include "RunFixture.h"

namespace {

class ClosingTest : public RunFixture {};

TEST_F(ClosingTest, NoPortTimerOutlivesTheWindow) {
  Start();
  ChooseOperation(kDownloadOnly);
  for (int com : {4, 5, 6}) SlowDownload(com, 30000);
  View()->OnComPort4();
  View()->OnComPort5();
  View()->OnComPort6();
  ASSERT_TRUE(PumpUntil([this] { return Downloading(4) && Downloading(5) && Downloading(6); }));
  EXPECT_EQ(win32::TimerCount(), 3);
  AfxWinTerm();  // the window closes
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  EXPECT_EQ(win32::TimerCount(), 0);
}

// Where the hidden ports are in their runs when the window closes.
enum class Moment { kDownloading, kClearing, kWaitingBeforePass };

struct CloseCase {
  const char* name;
  int operation;  // the form's operation code
  Moment moment;
  const char* portState;  // PortState<N> of every hidden port after the close
};

void PrintTo(const CloseCase& c, std::ostream* out) {
  *out << c.name;
}

// "All Start" on the demo's modules, paced in real time as at the bench.
class ClosingDuringAllStart : public RunFixture, public ::testing::WithParamInterface<CloseCase> {
 protected:
  static constexpr int kUserFiles = 40;  // the clear deletes them one by one

  void SetUp() override {
    clockSpeedup = 1;
    RunFixture::SetUp();
  }

  // The hidden ports that "All Start" starts: the form keeps COM12 and COM13 disabled.
  static std::vector<int> StartedHiddenPorts() {
    std::vector<int> ports;
    for (int port = kVisibleSlot + 1; port <= CPantrelView::kLastSlot; ++port)
      if (port != 12 && port != 13) ports.push_back(port);
    return ports;
  }

  bool Reached(Moment moment) const {
    const auto ports = StartedHiddenPorts();
    if (moment == Moment::kWaitingBeforePass) {
      // Each hidden port has asked for its backup's wait after the connect, and every port,
      // the visible one too, for its wait before PASS.
      const std::uint64_t asked = win32::SleptMilliseconds() - sleptAtStart;
      return asked >= 6000 * (ports.size() + 1) + 500 * ports.size();
    }
    for (const int port : ports) {
      const bool reached = moment == Moment::kDownloading
                               ? Downloading(port)
                               : Count(EngCallsOn(port), "EngDeleteFile") > 0;
      if (!reached) return false;
    }
    return true;
  }

  std::uint64_t sleptAtStart = 0;
};

TEST_P(ClosingDuringAllStart, EveryWorkerEndsWithinTwoSecondsOfTheClose) {
  const CloseCase& c = GetParam();
  for (int com = kVisibleSlot; com <= CPantrelView::kLastSlot; ++com)
    for (int file = 0; file < kUserFiles; ++file)
      Module(com).AddFile("Z:\\user\\file" + std::to_string(file) + ".dat", "data");
  Start();
  ChooseOperation(c.operation);
  ChooseFormatMode(0);
  sleptAtStart = win32::SleptMilliseconds();
  View()->OnAllStart();
  ASSERT_TRUE(PumpUntil([&] { return Reached(c.moment); }));

  const auto closed = std::chrono::steady_clock::now();
  EndApplication();  // returns once every worker has ended
  const auto ended = std::chrono::steady_clock::now() - closed;

  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  EXPECT_LT(ended, std::chrono::seconds(2));
  for (const int port : StartedHiddenPorts())
    EXPECT_EQ(RunSetting(("PortState" + std::to_string(port)).c_str()), c.portState) << port;
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ClosingDuringAllStart,
    ::testing::Values(
        // The backup is done and kept; the download stops.
        CloseCase{"DuringTheDownload", 2, Moment::kDownloading, "1"},
        // The clear stops between two deletes; its operation keeps no state.
        CloseCase{"DuringTheClear", 1, Moment::kClearing, "<missing>"},
        // The download has come back good: the stage ends without its wait and is kept.
        CloseCase{"DuringTheWaitBeforePass", 2, Moment::kWaitingBeforePass, "2"}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

}  // namespace
