// mirandol's real window (offscreen) in a demo working folder of its own, as the benchmarks
// drive it: the folder is a fresh one under the temporary folder, filled by
// tools/prepare-mirandol-demo.sh, and goes with everything in it when the demo ends.
#pragma once

#include <filesystem>

class CPantrelView;

class MirandolDemo {
 public:
  MirandolDemo() = default;
  MirandolDemo(const MirandolDemo&) = delete;
  MirandolDemo& operator=(const MirandolDemo&) = delete;
  ~MirandolDemo();

  // Prepares the folder and starts the program in it; a QApplication must exist. False when
  // either fails.
  bool Start();

  CPantrelView& View() const { return *view_; }
  // Serves the GUI thread with the program's own event loop (the workers' sent calls, the
  // timers) until every port worker has ended.
  void ServeUntilThePortsEnd() const;
  const std::filesystem::path& Folder() const { return work_; }

 private:
  std::filesystem::path work_;
  CPantrelView* view_ = nullptr;
};
