// Test entry point for tests that use windows: a QApplication on the offscreen platform, with
// the test's thread as the GUI thread. The plain offscreen platform gets one desktop screen of
// 1920 x 1080 pixels, so that windows open as on a desktop (the platform's own screen, 800 x
// 800, is narrower than mirandol's form).
#include <gtest/gtest.h>

#include <QApplication>

#include "win32/windows_messages.h"

int main(int argc, char** argv) {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen")
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" DESKTOP_SCREEN_CONFIG);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  win32::BindGuiThread();
  return RUN_ALL_TESTS();
}
