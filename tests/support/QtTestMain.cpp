// Test entry point for tests that use windows: a QApplication on the offscreen platform, with
// the test's thread as the GUI thread.
#include <gtest/gtest.h>

#include <QApplication>

#include "win32/windows_messages.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  win32::BindGuiThread();
  return RUN_ALL_TESTS();
}
