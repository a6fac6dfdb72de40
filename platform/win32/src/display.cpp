#include "win32/display.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QLibraryInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// A display that answers at all answers a new client within moments; a stopped server or a
// dead tunnel never does.
constexpr std::chrono::seconds kAnswerLimit{5};

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (std::string::size_type end; (end = text.find(separator, start)) != std::string::npos;
       start = end + 1)
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  return parts;
}

// What Qt takes from the command line ahead of the environment.
struct QtOptions {
  std::optional<std::string> platform;    // -platform, in place of QT_QPA_PLATFORM
  std::optional<std::string> pluginPath;  // -platformpluginpath
  std::string display;                    // the X platform's -display; empty: DISPLAY
};

// "--name" is "-name" to Qt.
std::string_view OptionName(std::string_view argument) {
  if (argument.starts_with("--")) argument.remove_prefix(1);
  return argument;
}

// Qt's application takes its own options first, each with the argument after it, and leaves
// the others to the platform plugin, where the X platform takes "-display". The last of each
// counts.
QtOptions ReadQtOptions(int argc, char** argv) {
  static constexpr std::string_view kApplicationOptions[] = {
      "-platform",        "-platformpluginpath", "-platformtheme",
      "-qwindowgeometry", "-qwindowtitle",       "-qwindowicon"};
  QtOptions options;
  std::vector<std::string_view> leftToPlugin;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    const std::string_view name = OptionName(argv[i]);
    if (!name.starts_with('-') ||
        std::ranges::find(kApplicationOptions, name) == std::end(kApplicationOptions)) {
      leftToPlugin.push_back(argv[i]);
      continue;
    }
    if (++i >= argc || argv[i] == nullptr) break;
    if (name == "-platform") options.platform = argv[i];
    if (name == "-platformpluginpath") options.pluginPath = argv[i];
  }
  for (std::size_t i = 0; i + 1 < leftToPlugin.size(); ++i) {
    if (OptionName(leftToPlugin[i]) == "-display") options.display = leftToPlugin[++i];
  }
  return options;
}

// The platform plugins in Qt's order of trial, each without its arguments ("xcb:arg"):
// -platform or QT_QPA_PLATFORM when given, otherwise Wayland first in a Wayland session, then
// the default xcb.
std::vector<std::string> PlatformsQtTries(const QtOptions& options) {
  const std::string asked = options.platform ? *options.platform : Environment("QT_QPA_PLATFORM");
  std::vector<std::string> platforms;
  if (options.platform || !asked.empty()) {
    for (const std::string& entry : Split(asked, ';'))
      platforms.push_back(entry.substr(0, entry.find(':')));
    return platforms;
  }
  if (std::getenv("WAYLAND_DISPLAY") || Environment("XDG_SESSION_TYPE") == "wayland")
    platforms.push_back("wayland");
  platforms.push_back("xcb");
  return platforms;
}

// Whether a plugin file whose name begins with prefix lies where Qt looks for platforms.
bool PluginInstalled(const std::string& prefix, const QtOptions& options) {
  std::vector<std::string> folders = Split(Environment("QT_PLUGIN_PATH"), ':');
  for (std::string& folder : folders) folder += "/platforms";
  folders.push_back(options.pluginPath ? *options.pluginPath
                                       : Environment("QT_QPA_PLATFORM_PLUGIN_PATH"));
  folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms");
  for (const std::string& folder : folders) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(prefix) && name.ends_with(".so")) return true;
    }
  }
  return false;
}

enum class Answer { kServes, kFails, kSilent };

struct Trial {
  Answer answer;
  std::string problem;  // why it does not serve
  std::string desktop;  // where it serves
};

std::string Silent(const std::string& display) {
  return display + " did not answer within " + std::to_string(kAnswerLimit.count()) + " s";
}

struct XServerAnswer {
  int error = 0;  // xcb_connection_has_error
  int screen = 0;
  int screens = 0;
};

// The client library waits for the server's first answer without a limit, so it waits on a
// thread of its own; one that never ends is left to the end of the process.
std::optional<XServerAnswer> AskXServer(const std::string& display) {
  auto answer = std::make_shared<std::promise<XServerAnswer>>();
  std::future<XServerAnswer> answered = answer->get_future();
  std::thread([answer, display] {
    XServerAnswer result;
    xcb_connection_t* connection =
        xcb_connect(display.empty() ? nullptr : display.c_str(), &result.screen);
    result.error = xcb_connection_has_error(connection);
    if (result.error == 0) result.screens = xcb_setup_roots_length(xcb_get_setup(connection));
    xcb_disconnect(connection);
    answer->set_value(result);
  }).detach();
  if (answered.wait_for(kAnswerLimit) != std::future_status::ready) return std::nullopt;
  return answered.get();
}

// "x11 <host>:<display>.<screen>", the host empty for the local server however it is named.
std::string XDesktop(const std::string& display) {
  char* host = nullptr;
  int number = 0;
  int screen = 0;
  if (xcb_parse_display(display.empty() ? nullptr : display.c_str(), &host, &number, &screen) == 0)
    return "x11 " + display;
  std::string hostName = host;
  std::free(host);
  if (hostName == "unix") hostName.clear();
  return "x11 " + hostName + ":" + std::to_string(number) + "." + std::to_string(screen);
}

Trial TryXcb(const QtOptions& options) {
  if (!PluginInstalled("libqxcb", options)) return {Answer::kFails, "no xcb platform plugin", ""};
  const std::string display = options.display.empty() ? Environment("DISPLAY") : options.display;
  if (display.empty()) return {Answer::kFails, "DISPLAY is not set", ""};
  const std::string named = (options.display.empty() ? "DISPLAY=" : "-display ") + display;
  const std::optional<XServerAnswer> answer = AskXServer(display);
  if (!answer) return {Answer::kSilent, Silent(named), ""};
  // The client library refuses a missing screen itself, where it is recent enough.
  if (answer->error == XCB_CONN_CLOSED_INVALID_SCREEN ||
      (answer->error == 0 && answer->screen >= answer->screens))
    return {Answer::kFails, named + " has no screen " + std::to_string(answer->screen), ""};
  if (answer->error != 0) return {Answer::kFails, named, ""};
  return {Answer::kServes, "", XDesktop(display)};
}

using Deadline = std::chrono::steady_clock::time_point;

int MillisecondsLeft(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Connects, then asks for the compositor's first answer: a sync request of the display object
// (object 1, request 0) for a new callback object 2, which it answers with an event.
Answer AskCompositor(const sockaddr_un& address) {
  const Deadline deadline = std::chrono::steady_clock::now() + kAnswerLimit;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Answer::kFails;
  Answer answer = Answer::kFails;
  for (;;) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      answer = Answer::kServes;
      break;
    }
    if (errno == EINTR) continue;
    // A full queue of connections not yet accepted: room may come while the time lasts.
    if (errno != EAGAIN) break;
    if (MillisecondsLeft(deadline) == 0) {
      answer = Answer::kSilent;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (answer == Answer::kServes) {
    constexpr std::uint32_t kSync[] = {1, (12u << 16) | 0u, 2};
    pollfd readable{fd, POLLIN, 0};
    if (::send(fd, kSync, sizeof kSync, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof kSync)) {
      answer = Answer::kFails;
    } else if (::poll(&readable, 1, MillisecondsLeft(deadline)) <= 0) {
      answer = Answer::kSilent;
    } else {
      char event[16];
      answer = ::recv(fd, event, sizeof event, 0) > 0 ? Answer::kServes : Answer::kFails;
    }
  }
  ::close(fd);
  return answer;
}

// Serves where a compositor answers where the Wayland client library looks for one.
Trial TryWayland(const QtOptions& options) {
  if (!PluginInstalled("libqwayland", options))
    return {Answer::kFails, "no Wayland platform plugin", ""};
  if (std::getenv("WAYLAND_SOCKET"))  // a connection handed down by the compositor
    return {Answer::kServes, "", "wayland"};
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const std::string named =
      name ? std::string("WAYLAND_DISPLAY=") + name : "WAYLAND_DISPLAY is not set";
  const std::string socketName = name ? name : "wayland-0";
  std::string path = socketName;
  if (!socketName.starts_with('/')) {
    const std::string runtimeFolder = Environment("XDG_RUNTIME_DIR");
    if (runtimeFolder.empty()) return {Answer::kFails, named, ""};
    path = runtimeFolder + "/" + socketName;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return {Answer::kFails, named, ""};
  path.copy(address.sun_path, path.size());
  switch (AskCompositor(address)) {
    case Answer::kServes:
      return {Answer::kServes, "", "wayland " + path};
    case Answer::kSilent:
      return {Answer::kSilent, Silent(name ? named : path), ""};
    case Answer::kFails:
      break;
  }
  return {Answer::kFails, named, ""};
}

// Other platforms than X and Wayland are left to Qt.
Trial TryPlatform(const std::string& platform, const QtOptions& options) {
  if (platform == "xcb") return TryXcb(options);
  if (platform.starts_with("wayland")) return TryWayland(options);
  return {Answer::kServes, "", platform};
}

std::mutex checkedDesktopMutex;
std::string checkedDesktop;

}  // namespace

namespace win32 {

bool RequireDisplay(const char* program, int argc, char** argv) {
  const QtOptions options = ReadQtOptions(argc, argv);
  std::string problems;
  for (const std::string& platform : PlatformsQtTries(options)) {
    const Trial trial = TryPlatform(platform, options);
    if (trial.answer == Answer::kServes) {
      std::lock_guard lock(checkedDesktopMutex);
      checkedDesktop = trial.desktop;
      return true;
    }
    problems += (problems.empty() ? "" : ", ") + trial.problem;
    if (trial.answer == Answer::kSilent) break;  // Qt would wait there for ever
  }
  std::fprintf(stderr, "%s: no display available (%s)\n", program, problems.c_str());
  return false;
}

std::string CheckedDesktop() {
  std::lock_guard lock(checkedDesktopMutex);
  return checkedDesktop;
}

}  // namespace win32
