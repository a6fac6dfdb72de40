#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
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
  int ready[2];
  int finish[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(finish), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    win32::CreateWindowHandle(" ZDUxxx Tornavel",
                              [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; });
    char byte = 1;
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(finish[0], &byte, 1);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  HWND found = FindWindowA(nullptr, " ZDUxxx Tornavel");
  EXPECT_NE(found, nullptr);
  EXPECT_TRUE(IsWindow(found));
  (void)!::write(finish[1], &byte, 1);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(FindWindowA(nullptr, " ZDUxxx Tornavel"), nullptr);
  for (int fd : {ready[0], ready[1], finish[0], finish[1]}) ::close(fd);
}

}  // namespace
