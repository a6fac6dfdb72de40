// A main window in a fresh working folder, with the message boxes and the file dialog
// answered by the test and no serial port unless the test maps one.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FirmwareImage.h"
#include "Main.h"
#include "windows.h"

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates Form1 as the entry point does (the constructor runs FormCreate).
  TForm1* CreateWindow();
  // Writes an image file into the working folder and returns its full path.
  std::string WriteImage(const std::string& name, const testsupport::FirmwareImage& image);
  // Opens a file through FileOpen1 as the operator would, choosing the given path.
  void OpenThroughDialog(const std::string& path);
  // Saves a screenshot of the window into the build tree and returns its path.
  std::string SaveScreenshot(const std::string& name);

  static std::string PanelText(int index);
  static void SetSerialMap(const std::string& map);

  std::filesystem::path workDir;
  std::vector<win32::MessageBoxRequest> boxes;
  std::vector<win32::FileDialogRequest> dialogs;
  std::optional<std::string> dialogChoice;

 private:
  std::filesystem::path previousDir;
};

// A pseudo-terminal whose slave side serves as a free serial port.
class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  const std::string& SlavePath() const { return slave_; }

 private:
  int master_ = -1;
  std::string slave_;
};
