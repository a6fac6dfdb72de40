#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "win32/windows_messages.h"

namespace {

class FindWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "win32win.XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    ::setenv("WIN32_WINDOW_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("WIN32_WINDOW_DIR");
    std::filesystem::remove_all(folder_);
  }
  std::string folder_;
};

// Another process with a window of this title, set up in its own environment, while it runs.
class WindowOfAnotherProcess {
 public:
  WindowOfAnotherProcess(const std::string& title, const std::function<void()>& environment) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(finish_) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      ::close(finish_[1]);
      environment();
      win32::CreateWindowHandle(title, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; });
      char byte = 1;
      (void)!::write(ready[1], &byte, 1);
      (void)!::read(finish_[0], &byte, 1);
      ::_exit(0);
    }
    char byte = 0;
    ready_ = child_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~WindowOfAnotherProcess() { End(); }
  bool Ready() const { return ready_; }
  void End() {
    if (child_ <= 0) return;
    ::close(finish_[1]);
    ::close(finish_[0]);
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
  }

 private:
  pid_t child_ = -1;
  int finish_[2] = {-1, -1};
  bool ready_ = false;
};

TEST_F(FindWindow, FindsAWindowOfThisProcessByExactTitle) {
  HWND window = win32::CreateWindowHandle(" ZDUxxx Test",
                                          [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; });
  EXPECT_EQ(FindWindowA(nullptr, " ZDUxxx Test"), window);
  EXPECT_EQ(FindWindowA(nullptr, "ZDUxxx Test"), nullptr);
  SetWindowTextA(window, "Other");
  EXPECT_EQ(FindWindowA(nullptr, " ZDUxxx Test"), nullptr);
  EXPECT_EQ(FindWindowA(nullptr, "Other"), window);
  win32::DestroyWindowHandle(window);
  EXPECT_EQ(FindWindowA(nullptr, "Other"), nullptr);
}

TEST_F(FindWindow, FindsTheWindowOfAnotherProcessWhileItExists) {
  WindowOfAnotherProcess other(" ZDUxxx Tornavel", [] {});
  ASSERT_TRUE(other.Ready());
  HWND found = FindWindowA(nullptr, " ZDUxxx Tornavel");
  EXPECT_NE(found, nullptr);
  EXPECT_TRUE(IsWindow(found));
  other.End();
  EXPECT_EQ(FindWindowA(nullptr, " ZDUxxx Tornavel"), nullptr);
}

// A desktop session and a terminal (or sudo -E) of one user see each other's windows.
TEST_F(FindWindow, FindsTheWindowOfTheSameUserWhateverTheEnvironment) {
  ::unsetenv("WIN32_WINDOW_DIR");
  const std::string title = " ZDUxxx Environment " + std::to_string(::getpid());
  WindowOfAnotherProcess other(title, [] { ::setenv("XDG_RUNTIME_DIR", "/tmp/desktop", 1); });
  ASSERT_TRUE(other.Ready());
  ::setenv("XDG_RUNTIME_DIR", "/tmp/terminal", 1);
  EXPECT_NE(FindWindowA(nullptr, title.c_str()), nullptr);
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_NE(FindWindowA(nullptr, title.c_str()), nullptr);
}

TEST_F(FindWindow, AFolderOpenToOtherUsersIsNotUsed) {
  ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
  WindowOfAnotherProcess other(" ZDUxxx Tornavel", [] {});
  ASSERT_TRUE(other.Ready());
  EXPECT_EQ(FindWindowA(nullptr, " ZDUxxx Tornavel"), nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

}  // namespace
