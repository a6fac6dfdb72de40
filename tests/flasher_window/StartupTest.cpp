// The single-instance rule: a second start finds the first one's window and only says so, also
// when both start at the same moment.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Tornavel.h"
#include "WindowFixture.h"
#include "win32/display.h"

namespace {

class StartupTest : public WindowFixture {
 protected:
  // Both instances keep their titles in a folder of this test's own and look on the desktop
  // that the display check finds, as the program does.
  void SetUp() override {
    WindowFixture::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "titles.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    windowDir = pattern;
    ::setenv("WIN32_WINDOW_DIR", windowDir.c_str(), 1);
    char program[] = "test";
    char* argv[] = {program, nullptr};
    ASSERT_TRUE(win32::RequireDisplay("test", 1, argv));
  }
  void TearDown() override {
    if (first > 0) {
      kill(first, SIGTERM);
      waitpid(first, nullptr, 0);
    }
    WindowFixture::TearDown();
    ::unsetenv("WIN32_WINDOW_DIR");
    std::filesystem::remove_all(windowDir);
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
  std::filesystem::path windowDir;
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

// One start of the real program in a working folder of its own, on the offscreen platform,
// without serial ports, with its message boxes answered on standard error.
class TornavelProcess {
 public:
  TornavelProcess(const std::filesystem::path& folder, const std::filesystem::path& windowDir) {
    std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen",
                                            "SERIALCOMM=", "WIN32_MESSAGE_BOXES=stderr",
                                            "WIN32_WINDOW_DIR=" + windowDir.string()};
    for (char** entry = environ; *entry; ++entry) {
      const std::string variable = *entry;
      const std::string name = variable.substr(0, variable.find('=') + 1);
      if (std::none_of(environment.begin(), environment.end(),
                       [&](const std::string& own) { return own.starts_with(name); }))
        environment.push_back(variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = TORNAVEL_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    errorPath_ = (folder / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TornavelProcess() {
    if (Running()) kill(pid_, SIGTERM);
    if (pid_ > 0 && status_ < 0) waitpid(pid_, nullptr, 0);
  }
  bool Running() {
    int status = 0;
    if (pid_ > 0 && status_ < 0 && waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return pid_ > 0 && status_ < 0;
  }
  bool ExitedWith(int code) const {
    return status_ >= 0 && WIFEXITED(status_) && WEXITSTATUS(status_) == code;
  }
  std::string ErrorText() const {
    std::ifstream file(errorPath_);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;  // set once it has ended
  std::string errorPath_;
};

// Two copies started at the same moment: one opens its window, the other finds it and ends.
TEST(SimultaneousStartTest, OnlyOneOfTwoCopiesOpensItsWindow) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tornavel-twice-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path scratch = pattern;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::filesystem::path roundFolder = scratch / std::to_string(round);
    std::filesystem::create_directories(roundFolder / "a");
    std::filesystem::create_directories(roundFolder / "b");
    TornavelProcess a(roundFolder / "a", roundFolder / "windows");
    TornavelProcess b(roundFolder / "b", roundFolder / "windows");
    // The second copy ends within moments; two windows would leave both running.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (a.Running() && b.Running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(a.Running(), b.Running()) << "a:\n" << a.ErrorText() << "b:\n" << b.ErrorText();
    TornavelProcess& second = a.Running() ? b : a;
    EXPECT_TRUE(second.ExitedWith(0));
    EXPECT_NE(second.ErrorText().find(" ZDUxxx Tornavel: Программа уже запущена\n"),
              std::string::npos)
        << second.ErrorText();
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

}  // namespace
