// The main window with zdu-sim as the controller on COM2, and what the controller received.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "WindowFixture.h"

class ControllerFixture : public WindowFixture {
 protected:
  // Starts zdu-sim with these options, maps it as COM2 and creates the window.
  void StartWithController(const std::vector<std::string>& options = {}) {
    controller = std::make_unique<SimProcess>(options);
    SetSerialMap("COM2=" + controller->Device());
    CreateWindow();
  }

  void LoadImage(const testsupport::FirmwareImage& file) {
    OpenThroughDialog(WriteImage("image.bin", file));
    ASSERT_TRUE(Form1->Download->Enabled()) << "the image did not load";
  }

  // The command codes of the frames the controller received, in order.
  std::vector<int> Commands() const {
    std::vector<int> commands;
    for (const std::string& line : controller->LogLines()) {
      if (line.rfind("05 ", 0) == 0) commands.push_back(std::stoi(line.substr(3, 2), nullptr, 16));
    }
    return commands;
  }
  std::vector<std::string> FramesOf(int command) const {
    std::vector<std::string> frames;
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "05 %02X ", command);
    for (const std::string& line : controller->LogLines()) {
      if (line.rfind(prefix, 0) == 0) frames.push_back(line);
    }
    return frames;
  }
  int BinaryTexts() const {
    int count = 0;
    for (const std::string& line : controller->LogLines()) count += line == "42 49 4E 41 52 59 0D";
    return count;
  }

  static std::string Status() { return Form1->LabelOnForm->Caption().str(); }
  static QColor StatusColour() {
    return Form1->LabelOnForm->Widget()->palette().color(QPalette::WindowText);
  }

  static inline const QColor kRed{255, 0, 0};
  static inline const QColor kBlue{0, 0, 255};

  std::unique_ptr<SimProcess> controller;
};
