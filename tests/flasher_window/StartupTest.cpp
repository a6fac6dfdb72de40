// The single-instance rule: a second start finds the first one's window and only says so.
#include <signal.h>
#include <spawn.h>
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

struct NoDisplayCase {
  const char* name;
  const char* display;  // nullptr: DISPLAY is not set
  const char* message;
};

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

// Runs tornavel without any display in reach; returns its exit status and what it wrote to
// standard error.
std::pair<int, std::string> RunWithoutDisplay(const char* display) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable = *entry;
    if (variable.rfind("DISPLAY=", 0) == 0 || variable.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        variable.rfind("QT_QPA_PLATFORM=", 0) == 0) {
      continue;
    }
    environment.push_back(variable);
  }
  if (display) environment.push_back(std::string("DISPLAY=") + display);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  char program[] = TORNAVEL_PROGRAM;
  char* argv[] = {program, nullptr};

  int error[2];
  if (::pipe(error) != 0) return {-1, ""};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, error[0]);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, program, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(error[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; spawned == 0 && (n = ::read(error[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(error[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(child, &status, 0) != child) return {-1, text};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text};
}

TEST_P(NoDisplayTest, SaysSoInOneLineAndEndsWithExitCode1) {
  const auto [code, text] = RunWithoutDisplay(GetParam().display);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(text, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplayTest,
    ::testing::Values(
        NoDisplayCase{"Unset", nullptr, "tornavel: no display available (DISPLAY is not set)\n"},
        NoDisplayCase{"Unreachable", ":987", "tornavel: no display available (DISPLAY=:987)\n"}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

}  // namespace
