// Seventeen hidden ports running operation 1 at once through mirandol's real window
// (offscreen), against simulated modules paced in real time, compared with one port alone in
// the same process. Prints:
//   - the ratio of the wall times (seventeen at once / one alone), target <= 1.05;
//   - the largest lateness of a one-second timer tick on the view's window while the ports
//     run (a probe timer set beside the ports' own timers, served by the same GUI thread),
//     target <= 25 ms;
//   - the GUI thread's busy share: its CPU time over the wall time of the run.
//
// Usage: mirandol_ports_benchmark   (about half a minute; the working folder is a fresh one
// under the temporary folder, filled by tools/prepare-mirandol-demo.sh)
#include <stdlib.h>
#include <time.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "MirandolDemo.h"
#include "PantrelView.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT_PTR kProbeTimer = 99;  // no slot's timer
constexpr UINT kProbePeriodMs = 1000;

std::vector<Clock::time_point> probeTicks;

void OnProbeTick(HWND, UINT, UINT_PTR, DWORD) {
  probeTicks.push_back(Clock::now());
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct RunFigures {
  double wallSeconds = 0;
  double guiCpuSeconds = 0;
  double largestLatenessMs = 0;
  int ticks = 0;
};

// Starts the ports through their start handlers, as "All Start" does, and serves the GUI
// thread until every worker has ended.
RunFigures RunPorts(const MirandolDemo& demo, const std::vector<int>& ports) {
  CPantrelView& view = demo.View();
  probeTicks.clear();
  const double cpuBefore = ThreadCpuSeconds();
  const Clock::time_point start = Clock::now();
  view.SetTimer(kProbeTimer, kProbePeriodMs, OnProbeTick);
  for (const int port : ports) (view.*CPantrelView::SlotRow(port).startHandler)();
  demo.ServeUntilThePortsEnd();
  RunFigures figures;
  figures.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  figures.guiCpuSeconds = ThreadCpuSeconds() - cpuBefore;
  view.KillTimer(kProbeTimer);
  Clock::time_point previous = start;
  for (const Clock::time_point tick : probeTicks) {
    const double intervalMs = std::chrono::duration<double, std::milli>(tick - previous).count();
    figures.largestLatenessMs = std::max(figures.largestLatenessMs, intervalMs - kProbePeriodMs);
    previous = tick;
  }
  figures.ticks = static_cast<int>(probeTicks.size());
  return figures;
}

std::string PassedPorts(const CPantrelView& view, const std::vector<int>& ports) {
  int passed = 0;
  for (const int port : ports) {
    CString text;
    view.m_stResult[CPantrelView::SlotIndex(port)].GetWindowText(text);
    if (std::string(text) == "PASS") ++passed;
  }
  return std::to_string(passed) + "/" + std::to_string(ports.size());
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  MirandolDemo demo;
  if (!demo.Start()) return 1;
  CPantrelView* view = &demo.View();
  if (view->m_nOperation != 1) {
    std::fprintf(stderr, "the form did not start with operation 1\n");
    return 1;
  }
  // The form never enables COM12 and COM13; the benchmark runs every hidden port.
  std::vector<int> all;
  for (int port = 4; port <= CPantrelView::kLastSlot; ++port) {
    view->m_btnStart[CPantrelView::SlotIndex(port)].EnableWindow(TRUE);
    all.push_back(port);
  }

  const RunFigures alone = RunPorts(demo, {4});
  const std::string alonePassed = PassedPorts(*view, {4});
  const RunFigures together = RunPorts(demo, all);
  const std::string togetherPassed = PassedPorts(*view, all);

  std::printf("one port alone:       %.3f s wall (%s passed)\n", alone.wallSeconds,
              alonePassed.c_str());
  std::printf("17 ports at once:     %.3f s wall (%s passed)\n", together.wallSeconds,
              togetherPassed.c_str());
  std::printf("wall time ratio:      %.4f (target <= 1.05)\n",
              together.wallSeconds / alone.wallSeconds);
  std::printf(
      "largest tick lateness %.1f ms over %d ticks while 17 ran (target <= 25 ms); "
      "%.1f ms with one port\n",
      together.largestLatenessMs, together.ticks, alone.largestLatenessMs);
  std::printf("GUI thread busy:      %.2f %% with 17 ports, %.2f %% with one\n",
              100.0 * together.guiCpuSeconds / together.wallSeconds,
              100.0 * alone.guiCpuSeconds / alone.wallSeconds);
  return 0;
}
