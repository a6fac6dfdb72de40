/*
 * Starts the simulator executable as a child process with its standard output piped back, and
 * blocks until the first printed line, which names the device, before the constructor returns. A
 * temporary folder made for each instance holds the frame log the simulator writes. LogLines
 * rereads that file on each call. The destructor stops the child and deletes the folder. Stop
 * sends SIGTERM, reaps the child and resets pid_, so a later call, including the one from the
 * destructor, does nothing. HexLine writes bytes in the log's layout so tests can compare expected
 * frames with LogLines.
 */
#include "SimProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

extern char** environ;

SimProcess::SimProcess(const std::vector<std::string>& options) {
  // mkdtemp replaces the six X's in place, so the template must be a writable array, and it is
  // copied into folder_ only after it succeeds.
  char folderTemplate[] = "/tmp/zdu-sim-XXXXXX";
  if (!::mkdtemp(folderTemplate)) throw std::runtime_error("cannot make a temporary folder");
  folder_ = folderTemplate;

  std::vector<std::string> arguments = {ZDU_SIM_PATH, "--log", folder_ + "/frames.log"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // argv points into the buffers of arguments, so arguments must stay alive and unchanged until
  // posix_spawn has run.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int output[2];
  if (::pipe(output) != 0) throw std::runtime_error("cannot make a pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  // The child gets the write end as its stdout and closes the read end. The parent then closes its
  // own write end, so fgets returns null at end of file if the child exits without printing,
  // instead of waiting forever.
  int spawned = ::posix_spawn(&pid_, ZDU_SIM_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  if (spawned != 0) {
    ::close(output[0]);
    throw std::runtime_error("cannot start zdu-sim");
  }
  // The first line names the device; it is printed once the device can be opened.
  std::FILE* stream = ::fdopen(output[0], "r");
  char line[256] = {};
  bool named = std::fgets(line, sizeof line, stream) != nullptr;
  std::fclose(stream);
  if (!named) {
    // The destructor does not run when a constructor throws, so the child is stopped here.
    Stop();
    throw std::runtime_error("zdu-sim did not start");
  }
  device_ = line;
  while (!device_.empty() && (device_.back() == '\n' || device_.back() == '\r')) device_.pop_back();
}

SimProcess::~SimProcess() {
  Stop();
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(folder_, ignored);
}

void SimProcess::Stop() {
  // pid_ is -1 both before a spawn succeeds and after an earlier Stop.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::vector<std::string> SimProcess::LogLines() const {
  std::vector<std::string> lines;
  std::ifstream log(folder_ + "/frames.log");
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

std::string HexLine(const std::vector<unsigned char>& bytes) {
  std::string line;
  char hex[4];
  for (unsigned char byte : bytes) {
    // For {0x05, 0x11} this gives "05" and then " 11", so "05 11". Four chars fit a space, two
    // digits and the terminator.
    std::snprintf(hex, sizeof hex, line.empty() ? "%02X" : " %02X", byte);
    line += hex;
  }
  return line;
}
