// mirandol's real window (offscreen) on a RunConfig.ini of the usual size and on the same file
// with a log of 42 MB written after its settings, as an operator's redirect leaves it. The
// rounds alternate between the two files, so that the machine's load weighs on both alike.
// Prints for both, and the ratio with the log / usual (target <= 1.2 for the first three):
//   - "All Start" (Enter): the time until the handler returns, which the window spends frozen
//     before the ports run (each port's start saves the settings), and the GUI thread's
//     processor time in it;
//   - a handler's save whose values are those in the file (a choice made again);
//   - a handler's save with one value changed (the Baudrate list): the file is rewritten;
//   - the start-up read of every setting, and what the profile functions keep after it: the
//     bytes of their kept forms and the growth of the resident memory.
//
// Usage: mirandol_large_settings_benchmark   (about a minute)
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "MirandolDemo.h"
#include "PantrelView.h"
#include "RunConfig.h"
#include "win32/profile.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kLogBytes = 42'000'000;
constexpr int kRounds = 9;

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// A file whose last change lies far enough back to be kept, as at a program's start.
void LetTheFileSettle() {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

struct Sample {
  double wallMs;
  double cpuMs;
};

Sample Time(const std::function<void()>& action) {
  const double cpuBefore = ThreadCpuMs();
  const Clock::time_point start = Clock::now();
  action();
  return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
          ThreadCpuMs() - cpuBefore};
}

struct Figures {
  std::vector<double> allStartMs, allStartCpuMs, saveUnchangedMs, saveChangedMs;
  double loadMs = 0;
  std::size_t keptBytes = 0;
  long residentGrowthKb = 0;
};

// The two files, one of which the program's RunConfig.ini is at a time.
class TwoFiles {
 public:
  explicit TwoFiles(const std::filesystem::path& folder)
      : file_(folder / "RunConfig.ini"),
        usual_(folder / "usual.ini"),
        large_(folder / "large.ini") {
    std::filesystem::copy_file(file_, usual_);
    std::filesystem::copy_file(file_, large_);
    std::ofstream out(large_, std::ios::binary | std::ios::app);
    std::string log;
    for (int line = 0; log.size() < kLogBytes; ++line)
      log += "09:" + std::to_string(10 + line / 60 % 50) + ":" + std::to_string(10 + line % 50) +
             ".234 COM" + std::to_string(4 + line % 17) + " BromDownloadJob stage 2 progress " +
             std::to_string(line % 100) + " %\r\n";
    out << log;
    out.close();
    ::sync();  // nothing written here waits for the disk during the rounds
  }
  // A copy of the chosen file becomes RunConfig.ini, as a file of its own.
  void Use(bool large) const {
    const std::filesystem::path next = file_.string() + ".next";
    std::filesystem::copy_file(large ? large_ : usual_, next,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(next, file_);
    ::sync();
    LetTheFileSettle();
  }
  std::uintmax_t Size(bool large) const {
    return std::filesystem::file_size(large ? large_ : usual_);
  }

 private:
  std::filesystem::path file_, usual_, large_;
};

void Round(const MirandolDemo& demo, Figures& figures) {
  CPantrelView& view = demo.View();
  const Sample allStart = Time([&] { view.OnAllStart(); });
  figures.allStartMs.push_back(allStart.wallMs);
  figures.allStartCpuMs.push_back(allStart.cpuMs);
  view.OnStop();
  demo.ServeUntilThePortsEnd();
  figures.saveUnchangedMs.push_back(Time([&] { view.OnSelchangeBaudrate(); }).wallMs);
  const int baudrate = view.m_cbBaudrate.GetCurSel();
  view.m_cbBaudrate.SetCurSel(baudrate == 0 ? 1 : 0);
  figures.saveChangedMs.push_back(Time([&] { view.OnSelchangeBaudrate(); }).wallMs);
  view.m_cbBaudrate.SetCurSel(baudrate);
  view.OnSelchangeBaudrate();
}

void MeasureLoad(const MirandolDemo& demo, Figures& figures) {
  CRunConfig config;
  demo.Folder().string().copy(config.WorkDir, sizeof config.WorkDir - 1);
  const long residentBefore = ResidentKilobytes();
  figures.loadMs = Time([&] { config.Load(); }).wallMs;
  figures.residentGrowthKb = ResidentKilobytes() - residentBefore;
  figures.keptBytes = win32::testing::ProfileBytesKept();
}

void Print(const char* what, const std::vector<double>& usual, const std::vector<double>& large,
           const char* target) {
  const double u = Median(usual);
  const double l = Median(large);
  std::printf("%-36s %9.2f ms %11.2f ms   ratio %7.2f %s\n", what, u, l, l / u, target);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  MirandolDemo demo;
  if (!demo.Start()) return 1;
  CPantrelView& view = demo.View();
  // Once, so that the file holds every setting before the log goes after them.
  view.OnAllStart();
  view.OnStop();
  demo.ServeUntilThePortsEnd();

  const TwoFiles files(demo.Folder());
  Figures usual, large;
  for (int round = 0; round < kRounds; ++round) {
    for (const bool withLog : {false, true}) {
      files.Use(withLog);
      Round(demo, withLog ? large : usual);
    }
  }
  files.Use(false);
  MeasureLoad(demo, usual);
  files.Use(true);
  MeasureLoad(demo, large);

  std::printf("RunConfig.ini: %ju bytes, and %ju bytes with the log; median of %d rounds\n",
              files.Size(false), files.Size(true), kRounds);
  std::printf("%-36s %12s %14s\n", "", "usual", "with the log");
  Print("All Start, window frozen", usual.allStartMs, large.allStartMs, "(target <= 1.2)");
  Print("All Start, GUI thread's processor", usual.allStartCpuMs, large.allStartCpuMs,
        "(target <= 1.2)");
  Print("handler's save, nothing changed", usual.saveUnchangedMs, large.saveUnchangedMs,
        "(target <= 1.2)");
  Print("handler's save, Baudrate changed", usual.saveChangedMs, large.saveChangedMs, "");
  Print("start-up read of every setting", {usual.loadMs}, {large.loadMs}, "");
  std::printf(
      "kept after the start-up read: %zu bytes (usual), %zu bytes (with the log); resident "
      "memory grew %ld kB and %ld kB\n",
      usual.keptBytes, large.keptBytes, usual.residentGrowthKb, large.residentGrowthKb);
  return 0;
}
