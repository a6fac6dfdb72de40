// Test entry point on a real X server: starts Xvfb on a free display, makes the test's thread
// the GUI thread of a QApplication on the xcb platform, runs the tests and ends the server.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "Xvfb.h"
#include "win32/windows_messages.h"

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
  StopXvfb(server);
  return result;
}
