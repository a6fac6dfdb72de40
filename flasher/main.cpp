// tornavel: the Qt application and the GUI thread, then the program's own entry.
#include <xcb/xcb.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Tornavel.h"
#include "vcl.h"
#include "windows.h"

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Qt ends the process with an abort when the X display it is to use cannot be reached; the
// operator gets one line instead. Other platforms (Wayland, offscreen) are left to Qt.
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

int main(int argc, char** argv) {
  if (!DisplayReachable()) {
    const std::string display = Environment("DISPLAY");
    std::fprintf(stderr, "tornavel: no display available (%s)\n",
                 display.empty() ? "DISPLAY is not set" : ("DISPLAY=" + display).c_str());
    return 1;
  }
  QApplication qtApplication(argc, argv);
  win32::BindGuiThread();
  const int exitCode = WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
  Application->DestroyComponents();  // the windows go before the Qt application
  return exitCode;
}
