// A window with the controls that the link worker writes to, a port set up as the flasher's,
// and a simulated controller behind COM7.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ComPort.h"
#include "Forms.h"
#include "Readdata.h"
#include "SimProcess.h"

// Options that make the simulator answer "BINARY\r" with one byte, so that the first
// exchange does not wait for the pre-read time-out.
inline const std::vector<std::string> kQuickStart = {"--binary-reply", "06"};

// The texts and colours of the status line, as they were painted.
class StatusRecorder : public QObject {
 public:
  explicit StatusRecorder(TLabel* label) : label_(label) {}
  std::vector<std::pair<std::string, TColor>> shown;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TLabel* label_;
};

class LinkFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void StartSim(const std::vector<std::string>& options);
  // Runs a worker as the window does: normal priority, resume, wait, delete.
  unsigned Run(TReadData* worker);
  unsigned RunCommand(int operation, std::uint8_t* data, std::uint32_t size);
  unsigned RunImage(int operation, int area, std::uint8_t* data, std::uint32_t size,
                    std::uint32_t baseAddress = 0);

  std::string Status() const { return label->Caption().str(); }
  TColor StatusColour() const { return label->Font->Color(); }
  // The log lines of the frames with this command code.
  std::vector<std::string> Frames(int command) const;

  std::unique_ptr<TForm> form;
  TLabel* label = nullptr;
  TProgressBar* progress = nullptr;
  TComPort* port = nullptr;
  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<StatusRecorder> recorder;
  std::vector<int> positions;  // every change of the progress bar's position
};

std::vector<std::uint8_t> TestImage(std::size_t size);
