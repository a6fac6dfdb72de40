// Writing and reading back a 512 KiB image through the link worker against zdu-sim, which
// answers at once: 2048 image writes and 2048 read-backs of 256 bytes. The time per
// exchange is what the host adds to the wire time (about 25 ms per exchange at 115200 baud).
//
// The run of operation 1 also holds one fixed wait of the design: the pre-read before the
// read-back, which waits its 401 ms time-out because the controller sends nothing there.
// Operation 0 (read-back only) has no such wait.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ComPort.h"
#include "Forms.h"
#include "Main.h"
#include "QtBenchmarks.h"
#include "Readdata.h"
#include "SimProcess.h"
#include "win32/windows_messages.h"

namespace {

constexpr std::uint32_t kImageSize = 512 * 1024;
constexpr std::uint32_t kChunks = kImageSize / 256;

struct Bench {
  Bench() : sim({"--binary-reply", "06"}) {
    ::setenv("SERIALCOMM", ("COM7=" + sim.Device()).c_str(), 1);
    label = new TLabel(&form);
    label->SetParent(&form);
    progress = new TProgressBar(&form);
    progress->SetParent(&form);
    port = new TComPort(&form);
    port->SetPort("COM7");
    SetControllerLinkSettings(port);
    form.Show();
    QCoreApplication::processEvents();
    for (std::uint32_t i = 0; i < kImageSize; ++i) image[i] = static_cast<std::uint8_t>(i ^ i >> 9);
  }

  unsigned Run(int operation, std::uint8_t* data) {
    auto* worker = new TReadData(true, operation, 3, data, kImageSize, 0, port, progress, label);
    worker->SetPriority(tpNormal);
    worker->Resume();
    unsigned code = worker->WaitFor();
    delete worker;
    return code;
  }

  SimProcess sim;
  TForm form{nullptr};
  TLabel* label;
  TProgressBar* progress;
  TComPort* port;
  std::vector<std::uint8_t> image = std::vector<std::uint8_t>(kImageSize);
};

// Lives inside main, while the Qt application does.
std::unique_ptr<Bench> theBench;

Bench& TheBench() {
  if (!theBench) theBench = std::make_unique<Bench>();
  return *theBench;
}

void ReportPerExchange(benchmark::State& state, std::uint32_t exchanges) {
  state.counters["per_exchange"] = benchmark::Counter(
      exchanges, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void WriteAndReadBack512KiB(benchmark::State& state) {
  Bench& bench = TheBench();
  for (auto _ : state) {
    if (bench.Run(1, bench.image.data()) != 0) state.SkipWithError("operation 1 failed");
  }
  ReportPerExchange(state, 2 * kChunks);
}

void ReadBack512KiB(benchmark::State& state) {
  Bench& bench = TheBench();
  std::vector<std::uint8_t> copy(kImageSize);
  for (auto _ : state) {
    if (bench.Run(0, copy.data()) != 0) state.SkipWithError("operation 0 failed");
  }
  ReportPerExchange(state, kChunks);
}

BENCHMARK(WriteAndReadBack512KiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ReadBack512KiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return RunQtBenchmarks(argc, argv, [] { theBench.reset(); });
}
