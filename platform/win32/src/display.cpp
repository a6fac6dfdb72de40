#include "win32/display.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool DisplayReachable() {
  const std::string platform = Environment("QT_QPA_PLATFORM");
  const bool x11 =
      platform.empty() ? Environment("WAYLAND_DISPLAY").empty() : platform.rfind("xcb", 0) == 0;
  if (!x11) return true;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reachable = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reachable;
}

}  // namespace

namespace win32 {

bool RequireDisplay(const char* program) {
  if (DisplayReachable()) return true;
  const std::string display = Environment("DISPLAY");
  std::fprintf(stderr, "%s: no display available (%s)\n", program,
               display.empty() ? "DISPLAY is not set" : ("DISPLAY=" + display).c_str());
  return false;
}

}  // namespace win32
