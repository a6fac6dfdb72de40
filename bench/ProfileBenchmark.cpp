// mirandol's start-up read of RunConfig.ini (every [RUN] key once, as CRunConfig::Load does)
// when the file is 50 MB: garbage bytes, or a mistake such as a log written into it. The
// target is a start-up under a second, against 10 to 40 s when each key costs a whole parse.
// Each round begins as a start-up does, with a file that this process has not read yet.
//
// Then what a run writes into a RunConfig.ini of the usual size, each written file flushed to
// the disk: a handler's CRunConfig::Save (its twenty keys, each written on its own, one of them
// changed) and a port worker's PortState write.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "RunConfig.h"

namespace {

constexpr std::size_t kFileSize = 50u << 20;

std::string Garbage() {
  std::string content(kFileSize, '\0');
  std::uint32_t state = 12345;
  for (char& c : content) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 23);
  }
  return content;
}

// The real settings, then a log that went into the file by mistake.
std::string LogInTheFile() {
  std::string content =
      "[RUN]\r\nPORT=3\r\nDownLoadFileName=C:\\fw\\TK_Unified_DA.bin\r\nBaudrate=2\r\n";
  for (int line = 0; content.size() < kFileSize; ++line)
    content += "Trace" + std::to_string(line) + "=port 3 stage 2 progress 57 %\r\n";
  return content;
}

class WorkFolder {
 public:
  explicit WorkFolder(const std::string& content) {
    std::string pattern = (std::filesystem::temp_directory_path() / "profilebench.XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    std::ofstream(path_ / "RunConfig.ini", std::ios::binary) << content;
  }
  ~WorkFolder() { std::filesystem::remove_all(path_); }

  // A new modification time, so that the next load reads the file as a fresh process would;
  // then a pause, since a file changed a moment ago is read again until its times settle.
  void Touch() {
    const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    ::utimensat(AT_FDCWD, (path_ / "RunConfig.ini").c_str(), now, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

void Load(benchmark::State& state, const std::string& content) {
  WorkFolder folder(content);
  for (auto _ : state) {
    state.PauseTiming();
    folder.Touch();
    CRunConfig config;
    folder.Path().copy(config.WorkDir, sizeof config.WorkDir - 1);
    state.ResumeTiming();
    config.Load();
    benchmark::DoNotOptimize(config.PORT);
  }
}

void LoadGarbage(benchmark::State& state) {
  Load(state, Garbage());
}
void LoadLogInTheFile(benchmark::State& state) {
  Load(state, LogInTheFile());
}

BENCHMARK(LoadGarbage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LoadLogInTheFile)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr char kUsualRunConfig[] =
    "[RUN]\r\nPORT=3\r\nMultiChip=0\r\nJudge Flash=0\r\nBROMLog=0\r\nENGLog=0\r\n"
    "DownLoadFileName=C:\\fw\\TK_Unified_DA.bin\r\nDownLoadFileName2=C:\\fw\\scatter.txt\r\n"
    "DownLoadRomFileName=C:\\fw\\ROM\r\nCheckECOVer=0\r\nCrystalAFC=1\r\nBaudrate=2\r\n"
    "PortState3=0\r\nPortState4=0\r\nPortState5=0\r\n";

void SaveWithOneChange(benchmark::State& state) {
  WorkFolder folder(kUsualRunConfig);
  CRunConfig config;
  folder.Path().copy(config.WorkDir, sizeof config.WorkDir - 1);
  config.Load();
  for (auto _ : state) {
    config.Baudrate = (config.Baudrate + 1) % 5;
    config.Save();
  }
}

void WritePortState(benchmark::State& state) {
  WorkFolder folder(kUsualRunConfig);
  CRunConfig config;
  folder.Path().copy(config.WorkDir, sizeof config.WorkDir - 1);
  config.Load();
  int stage = 0;
  for (auto _ : state) benchmark::DoNotOptimize(config.WritePortState(5, stage = (stage + 1) % 3));
}

BENCHMARK(SaveWithOneChange)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(WritePortState)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
