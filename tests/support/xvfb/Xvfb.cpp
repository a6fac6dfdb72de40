/*
 * Starts Xvfb as a child process with posix_spawnp and learns its display through -displayfd. The
 * child writes its display number and a newline into a pipe, and the parent reads until that
 * newline or until end of file. A failed start returns a default XServer with pid 0. StopXvfb
 * terminates the child and reaps it.
 */
#include "Xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

XServer StartXvfb(const char* screen) {
  int numberPipe[2];
  if (::pipe(numberPipe) != 0) return {};
  const std::string fd = std::to_string(numberPipe[1]);
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen",  "0",
                        screen, "-nolisten",  "tcp",      "-noreset", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child keeps only the write end, whose number is passed on its command line.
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
  // The parent's write end is already closed, so read returns 0 once the child exits without
  // writing, and the loop cannot hang.
  char c;
  while (::read(numberPipe[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(numberPipe[0]);
  // No number means the server ended before accepting clients; it is still terminated and reaped.
  if (number.empty()) {
    StopXvfb(server);
    return {};
  }
  server.display = ":" + number;
  return server;
}

void StopXvfb(const XServer& server) {
  // pid 0 marks a server that never started.
  if (server.pid <= 0) return;
  ::kill(server.pid, SIGTERM);
  ::waitpid(server.pid, nullptr, 0);
}
