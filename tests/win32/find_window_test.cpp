#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Xvfb.h"
#include "win32/display.h"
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
  // withWindow runs in the process once its window exists.
  WindowOfAnotherProcess(
      const std::string& title, const std::function<void()>& environment,
      const std::function<void()>& withWindow = [] {}) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(finish_) != 0 || ::pipe(errors_) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      ::close(finish_[1]);
      ::dup2(errors_[1], STDERR_FILENO);
      environment();
      win32::CreateWindowHandle(title, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; });
      withWindow();
      char byte = 1;
      (void)!::write(ready[1], &byte, 1);
      (void)!::read(finish_[0], &byte, 1);
      ::_exit(0);
    }
    ::close(errors_[1]);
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
    char buffer[256];
    for (ssize_t n; (n = ::read(errors_[0], buffer, sizeof buffer)) > 0;)
      errors_text_.append(buffer, static_cast<std::size_t>(n));
    ::close(errors_[0]);
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
  }
  // What the process wrote to standard error, once it has ended.
  const std::string& Errors() const { return errors_text_; }

 private:
  pid_t child_ = -1;
  int finish_[2] = {-1, -1};
  int errors_[2] = {-1, -1};
  bool ready_ = false;
  std::string errors_text_;
};

std::set<std::filesystem::path> LockFilesIn(const std::string& folder) {
  std::set<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == ".lock") files.insert(entry.path());
  return files;
}

std::string HomeFolderOfTheAccount() {
  const passwd* account = ::getpwuid(::getuid());
  return account && account->pw_dir ? account->pw_dir : "";
}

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

// A runtime folder that is not the user's own (one named by a terminal or by sudo -E, or one
// that is gone) is passed over, so that such starts of one user still meet in the home folder.
TEST_F(FindWindow, FindsTheWindowOfTheSameUserWhateverTheEnvironment) {
  ::unsetenv("WIN32_WINDOW_DIR");
  const std::string home = HomeFolderOfTheAccount() + "/.win32-windows";
  const std::set<std::filesystem::path> before = LockFilesIn(home);
  const std::string title = " ZDUxxx Environment " + std::to_string(::getpid());
  WindowOfAnotherProcess other(title, [] { ::setenv("XDG_RUNTIME_DIR", "/tmp/desktop", 1); });
  ASSERT_TRUE(other.Ready());
  ::setenv("XDG_RUNTIME_DIR", "/tmp/terminal", 1);
  EXPECT_NE(FindWindowA(nullptr, title.c_str()), nullptr);
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_NE(FindWindowA(nullptr, title.c_str()), nullptr);
  other.End();
  for (const auto& file : LockFilesIn(home))
    if (!before.contains(file)) std::filesystem::remove(file);
}

// The window system's id of a window travels with its title, so that another process can keep
// a box over it; what an ended holder published goes with it.
TEST_F(FindWindow, TheIdPublishedWithATitleIsTheHoldersWhileItHoldsIt) {
  const std::string title = " ZDUxxx Published";
  {
    WindowOfAnotherProcess holder(title, [] {});
    ASSERT_TRUE(holder.Ready());
    HWND found = FindWindowA(nullptr, title.c_str());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(win32::NativeWindowOfAnotherProcess(found), 0u);  // nothing published yet
  }
  const auto publishing = [&](std::uint64_t id) {
    return [title, id] {
      HWND own = FindWindowA(nullptr, title.c_str());
      win32::PublishNativeWindow(own, id);
      SetWindowTextA(own, (title + " renamed").c_str());  // the id goes with the window
      SetWindowTextA(own, title.c_str());
    };
  };
  for (const std::uint64_t id : {std::uint64_t{0x200006}, std::uint64_t{0x1234567890}}) {
    WindowOfAnotherProcess holder(
        title, [] {}, publishing(id));
    ASSERT_TRUE(holder.Ready());
    HWND found = FindWindowA(nullptr, title.c_str());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(win32::NativeWindowOfAnotherProcess(found), id);
  }
  WindowOfAnotherProcess silentHolder(title, [] {});
  ASSERT_TRUE(silentHolder.Ready());
  EXPECT_EQ(win32::NativeWindowOfAnotherProcess(FindWindowA(nullptr, title.c_str())), 0u);
  silentHolder.End();
  // A window of this process is no other process's.
  HWND own =
      win32::CreateWindowHandle(title, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; });
  win32::PublishNativeWindow(own, 77);
  EXPECT_EQ(win32::NativeWindowOfAnotherProcess(own), 0u);
  win32::DestroyWindowHandle(own);
}

// A window's title is one desktop's: the display that the check found, however it is named.
struct DesktopCase {
  const char* name;
  std::vector<std::string> holder;  // the options of the process with the window
  std::vector<std::string> looker;  // the options of the one that looks for it
  bool found;
  bool holderOfAnotherUser = false;  // the holder keeps its titles where this user does not
};

void PrintTo(const DesktopCase& row, std::ostream* out) {
  *out << row.name;
}

// "{a}" and "{b}" are the test's two X servers.
class Desktop : public FindWindow, public ::testing::WithParamInterface<DesktopCase> {
 protected:
  static void SetUpTestSuite() {
    a = StartXvfb();
    b = StartXvfb();
  }
  static void TearDownTestSuite() {
    StopXvfb(a);
    StopXvfb(b);
  }
  // Runs the display check as the program would with these options.
  static bool CheckDisplay(std::vector<std::string> options) {
    for (std::string& option : options) {
      for (const auto& [name, server] : {std::pair{"{a}", &a}, std::pair{"{b}", &b}}) {
        if (const auto at = option.find(name); at != std::string::npos)
          option.replace(at, 3, server->display);
      }
    }
    options.insert(options.begin(), "test");
    std::vector<char*> argv;
    for (std::string& option : options) argv.push_back(option.data());
    argv.push_back(nullptr);
    return win32::RequireDisplay("test", static_cast<int>(options.size()), argv.data());
  }
  static XServer a;
  static XServer b;
};

XServer Desktop::a;
XServer Desktop::b;

TEST_P(Desktop, KeysTheTitle) {
  ASSERT_NE(a.pid, 0) << "cannot start Xvfb (scripts/install-deps.sh installs it)";
  ASSERT_NE(b.pid, 0);
  const DesktopCase& row = GetParam();
  const std::string title = std::string(" ZDUxxx Desktop ") + row.name;
  std::string holderFolder = (std::filesystem::temp_directory_path() / "win32user.XXXXXX").string();
  if (row.holderOfAnotherUser) {
    ASSERT_NE(::mkdtemp(holderFolder.data()), nullptr);
  }
  WindowOfAnotherProcess other(title, [&] {
    if (row.holderOfAnotherUser) ::setenv("WIN32_WINDOW_DIR", holderFolder.c_str(), 1);
    if (!CheckDisplay(row.holder)) ::_exit(1);
  });
  ASSERT_TRUE(other.Ready()) << other.Errors();
  ASSERT_TRUE(CheckDisplay(row.looker));
  EXPECT_EQ(FindWindowA(nullptr, title.c_str()) != nullptr, row.found);
  // A start looks and takes in one step.
  EXPECT_EQ(win32::ClaimWindowTitle(title) != nullptr, row.found);
  other.End();
  if (row.holderOfAnotherUser) std::filesystem::remove_all(holderFolder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Desktop,
    ::testing::Values(
        DesktopCase{"SameDisplay",
                    {"-platform", "xcb", "-display", "{a}"},
                    {"-platform", "xcb", "-display", "{a}"},
                    true},
        DesktopCase{"DefaultScreenNamed",
                    {"-platform", "xcb", "-display", "{a}"},
                    {"-platform", "xcb", "-display", "{a}.0"},
                    true},
        DesktopCase{"LocalServerNamed",
                    {"-platform", "xcb", "-display", "{a}"},
                    {"-platform", "xcb", "-display", "unix{a}"},
                    true},
        DesktopCase{"OtherDisplay",
                    {"-platform", "xcb", "-display", "{a}"},
                    {"-platform", "xcb", "-display", "{b}"},
                    false},
        DesktopCase{"AnotherUserOnTheSameDisplay",
                    {"-platform", "xcb", "-display", "{a}"},
                    {"-platform", "xcb", "-display", "{a}"},
                    true,
                    true},
        DesktopCase{"AnotherUserOnAnotherDisplay",
                    {"-platform", "xcb", "-display", "{a}"},
                    {"-platform", "xcb", "-display", "{b}"},
                    false,
                    true},
        DesktopCase{"SamePlatform", {"-platform", "offscreen"}, {"-platform", "offscreen"}, true},
        DesktopCase{"OtherPlatform", {"-platform", "offscreen"}, {"-platform", "minimal"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the titles lie without WIN32_WINDOW_DIR: the runtime folder where it is the user's
// own and closed to others, else the account's home folder. A folder of the user's own is
// closed to others first; one that another user made (as anyone could in a shared folder)
// is not used, and the process says so.
enum class Made { kOwn, kByAnotherUser };

struct FolderCase {
  const char* name;
  bool runtimeFolderSet;
  mode_t runtimeFolderMode;
  std::optional<Made> titlesFolder;  // made before the start, with titlesFolderMode
  mode_t titlesFolderMode;
  bool inTheRuntimeFolder;  // else in the home folder
  bool found;
};

class TitleFolder : public ::testing::TestWithParam<FolderCase> {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "runtime.XXXXXX").string();
    runtime_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override {
    ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(runtime_);
  }
  std::string runtime_;
};

TEST_P(TitleFolder, LiesWhereNoOtherUserCanMakeIt) {
  const FolderCase& row = GetParam();
  if (row.titlesFolder == Made::kByAnotherUser && ::geteuid() != 0)
    GTEST_SKIP() << "giving a folder to another user needs root";
  const std::string titles = runtime_ + "/win32-windows";
  ASSERT_EQ(::chmod(runtime_.c_str(), row.runtimeFolderMode), 0);
  if (row.titlesFolder) {
    ASSERT_EQ(::mkdir(titles.c_str(), 0700), 0);
    if (row.titlesFolder == Made::kByAnotherUser) {
      ASSERT_EQ(::chown(titles.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(titles.c_str(), row.titlesFolderMode), 0);
  }
  const std::string home = HomeFolderOfTheAccount() + "/.win32-windows";
  if (!row.inTheRuntimeFolder && ::access(HomeFolderOfTheAccount().c_str(), W_OK) != 0)
    GTEST_SKIP() << "the home folder is not writable";
  ::unsetenv("WIN32_WINDOW_DIR");
  if (row.runtimeFolderSet)
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
  const std::string title = " ZDUxxx Folder " + std::to_string(::getpid()) + " " + row.name;

  const std::string folder = row.inTheRuntimeFolder ? titles : home;
  const std::set<std::filesystem::path> before = LockFilesIn(folder);

  WindowOfAnotherProcess other(title, [] {});
  ASSERT_TRUE(other.Ready());
  EXPECT_EQ(FindWindowA(nullptr, title.c_str()) != nullptr, row.found);
  std::set<std::filesystem::path> made;
  std::ranges::set_difference(LockFilesIn(folder), before, std::inserter(made, made.end()));
  other.End();
  for (const auto& file : made) {
    if (!row.inTheRuntimeFolder) std::filesystem::remove(file);  // the test user's own home
  }
  if (row.found) {
    struct stat status {};
    ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(status.st_uid, ::getuid());
    EXPECT_EQ(made.size(), 1u) << folder;
    EXPECT_EQ(other.Errors(), "");
  } else {
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(other.Errors(),
              "win32_windows_test: copies of this program cannot find each other (" + titles +
                  " belongs to another user)\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TitleFolder,
    ::testing::Values(FolderCase{"RuntimeFolder", true, 0700, std::nullopt, 0, true, true},
                      FolderCase{"OwnFolderOpenToAll", true, 0700, Made::kOwn, 0777, true, true},
                      FolderCase{"OwnFolderOpenToRead", true, 0700, Made::kOwn, 0755, true, true},
                      FolderCase{"MadeFirstByAnotherUserOpenToAll", true, 0700,
                                 Made::kByAnotherUser, 0777, true, false},
                      FolderCase{"MadeFirstByAnotherUserOpenToRead", true, 0700,
                                 Made::kByAnotherUser, 0755, true, false},
                      FolderCase{"RuntimeFolderOpenToOthers", true, 0755, std::nullopt, 0, false,
                                 true},
                      FolderCase{"NoRuntimeFolder", false, 0700, std::nullopt, 0, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
