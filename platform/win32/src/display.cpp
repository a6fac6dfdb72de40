#include "win32/display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QLibraryInfo>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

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

// The platform plugins in Qt's order of trial, each without its arguments ("xcb:arg"):
// QT_QPA_PLATFORM when set, otherwise Wayland first in a Wayland session, then the default xcb.
std::vector<std::string> PlatformsQtTries() {
  std::vector<std::string> platforms;
  if (const std::string asked = Environment("QT_QPA_PLATFORM"); !asked.empty()) {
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
bool PluginInstalled(const std::string& prefix) {
  std::vector<std::string> folders = Split(Environment("QT_PLUGIN_PATH"), ':');
  for (std::string& folder : folders) folder += "/platforms";
  folders.push_back(Environment("QT_QPA_PLATFORM_PLUGIN_PATH"));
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

// Empty when the X server answers and has the screen that DISPLAY asks for; otherwise why not.
std::string XcbProblem() {
  if (!PluginInstalled("libqxcb")) return "no xcb platform plugin";
  const std::string display = Environment("DISPLAY");
  if (display.empty()) return "DISPLAY is not set";
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen);
  // The client library refuses a missing screen itself, where it is recent enough.
  const int error = xcb_connection_has_error(connection);
  const bool screenMissing =
      error == XCB_CONN_CLOSED_INVALID_SCREEN ||
      (error == 0 && screen >= xcb_setup_roots_length(xcb_get_setup(connection)));
  xcb_disconnect(connection);
  if (screenMissing) return "DISPLAY=" + display + " has no screen " + std::to_string(screen);
  return error == 0 ? "" : "DISPLAY=" + display;
}

// Empty when a compositor accepts a connection where the Wayland client library looks for one.
std::string WaylandProblem() {
  if (!PluginInstalled("libqwayland")) return "no Wayland platform plugin";
  if (std::getenv("WAYLAND_SOCKET")) return "";  // a connection handed down by the compositor
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const std::string problem =
      name ? std::string("WAYLAND_DISPLAY=") + name : "WAYLAND_DISPLAY is not set";
  const std::string socketName = name ? name : "wayland-0";
  std::string path = socketName;
  if (!socketName.starts_with('/')) {
    const std::string runtimeFolder = Environment("XDG_RUNTIME_DIR");
    if (runtimeFolder.empty()) return problem;
    path = runtimeFolder + "/" + socketName;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return problem;
  path.copy(address.sun_path, path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool connected =
      fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return connected ? "" : problem;
}

// Empty when Qt can show windows on the platform; other platforms than X and Wayland are
// left to Qt.
std::string PlatformProblem(const std::string& platform) {
  if (platform == "xcb") return XcbProblem();
  if (platform.starts_with("wayland")) return WaylandProblem();
  return "";
}

}  // namespace

namespace win32 {

bool RequireDisplay(const char* program) {
  std::string problems;
  for (const std::string& platform : PlatformsQtTries()) {
    const std::string problem = PlatformProblem(platform);
    if (problem.empty()) return true;
    problems += (problems.empty() ? "" : ", ") + problem;
  }
  std::fprintf(stderr, "%s: no display available (%s)\n", program, problems.c_str());
  return false;
}

}  // namespace win32
