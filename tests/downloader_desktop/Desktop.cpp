/*
 * Starts the programs under test as child processes, and provides a private X desktop for them to
 * run on. Process launches with posix_spawn in a given folder, with standard input from /dev/null
 * and output and errors sent to log files. Running reaps the child without blocking and keeps its
 * exit status, and WaitForEnd and the destructor build on that. Desktop makes a scratch folder
 * holding a home and a runtime folder, then starts Xvfb, then openbox, and waits until a client
 * sees a window manager. failure_ records the first step that failed. Environment gives each child
 * the desktop's display and folders, the variables asked for, and the inherited variables that
 * neither of those nor the foreign list already names.
 */
#include "Desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "XClient.h"

// environ is the test process's own environment, which Environment copies from.
extern char** environ;

namespace {

// Variables of the test's environment that would put a program on another display or desktop,
// give it a theme or style of a desktop, or change its clock.
constexpr const char* kForeignVariables[] = {"DISPLAY=",
                                             "WAYLAND_DISPLAY=",
                                             "WAYLAND_SOCKET=",
                                             "QT_QPA_PLATFORM=",
                                             "XDG_SESSION_TYPE=",
                                             "XDG_CURRENT_DESKTOP=",
                                             "DESKTOP_SESSION=",
                                             "KDE_FULL_SESSION=",
                                             "GNOME_DESKTOP_SESSION_ID=",
                                             "QT_QPA_PLATFORMTHEME=",
                                             "QT_STYLE_OVERRIDE=",
                                             "SESSION_MANAGER=",
                                             "WIN32_CLOCK_SPEEDUP="};

}  // namespace

std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened leaves the stream failed, so the range is empty and the result is
  // "".
  return std::string(std::istreambuf_iterator<char>(file), {});
}

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::filesystem::path& folder, const std::filesystem::path& logStem)
    : logStem_(logStem) {
  // These are copies because posix_spawn needs char* pointers that can be changed and that stay
  // valid until the call returns.
  std::vector<std::string> arguments = argv;
  std::vector<std::string> variables = environment;
  std::vector<char*> argp;
  for (std::string& argument : arguments) argp.push_back(argument.data());
  argp.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const std::string output = logStem.string() + ".out";
  const std::string errors = logStem.string() + ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child changes to the folder before it executes, and the test process's own folder stays as
  // it was.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The logs are truncated at each start and readable only by the owner.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // argp[0] must be a path, because posix_spawn does not search PATH. This is why openbox is
  // started through /usr/bin/env. If the spawn fails, pid_ is set to -1 and Running reports false.
  if (::posix_spawn(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

Process::~Process() {
  // A process that has already ended, or never started, is not signalled.
  if (!Running()) return;
  ::kill(pid_, SIGTERM);
  // SIGTERM gets 10 s. After that SIGKILL follows, and a blocking waitpid reaps the process.
  if (!WaitForEnd(std::chrono::seconds(10))) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool Process::Running() {
  int status = 0;
  // waitpid is called only until the status is recorded. After that the pid is never waited on
  // again.
  if (pid_ > 0 && status_ < 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
  return pid_ > 0 && status_ < 0;
}

std::optional<std::chrono::steady_clock::duration> Process::WaitForEnd(
    std::chrono::steady_clock::duration patience) {
  const auto start = std::chrono::steady_clock::now();
  while (Running()) {
    if (std::chrono::steady_clock::now() - start > patience) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The time is measured from the call, not from the start of the process.
  return std::chrono::steady_clock::now() - start;
}

bool Process::ExitedWith(int code) const {
  // This is false while the process runs and when a signal ended it.
  return status_ >= 0 && WIFEXITED(status_) && WEXITSTATUS(status_) == code;
}

std::string Process::Output() const {
  return FileText(logStem_.string() + ".out");
}

std::string Process::ErrorText() const {
  return FileText(logStem_.string() + ".err");
}

bool Desktop::WindowManagerInstalled() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && ::access((folder + "/openbox").c_str(), X_OK) == 0) return true;
  return false;
}

Desktop::Desktop(const char* screen) {
  std::string pattern = (std::filesystem::temp_directory_path() / "desktop-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    failure_ = "cannot make a scratch folder";
    return;
  }
  folder_ = pattern;
  std::filesystem::create_directories(folder_ / "home" / ".config");
  std::filesystem::create_directories(folder_ / "runtime");
  ::chmod((folder_ / "runtime").c_str(), 0700);

  server_ = StartXvfb(screen);
  // A pid of 0 is how StartXvfb reports a server that did not start.
  if (server_.pid == 0) {
    failure_ = "cannot start Xvfb (scripts/install-deps.sh installs it)";
    return;
  }
  // No session manager to register with: a desktop of one test.
  windowManager_.emplace(std::vector<std::string>{"/usr/bin/env", "openbox", "--sm-disable"},
                         Environment({}), folder_, folder_ / "openbox");
  // This client only watches for the window manager, and it is closed when the constructor
  // returns.
  XClient client(server_.display);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The wait ends once a window manager is seen or the connection is lost. It fails early if
  // openbox exits or 60 s pass first.
  while (client.Connected() && !client.WindowManagerRunning()) {
    if (!windowManager_->Running() || std::chrono::steady_clock::now() > deadline) {
      failure_ = "openbox did not come up: " + windowManager_->ErrorText();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // This is reached, and failure_ set, only when the loop ended because the connection was lost.
  if (!client.Connected()) failure_ = "cannot connect to " + server_.display;
}

Desktop::~Desktop() {
  // The window manager is stopped first, while its display still exists, and then Xvfb is stopped.
  windowManager_.reset();
  StopXvfb(server_);
  std::error_code ignored;
  // folder_ is empty only when mkdtemp failed, and then there is nothing to remove.
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> Desktop::Environment(const std::vector<std::string>& own) const {
  const std::string home = (folder_ / "home").string();
  std::vector<std::string> environment = {"DISPLAY=" + server_.display,
                                          "HOME=" + home,
                                          "XDG_CONFIG_HOME=" + home + "/.config",
                                          "XDG_DATA_HOME=" + home + "/.local/share",
                                          "XDG_CACHE_HOME=" + home + "/.cache",
                                          "XDG_STATE_HOME=" + home + "/.local/state",
                                          "XDG_RUNTIME_DIR=" + (folder_ / "runtime").string()};
  // The variables asked for come after the desktop's own.
  environment.insert(environment.end(), own.begin(), own.end());
  const auto named = [&](const std::string& variable) {
    // The name keeps its '='. A variable without '=' gives npos + 1, which is 0, so the name is
    // empty. Every variable starts with an empty name, so that variable is always dropped.
    const std::string name = variable.substr(0, variable.find('=') + 1);
    return std::any_of(environment.begin(), environment.end(),
                       [&](const std::string& given) { return given.starts_with(name); }) ||
           std::any_of(std::begin(kForeignVariables), std::end(kForeignVariables),
                       [&](const char* foreign) { return name == foreign; });
  };
  std::vector<std::string> inherited;
  // Inherited variables are added after the checks, so a name already set by the desktop or asked
  // for by the caller is never inherited a second time.
  for (char** entry = environ; *entry; ++entry)
    if (!named(*entry)) inherited.push_back(*entry);
  environment.insert(environment.end(), inherited.begin(), inherited.end());
  return environment;
}
