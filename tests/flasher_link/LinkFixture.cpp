/*
 * Builds a window whose label and progress bar the link worker writes to, and a port on COM7 set
 * up through SetControllerLinkSettings. StartSim starts a simulator process and maps COM7 to it
 * through SERIALCOMM. A paint-time event filter records each distinct status state, and a signal
 * connection records each progress value. Run clears both records, runs a worker to its end and
 * returns its exit code.
 */
#include "LinkFixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProgressBar>
#include <cstdio>
#include <cstdlib>

#include "Main.h"

// Records the caption and font colour each time the label paints, skipping a paint that repeats
// the last state. Returning false lets the paint go on.
bool StatusRecorder::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Paint) {
    std::pair<std::string, TColor> state{label_->Caption().str(), label_->Font->Color()};
    if (shown.empty() || shown.back() != state) shown.push_back(state);
  }
  return false;
}

void LinkFixture::SetUp() {
  form = std::make_unique<TForm>(nullptr);
  form->SetClientWidth(473);
  form->SetClientHeight(426);
  label = new TLabel(form.get());
  label->SetParent(form.get());
  label->SetAutoSize(false);
  label->SetBounds(8, 302, 457, 76);
  label->SetCaption("idle");
  progress = new TProgressBar(form.get());
  progress->SetParent(form.get());
  progress->SetBounds(8, 384, 457, 16);
  port = new TComPort(form.get());
  port->SetPort("COM7");
  SetControllerLinkSettings(port);
  port->OnAfterOpen = [this](TObject*) {
    port->SetDTR(true);
    port->SetRTS(true);
  };
  form->Show();
  QCoreApplication::processEvents();  // the window is exposed, so repaints reach the label

  recorder = std::make_unique<StatusRecorder>(label);
  label->Widget()->installEventFilter(recorder.get());
  QObject::connect(static_cast<QProgressBar*>(progress->Widget()), &QProgressBar::valueChanged,
                   [this](int value) { positions.push_back(value); });
}

void LinkFixture::TearDown() {
  // The filter comes off before the form, which was given as owner of the label, the bar and the
  // port, is destroyed. The simulator ends last.
  label->Widget()->removeEventFilter(recorder.get());
  form.reset();
  sim.reset();
  ::unsetenv("SERIALCOMM");
}

void LinkFixture::StartSim(const std::vector<std::string>& options) {
  sim = std::make_unique<SimProcess>(options);
  ::setenv("SERIALCOMM", ("COM7=" + sim->Device()).c_str(), 1);
}

unsigned LinkFixture::Run(TReadData* worker) {
  // Clearing first makes shown and positions hold only this run's states.
  recorder->shown.clear();
  positions.clear();
  worker->SetPriority(tpNormal);
  worker->Resume();
  unsigned code = worker->WaitFor();
  delete worker;
  return code;
}

unsigned LinkFixture::RunCommand(int operation, std::uint8_t* data, std::uint32_t size) {
  return Run(new TReadData(true, operation, data, size, port, label));
}

unsigned LinkFixture::RunImage(int operation, int area, std::uint8_t* data, std::uint32_t size,
                               std::uint32_t baseAddress) {
  return Run(new TReadData(true, operation, area, data, size, baseAddress, port, progress, label));
}

// Matches log lines by their first two hex bytes: command 5 gives the prefix "05 05 ".
std::vector<std::string> LinkFixture::Frames(int command) const {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "05 %02X ", command);
  std::vector<std::string> frames;
  for (const std::string& line : sim->LogLines()) {
    if (line.rfind(prefix, 0) == 0) frames.push_back(line);
  }
  return frames;
}

std::vector<std::uint8_t> TestImage(std::size_t size) {
  std::vector<std::uint8_t> image(size);
  // Adding i / 256 keeps 256-byte chunks from repeating. Byte 0 is 0, but byte 256 is (1792 + 1)
  // mod 256 = 1.
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return image;
}
