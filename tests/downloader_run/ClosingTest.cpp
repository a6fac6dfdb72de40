// Closing the window while ports run: the workers end first, and no port timer outlives the
// window.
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

}  // namespace
