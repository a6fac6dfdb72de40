// mirandol started as its entry point starts it, in a fresh working folder, offscreen: the
// resources registered, the application's InitInstance run, message boxes and file dialogs
// answered by the test and recorded, simulated modules under the folder, a fast clock.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MainFrame.h"
#include "PantrelView.h"
#include "windows.h"

class QWidget;

class ViewFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the application's start-up; the window exists (and is shown offscreen) when it
  // returns TRUE. Tests may set files, the serial map and answers before.
  BOOL StartApplication();
  // Closes the main window: frame, view and document go. Also done by TearDown.
  void EndApplication();

  CMainFrame* Frame() const;
  CPantrelView* View() const;
  // A control of the form by its id (null when there is none).
  CWnd* Item(int id) const;
  std::string ItemText(int id) const;
  // The state the window has by its style (shown or not on its own, whatever its parents).
  bool ItemShown(int id) const;
  bool ItemEnabled(int id) const;

  // Serves the GUI thread's events and sent calls until the condition holds; false when it
  // did not within a minute (a guard for tests that wait for workers, not a timing check).
  bool PumpUntil(const std::function<bool()>& condition);
  // Saves the main window (or the widget) into build/screenshots and returns the file's path.
  std::string SaveScreenshot(const std::string& name, QWidget* widget = nullptr);

  // "COM3=/dev/...;COM5=..." as the registry's serial-port list; see the README.
  static void SetSerialMap(const std::string& map);
  // A simulated module's folder for the COM number (made when missing).
  std::filesystem::path ModuleDir(int comNumber) const;

  std::filesystem::path workDir;
  std::filesystem::path moduleRoot;
  double clockSpeedup = 1000;  // taken by SetUp; set before calling SetUp in a derived fixture

  // Every message box and file dialog, in order.
  std::vector<win32::MessageBoxRequest> boxes;
  std::vector<win32::FileDialogRequest> dialogs;
  // The answer to a message box: by default OK, and Yes for a box that asks Yes or No.
  std::function<int(const win32::MessageBoxRequest&)> answerBox;
  // The file chosen in the next file dialogs; nothing means Cancel.
  std::optional<std::string> dialogChoice;

 private:
  std::filesystem::path previousDir;
  bool started = false;
};
