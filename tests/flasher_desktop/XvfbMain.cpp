// Test entry point on a real X server: starts Xvfb on a free display, makes the test's thread
// the GUI thread of a QApplication on the xcb platform, runs the tests and ends the server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "win32/windows_messages.h"

extern char** environ;

namespace {

// The X server, on the display number it chose itself; pid 0 when it did not start.
struct XServer {
  pid_t pid = 0;
  std::string display;
};

XServer StartXvfb() {
  int numberPipe[2];
  if (::pipe(numberPipe) != 0) return {};
  const std::string fd = std::to_string(numberPipe[1]);
  const char* argv[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen",  "0",
                        "1024x768x24", "-nolisten",  "tcp",      "-noreset", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, numberPipe[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  XServer server;
  const int spawned =
      ::posix_spawnp(&server.pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(numberPipe[1]);
  if (spawned != 0) {
    ::close(numberPipe[0]);
    return {};
  }
  // The server writes its display number once it accepts clients.
  std::string number;
  char c;
  while (::read(numberPipe[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(numberPipe[0]);
  if (number.empty()) {
    ::kill(server.pid, SIGTERM);
    ::waitpid(server.pid, nullptr, 0);
    return {};
  }
  server.display = ":" + number;
  return server;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  const XServer server = StartXvfb();
  if (server.pid == 0) {
    std::fprintf(stderr, "cannot start Xvfb (scripts/install-deps.sh installs it)\n");
    return 1;
  }
  ::setenv("DISPLAY", server.display.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  int result;
  {
    QApplication app(argc, argv);
    win32::BindGuiThread();
    result = RUN_ALL_TESTS();
  }
  ::kill(server.pid, SIGTERM);
  ::waitpid(server.pid, nullptr, 0);
  return result;
}
