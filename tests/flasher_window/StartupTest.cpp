// The single-instance rule: a second start finds the first one's window and only says so.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Tornavel.h"
#include "WindowFixture.h"

namespace {

class StartupTest : public WindowFixture {
 protected:
  void TearDown() override {
    if (first > 0) {
      kill(first, SIGTERM);
      waitpid(first, nullptr, 0);
    }
    WindowFixture::TearDown();
  }

  // Starts tornavel in the working folder and waits until its window can be found.
  bool StartFirstInstance() {
    first = fork();
    if (first == 0) {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      execl(TORNAVEL_PROGRAM, TORNAVEL_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 600; ++i) {  // a precondition, not a timing check
      if (FindWindowA(nullptr, " ZDUxxx Tornavel")) return true;
      if (waitpid(first, nullptr, WNOHANG) == first) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  pid_t first = -1;
};

TEST_F(StartupTest, SecondInstanceFindsTheFirstAndEnds) {
  ASSERT_TRUE(StartFirstInstance());
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Программа уже запущена");
  EXPECT_EQ(boxes[0].caption, " ZDUxxx Tornavel");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
  EXPECT_NE(boxes[0].owner, nullptr);
  EXPECT_EQ(Form1, nullptr);                       // no window of its own
  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0);  // the first instance runs on
}

}  // namespace
