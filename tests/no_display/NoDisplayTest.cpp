// Both programs where no display can serve them, as on a console, over ssh without X
// forwarding, with a Wayland name left over from another session or a screen number that the
// X server lacks: one line on standard error and exit code 1, where Qt alone would abort. A
// display that takes the connection and never answers ends the program the same way, within
// moments. Qt's own options on the command line pick the display before the environment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "Xvfb.h"
#include "win32/display.h"
#include "win32/windows_messages.h"

namespace {

constexpr const char* kDisplayVariables[] = {"DISPLAY",
                                             "WAYLAND_DISPLAY",
                                             "WAYLAND_SOCKET",
                                             "QT_QPA_PLATFORM",
                                             "XDG_RUNTIME_DIR",
                                             "XDG_SESSION_TYPE",
                                             "QT_QPA_PLATFORM_PLUGIN_PATH"};

// Far beyond the programs' own limit for a display's answer; a program still running then
// has hung.
constexpr std::chrono::seconds kHung{60};

struct Outcome {
  bool exited = false;  // false: ended by a signal, or did not start
  int code = -1;        // exit code, or the signal
  bool hung = false;    // still running after kHung, and killed
  std::string error;    // what it wrote to standard error
};

// Runs the program with the test's environment less every variable that picks or names a
// display, plus the given ones. A program that writes `until` to standard error has shown
// that it started and is ended there.
Outcome RunProgram(const char* program, const std::vector<std::string>& displayVariables,
                   const std::vector<std::string>& arguments = {},
                   const std::optional<std::string>& until = std::nullopt) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable = *entry;
    bool picksDisplay = false;
    for (const char* name : kDisplayVariables)
      picksDisplay |= variable.starts_with(std::string(name) + "=");
    if (!picksDisplay) environment.push_back(variable);
  }
  environment.insert(environment.end(), displayVariables.begin(), displayVariables.end());
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string path = program;
  std::vector<std::string> argumentTexts = arguments;
  std::vector<char*> argv{path.data()};
  for (std::string& argument : argumentTexts) argv.push_back(argument.data());
  argv.push_back(nullptr);

  Outcome outcome;
  int error[2];
  if (::pipe(error) != 0) return outcome;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, error[0]);
  pid_t child = -1;
  const int spawned =
      ::posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(error[1]);
  const auto deadline = std::chrono::steady_clock::now() + kHung;
  while (spawned == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{error[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) == 0) {
      outcome.hung = true;
      ::kill(child, SIGKILL);
      break;
    }
    char buffer[256];
    const ssize_t n = ::read(error[0], buffer, sizeof buffer);
    if (n <= 0) break;
    outcome.error.append(buffer, static_cast<std::size_t>(n));
    if (until && outcome.error.find(*until) != std::string::npos) {
      ::kill(child, SIGTERM);
      break;
    }
  }
  ::close(error[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(child, &status, 0) != child) return outcome;
  outcome.exited = WIFEXITED(status);
  outcome.code = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return outcome;
}

bool IsOneLine(const std::string& text) {
  return !text.empty() && text.find('\n') == text.size() - 1;
}

struct ProgramCase {
  const char* name;
  const char* path;
};

void PrintTo(const ProgramCase& program, std::ostream* out) {
  *out << program.name;
}

const ProgramCase kTornavel{"tornavel", TORNAVEL_PROGRAM};
const ProgramCase kMirandol{"mirandol", MIRANDOL_PROGRAM};

enum class Display { kUnset, kUnreachable, kScreenMissing };
enum class Wayland { kUnset, kNoCompositor };
enum class Platform { kUnset, kXcb };

using NoDisplayCase = std::tuple<ProgramCase, Display, Wayland, Platform>;

// One X server for the whole table: it has screen 0 only, so screen 7 of it is missing.
class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {
 protected:
  static void SetUpTestSuite() {
    server = StartXvfb();
    runtimeFolder =
        std::filesystem::temp_directory_path() / ("no-display-" + std::to_string(::getpid()));
    std::filesystem::create_directories(runtimeFolder);  // no compositor's socket in it
  }
  static void TearDownTestSuite() {
    StopXvfb(server);
    std::error_code ignored;
    std::filesystem::remove_all(runtimeFolder, ignored);
  }

  static XServer server;
  static std::filesystem::path runtimeFolder;
};

XServer NoDisplayTest::server;
std::filesystem::path NoDisplayTest::runtimeFolder;

TEST_P(NoDisplayTest, SaysSoInOneLineAndEndsWithExitCode1) {
  const auto [program, display, wayland, platform] = GetParam();
  ASSERT_NE(server.pid, 0) << "cannot start Xvfb (scripts/install-deps.sh installs it)";
  std::vector<std::string> variables;
  std::string displayReason = "DISPLAY is not set";
  if (display == Display::kUnreachable) {
    variables.push_back("DISPLAY=:987");
    displayReason = "DISPLAY=:987";
  } else if (display == Display::kScreenMissing) {
    variables.push_back("DISPLAY=" + server.display + ".7");
    displayReason = "DISPLAY=" + server.display + ".7 has no screen 7";
  }
  if (wayland == Wayland::kNoCompositor) {
    variables.push_back("WAYLAND_DISPLAY=wayland-no-compositor");
    variables.push_back("XDG_RUNTIME_DIR=" + runtimeFolder.string());
  }
  if (platform == Platform::kXcb) variables.push_back("QT_QPA_PLATFORM=xcb");

  const Outcome outcome = RunProgram(program.path, variables);
  ASSERT_TRUE(outcome.exited) << "ended by signal " << outcome.code << ":\n" << outcome.error;
  EXPECT_EQ(outcome.code, 1);
  const std::string prefix = std::string(program.name) + ": no display available (";
  EXPECT_TRUE(outcome.error.starts_with(prefix) && outcome.error.ends_with(")\n") &&
              IsOneLine(outcome.error))
      << outcome.error;
  EXPECT_NE(outcome.error.find(displayReason), std::string::npos) << outcome.error;
  // Only X is tried, unless a Wayland name asks Qt to try Wayland first, where the build has it.
  if (wayland == Wayland::kUnset || platform == Platform::kXcb) {
    EXPECT_EQ(outcome.error, prefix + displayReason + ")\n");
  }
}

std::string CaseName(const ::testing::TestParamInfo<NoDisplayCase>& info) {
  const auto [program, display, wayland, platform] = info.param;
  static const char* const kDisplays[] = {"DisplayUnset", "DisplayUnreachable", "ScreenMissing"};
  return std::string(program.name) + "_" + kDisplays[static_cast<int>(display)] +
         (wayland == Wayland::kUnset ? "_WaylandUnset" : "_NoCompositor") +
         (platform == Platform::kUnset ? "_PlatformUnset" : "_Xcb");
}

INSTANTIATE_TEST_SUITE_P(
    Programs, NoDisplayTest,
    ::testing::Combine(::testing::Values(kTornavel, kMirandol),
                       ::testing::Values(Display::kUnset, Display::kUnreachable,
                                         Display::kScreenMissing),
                       ::testing::Values(Wayland::kUnset, Wayland::kNoCompositor),
                       ::testing::Values(Platform::kUnset, Platform::kXcb)),
    CaseName);

// --- displays that take the connection and never answer ---------------------------------------

// A Unix socket that takes connections (or keeps them waiting) and never says a word.
class SilentSocket {
 public:
  // An empty path names the abstract socket at abstractName.
  SilentSocket(const std::string& path, const std::string& abstractName, int backlog)
      : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty())
      abstractName.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    else
      path.copy(address.sun_path, sizeof address.sun_path - 1);
    const socklen_t size = static_cast<socklen_t>(
        path.empty() ? offsetof(sockaddr_un, sun_path) + 1 + abstractName.size() : sizeof address);
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0;
    if (bound_ && backlog >= 0) bound_ = ::listen(fd_, backlog) == 0;
    if (bound_ && backlog == 0) {
      // The one connection a backlog of 0 holds: the next one finds the queue full.
      filler_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      bound_ = ::connect(filler_, reinterpret_cast<sockaddr*>(&address), size) == 0;
    }
  }
  ~SilentSocket() {
    if (filler_ >= 0) ::close(filler_);
    if (fd_ >= 0) ::close(fd_);
    if (bound_ && !path_.empty()) ::unlink(path_.c_str());
  }
  bool Bound() const { return bound_; }

 private:
  std::string path_;
  int fd_ = -1;
  int filler_ = -1;
  bool bound_ = false;
};

// An X display number with neither an abstract nor a file socket of a server.
int FreeXDisplayNumber() {
  for (int number = 700; number < 800; ++number) {
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    if (std::filesystem::exists(name)) continue;
    SilentSocket probe("", name, 1);
    if (probe.Bound()) return number;
  }
  return -1;
}

enum class Silent { kXAbstract, kXFile, kWaylandFullQueue, kWaylandNotListening };

struct SilentCase {
  const char* name;
  Silent kind;
};

void PrintTo(const SilentCase& silent, std::ostream* out) {
  *out << silent.name;
}

class SilentDisplayTest : public ::testing::TestWithParam<std::tuple<ProgramCase, SilentCase>> {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("silent-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_ / "platforms");
    ::chmod(folder_.c_str(), 0700);
    // The check needs only the plugin's file to try Wayland; Qt never gets to load it.
    std::ofstream(folder_ / "platforms" / "libqwayland-test.so");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::filesystem::path folder_;
};

TEST_P(SilentDisplayTest, EndsWithinMomentsNamingTheDisplay) {
  const auto [program, silent] = GetParam();
  std::vector<std::string> variables;
  std::optional<SilentSocket> socket;
  std::string reason;
  if (silent.kind == Silent::kXAbstract || silent.kind == Silent::kXFile) {
    const int number = FreeXDisplayNumber();
    ASSERT_GE(number, 0);
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    if (silent.kind == Silent::kXAbstract) {
      socket.emplace("", name, 16);
    } else {
      std::error_code error;
      if (std::filesystem::create_directory("/tmp/.X11-unix", error))
        ::chmod("/tmp/.X11-unix", 01777);
      socket.emplace(name, "", 16);
      if (!socket->Bound()) GTEST_SKIP() << "cannot make " << name;
    }
    variables.push_back("DISPLAY=:" + std::to_string(number));
    reason = "DISPLAY=:" + std::to_string(number) + " did not answer within 5 s";
  } else {
    const bool listening = silent.kind == Silent::kWaylandFullQueue;
    socket.emplace((folder_ / "wayland-silent").string(), "", listening ? 0 : -1);
    variables.push_back("WAYLAND_DISPLAY=wayland-silent");
    variables.push_back("XDG_RUNTIME_DIR=" + folder_.string());
    variables.push_back("QT_QPA_PLATFORM_PLUGIN_PATH=" + (folder_ / "platforms").string());
    // A socket that nobody listens on refuses at once, and X is tried next.
    reason = listening ? "WAYLAND_DISPLAY=wayland-silent did not answer within 5 s"
                       : "WAYLAND_DISPLAY=wayland-silent, DISPLAY is not set";
  }
  ASSERT_TRUE(socket->Bound());

  const Outcome outcome = RunProgram(program.path, variables);
  ASSERT_FALSE(outcome.hung) << outcome.error;
  ASSERT_TRUE(outcome.exited) << "ended by signal " << outcome.code << ":\n" << outcome.error;
  EXPECT_EQ(outcome.code, 1);
  EXPECT_EQ(outcome.error, std::string(program.name) + ": no display available (" + reason + ")\n");
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SilentDisplayTest,
    ::testing::Combine(::testing::Values(kTornavel, kMirandol),
                       ::testing::Values(SilentCase{"XAbstractSocket", Silent::kXAbstract},
                                         SilentCase{"XSocketFile", Silent::kXFile},
                                         SilentCase{"WaylandFullQueue", Silent::kWaylandFullQueue},
                                         SilentCase{"WaylandNotListening",
                                                    Silent::kWaylandNotListening})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// --- Qt's own options ----------------------------------------------------------------------------

// The test's environment with the display variables of a child, while it lives.
class DisplayEnvironment {
 public:
  explicit DisplayEnvironment(const std::vector<std::string>& variables) {
    for (const char* name : kDisplayVariables) {
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      ::unsetenv(name);
    }
    for (const std::string& variable : variables) {
      const auto equals = variable.find('=');
      ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
  }
  ~DisplayEnvironment() {
    for (const char* name : kDisplayVariables) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

struct OptionsCase {
  const char* name;
  std::vector<std::string> variables;  // "{display}" is the test's X server
  std::vector<std::string> arguments;
  const char* refusal;  // nullptr: the program starts
};

void PrintTo(const OptionsCase& options, std::ostream* out) {
  *out << options.name;
}

std::vector<std::string> WithDisplay(std::vector<std::string> texts, const std::string& display) {
  for (std::string& text : texts) {
    if (const auto at = text.find("{display}"); at != std::string::npos)
      text.replace(at, 9, display);
  }
  return texts;
}

class QtOptionsTest : public ::testing::TestWithParam<std::tuple<ProgramCase, OptionsCase>> {
 protected:
  static void SetUpTestSuite() { server = StartXvfb(); }
  static void TearDownTestSuite() { StopXvfb(server); }
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qt-options.XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    ::setenv("WIN32_WINDOW_DIR", folder_.c_str(), 1);
    ::setenv("WIN32_MESSAGE_BOXES", "stderr", 1);
  }
  void TearDown() override {
    ::unsetenv("WIN32_WINDOW_DIR");
    ::unsetenv("WIN32_MESSAGE_BOXES");
    std::filesystem::remove_all(folder_);
  }
  static XServer server;
  std::string folder_;
};

XServer QtOptionsTest::server;

// A tornavel that gets past the check meets a copy of its own on the same desktop (the test
// holds its title there) and ends; mirandol is ended at its first message box.
TEST_P(QtOptionsTest, TakesTheOptionsBeforeTheEnvironment) {
  const auto [program, options] = GetParam();
  ASSERT_NE(server.pid, 0) << "cannot start Xvfb (scripts/install-deps.sh installs it)";
  const std::vector<std::string> variables = WithDisplay(options.variables, server.display);
  const std::vector<std::string> arguments = WithDisplay(options.arguments, server.display);
  const std::string title = " ZDUxxx Tornavel";
  HWND runningCopy = nullptr;
  if (!options.refusal) {
    DisplayEnvironment environment(variables);
    std::vector<std::string> texts{"test"};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    ASSERT_TRUE(win32::RequireDisplay("test", static_cast<int>(texts.size()), argv.data()));
    runningCopy = win32::CreateWindowHandle(title, [](HWND, UINT, WPARAM, LPARAM) { return 0; });
  }
  const bool tornavel = std::string(program.name) == "tornavel";
  const std::string started = tornavel ? title + ": Программа уже запущена\n" : "Brannoch: ";
  const Outcome outcome = RunProgram(program.path, variables, arguments,
                                     tornavel ? std::nullopt : std::optional(started));
  if (runningCopy) win32::DestroyWindowHandle(runningCopy);
  ASSERT_FALSE(outcome.hung) << outcome.error;
  if (options.refusal) {
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.error,
              std::string(program.name) + ": no display available (" + options.refusal + ")\n");
    return;
  }
  EXPECT_EQ(outcome.error.find("no display available"), std::string::npos) << outcome.error;
  EXPECT_NE(outcome.error.find(started), std::string::npos) << outcome.error;
  if (tornavel) {
    EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.code;
  }
}

const OptionsCase kOptionsCases[] = {
    {"PlatformOffscreen", {}, {"-platform", "offscreen"}, nullptr},
    {"DoubleDashPlatform", {}, {"--platform", "offscreen"}, nullptr},
    {"PlatformOverTheEnvironment", {"QT_QPA_PLATFORM=xcb"}, {"-platform", "offscreen"}, nullptr},
    {"LastPlatformCounts", {}, {"-platform", "xcb", "-platform", "offscreen"}, nullptr},
    {"Display", {}, {"-display", "{display}"}, nullptr},
    {"DoubleDashDisplay", {}, {"--display", "{display}"}, nullptr},
    {"XcbWithArgumentsAndDisplay",
     {},
     {"-platform", "xcb:nograb", "-display", "{display}"},
     nullptr},
    {"DisplayOverTheEnvironment", {"DISPLAY=:987"}, {"-display", "{display}"}, nullptr},
    {"DisplayUnreachable", {"DISPLAY={display}"}, {"-display", ":987"}, "-display :987"},
    {"PlatformXcbWithoutDisplay",
     {"QT_QPA_PLATFORM=offscreen"},
     {"-platform", "xcb"},
     "DISPLAY is not set"},
};

INSTANTIATE_TEST_SUITE_P(Programs, QtOptionsTest,
                         ::testing::Combine(::testing::Values(kTornavel, kMirandol),
                                            ::testing::ValuesIn(kOptionsCases)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// --- the second copy's box over the running copy -------------------------------------------------

// A top-level window of the X server: its process and the window that it is a transient of.
struct TopLevel {
  xcb_window_t window = 0;
  std::uint32_t processId = 0;
  xcb_window_t transientFor = 0;
};

std::uint32_t PropertyValue(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                            xcb_atom_t type) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, name, type, 0, 1), nullptr);
  std::uint32_t value = 0;
  if (reply && xcb_get_property_value_length(reply) >= 4)
    value = *static_cast<std::uint32_t*>(xcb_get_property_value(reply));
  std::free(reply);
  return value;
}

// The shown top-level windows.
std::vector<TopLevel> ShownTopLevels(xcb_connection_t* connection) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_intern_atom_reply_t* pidAtom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 11, "_NET_WM_PID"), nullptr);
  xcb_query_tree_reply_t* tree =
      xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
  std::vector<TopLevel> shown;
  for (int i = 0; tree && pidAtom && i < xcb_query_tree_children_length(tree); ++i) {
    const xcb_window_t window = xcb_query_tree_children(tree)[i];
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
      shown.push_back(
          {window, PropertyValue(connection, window, pidAtom->atom, XCB_ATOM_CARDINAL),
           PropertyValue(connection, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW)});
    }
    std::free(attributes);
  }
  std::free(tree);
  std::free(pidAtom);
  return shown;
}

// Waits until a process shows a top-level window, and returns it.
std::optional<TopLevel> ShownWindowOf(xcb_connection_t* connection, pid_t process) {
  const auto deadline = std::chrono::steady_clock::now() + kHung;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const TopLevel& window : ShownTopLevels(connection))
      if (window.processId == static_cast<std::uint32_t>(process)) return window;
    ::poll(nullptr, 0, 20);  // the window shows when the program gets there
  }
  return std::nullopt;
}

pid_t StartTornavel(const std::vector<std::string>& variables, const std::string& folder) {
  std::vector<std::string> environment{"WIN32_WINDOW_DIR=" + folder + "/windows", "SERIALCOMM="};
  for (const char* kept : {"PATH", "HOME", "LANG"})
    if (const char* value = std::getenv(kept))
      environment.push_back(std::string(kept) + "=" + value);
  environment.insert(environment.end(), variables.begin(), variables.end());
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string path = kTornavel.path;
  char* argv[] = {path.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  if (::posix_spawn(&child, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) child = -1;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

void End(pid_t process) {
  if (process <= 0) return;
  ::kill(process, SIGKILL);
  ::waitpid(process, nullptr, 0);
}

// The box "Программа уже запущена" of a second copy stays over the running copy's window, as a
// box owned by that window: the window manager is told it is that window's transient.
TEST(RunningCopyTest, TheSecondCopysBoxIsATransientOfTheRunningCopysWindow) {
  const XServer server = StartXvfb();
  ASSERT_NE(server.pid, 0) << "cannot start Xvfb (scripts/install-deps.sh installs it)";
  std::string pattern = (std::filesystem::temp_directory_path() / "running-copy.XXXXXX").string();
  const std::string folder = ::mkdtemp(pattern.data());
  xcb_connection_t* connection = xcb_connect(server.display.c_str(), nullptr);
  const pid_t running = StartTornavel({"DISPLAY=" + server.display}, folder);
  const std::optional<TopLevel> window = ShownWindowOf(connection, running);
  const pid_t second = window ? StartTornavel({"DISPLAY=" + server.display}, folder) : -1;
  const std::optional<TopLevel> box = second > 0 ? ShownWindowOf(connection, second) : std::nullopt;
  End(second);
  End(running);
  xcb_disconnect(connection);
  StopXvfb(server);
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(window) << "the running copy shows no window";
  ASSERT_TRUE(box) << "the second copy shows no box";
  EXPECT_EQ(box->transientFor, window->window);
}

}  // namespace
