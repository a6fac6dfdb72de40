// Both programs without a display in reach, as on a console or over ssh without X forwarding:
// one line on standard error and exit code 1, where Qt alone would abort.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Runs the program with the test's environment less DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM, and with DISPLAY set to display unless that is null; returns its exit
// status and what it wrote to standard error.
std::pair<int, std::string> RunWithoutDisplay(const char* program, const char* display) {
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
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  int error[2];
  if (::pipe(error) != 0) return {-1, ""};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, error[0]);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, path.c_str(), &actions, nullptr, argv, envp.data());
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

struct NoDisplayCase {
  const char* name;
  const char* program;
  const char* display;  // nullptr: DISPLAY is not set
  const char* message;
};

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplayTest, SaysSoInOneLineAndEndsWithExitCode1) {
  const auto [code, text] = RunWithoutDisplay(GetParam().program, GetParam().display);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(text, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, NoDisplayTest,
    ::testing::Values(NoDisplayCase{"TornavelUnset", TORNAVEL_PROGRAM, nullptr,
                                    "tornavel: no display available (DISPLAY is not set)\n"},
                      NoDisplayCase{"TornavelUnreachable", TORNAVEL_PROGRAM, ":987",
                                    "tornavel: no display available (DISPLAY=:987)\n"},
                      NoDisplayCase{"MirandolUnset", MIRANDOL_PROGRAM, nullptr,
                                    "mirandol: no display available (DISPLAY is not set)\n"},
                      NoDisplayCase{"MirandolUnreachable", MIRANDOL_PROGRAM, ":987",
                                    "mirandol: no display available (DISPLAY=:987)\n"}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

}  // namespace
