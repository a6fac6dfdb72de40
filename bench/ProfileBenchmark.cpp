// mirandol's start-up read of RunConfig.ini (every [RUN] key once, as CRunConfig::Load does)
// when the file is 50 MB: garbage bytes, or a mistake such as a log written into it. The
// target is a start-up that reads the file once, not once per key: under a second, against 10
// to 40 s when each key costs a whole read. Each round begins as a start-up does, with a file
// that this process has not read yet.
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

}  // namespace

BENCHMARK_MAIN();
