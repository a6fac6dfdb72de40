// Both programs where no display can serve them, as on a console, over ssh without X
// forwarding, with a Wayland name left over from another session or a screen number that the
// X server lacks: one line on standard error and exit code 1, where Qt alone would abort.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "Xvfb.h"

namespace {

struct Outcome {
  bool exited = false;  // false: ended by a signal, or did not start
  int code = -1;        // exit code, or the signal
  std::string error;    // what it wrote to standard error
};

// Runs the program with the test's environment less every variable that picks or names a
// display, plus the given ones.
Outcome RunProgram(const char* program, const std::vector<std::string>& displayVariables) {
  static const char* const kDisplayVariables[] = {
      "DISPLAY=",         "WAYLAND_DISPLAY=", "WAYLAND_SOCKET=",
      "QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR=", "XDG_SESSION_TYPE="};
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable = *entry;
    bool picksDisplay = false;
    for (const char* name : kDisplayVariables) picksDisplay |= variable.starts_with(name);
    if (!picksDisplay) environment.push_back(variable);
  }
  environment.insert(environment.end(), displayVariables.begin(), displayVariables.end());
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  Outcome outcome;
  int error[2];
  if (::pipe(error) != 0) return outcome;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, error[0]);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(error[1]);
  char buffer[256];
  for (ssize_t n; spawned == 0 && (n = ::read(error[0], buffer, sizeof buffer)) > 0;)
    outcome.error.append(buffer, static_cast<std::size_t>(n));
  ::close(error[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(child, &status, 0) != child) return outcome;
  outcome.exited = WIFEXITED(status);
  outcome.code = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return outcome;
}

enum class Display { kUnset, kUnreachable, kScreenMissing };
enum class Wayland { kUnset, kNoCompositor };
enum class Platform { kUnset, kXcb };

struct ProgramCase {
  const char* name;
  const char* path;
};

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
              outcome.error.find('\n') == outcome.error.size() - 1)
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
    ::testing::Combine(::testing::Values(ProgramCase{"tornavel", TORNAVEL_PROGRAM},
                                         ProgramCase{"mirandol", MIRANDOL_PROGRAM}),
                       ::testing::Values(Display::kUnset, Display::kUnreachable,
                                         Display::kScreenMissing),
                       ::testing::Values(Wayland::kUnset, Wayland::kNoCompositor),
                       ::testing::Values(Platform::kUnset, Platform::kXcb)),
    CaseName);

}  // namespace
