// What the operator feels: the whole download of a 512 KiB image through the real window
// (offscreen) against zdu-sim paced at 115200 baud, beside a minimal host that makes the same
// exchanges on the same simulator in the same run (each host twice, about seven minutes). The ratio
// of the two end-to-end times is the window's own cost (target 1.01 at most); the difference per
// exchange is the time the window's host code adds to each exchange.
//
// Both hosts run the design's road: four connections (identify, command 17, write and read
// back, restart), each with "BINARY\r" and its pre-reads, so the fixed waits of the protocol
// (a pre-read that nobody answers ends after 401 ms) are the same on both sides.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FirmwareImage.h"
#include "Main.h"
#include "QtBenchmarks.h"
#include "SimProcess.h"
#include "win32/dialogs.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kImageSize = 512 * 1024;
constexpr std::uint32_t kChunk = 256;
constexpr std::uint32_t kChunks = kImageSize / kChunk;
constexpr int kBaud = 115200;
// Identify, command 17, the chunks written and read back, restart.
constexpr std::uint32_t kExchanges = 1 + 1 + 2 * kChunks + 1;

// The bytes on the wire of the whole road, request and reply, at ten bits a byte.
double WireSeconds() {
  const double bytes = (5 + 93)                          // identify
                       + (5 + 6)                         // command 17
                       + kChunks * ((kChunk + 11) + 13)  // image write
                       + kChunks * (13 + (kChunk + 11))  // read-back
                       + (6 + 6)                         // restart
                       + 4 * 7;                          // "BINARY\r" of each connection
  return bytes * 10 / kBaud;
}

// --- the minimal host: the same exchanges with nothing around them ---------------------------

class MinimalHost {
 public:
  explicit MinimalHost(const std::string& device) : device_(device) {}

  bool RunRoad(const Bytes& image) {
    Bytes identity;
    if (!Connect() || !PreRead() || !Command(5, {}, 93, identity)) return Disconnect(false);
    Disconnect(true);
    Bytes status;
    if (!Connect() || !PreRead() || !Command(17, {}, 6, status)) return Disconnect(false);
    Disconnect(true);
    if (!Connect() || !PreRead()) return Disconnect(false);
    for (std::uint32_t offset = 0; offset < kImageSize; offset += kChunk) {
      Bytes payload = Address(offset);
      payload.insert(payload.end(), image.begin() + offset, image.begin() + offset + kChunk);
      if (!Command(3, payload, 13, status)) return Disconnect(false);
    }
    if (!PreRead()) return Disconnect(false);
    Bytes chunk;
    for (std::uint32_t offset = 0; offset < kImageSize; offset += kChunk) {
      Bytes payload = Address(offset);
      payload.insert(payload.end(), {0, 0});
      if (!Command(4, payload, kChunk + 11, chunk)) return Disconnect(false);
      if (!std::equal(chunk.begin() + 10, chunk.end() - 1, image.begin() + offset))
        return Disconnect(false);
    }
    Disconnect(true);
    if (!Connect() || !PreRead() || !Command(16, {0}, 6, status)) return Disconnect(false);
    return Disconnect(true);
  }

 private:
  static Bytes Address(std::uint32_t offset) {
    return {static_cast<std::uint8_t>(offset),       static_cast<std::uint8_t>(offset >> 8),
            static_cast<std::uint8_t>(offset >> 16), static_cast<std::uint8_t>(offset >> 24),
            static_cast<std::uint8_t>(kChunk),       static_cast<std::uint8_t>(kChunk >> 8)};
  }

  bool Connect() {
    fd_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return false;
    termios line{};
    ::tcgetattr(fd_, &line);
    ::cfmakeraw(&line);
    ::cfsetspeed(&line, B115200);
    line.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(fd_, TCSANOW, &line);
    ::tcflush(fd_, TCIOFLUSH);
    return ::write(fd_, "BINARY\r", 7) == 7;
  }

  bool Disconnect(bool result) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return result;
  }

  // The design's pre-read: one byte, or its time-out of 401 ms.
  bool PreRead() {
    Bytes byte;
    Read(1, byte);
    return true;
  }

  bool Command(std::uint8_t command, const Bytes& payload, std::size_t replyLength, Bytes& reply) {
    Bytes frame = {0x05, command, static_cast<std::uint8_t>(payload.size()),
                   static_cast<std::uint8_t>(payload.size() >> 8)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    std::uint8_t check = 0;
    for (std::size_t i = 1; i < frame.size(); ++i) check ^= frame[i];
    frame.push_back(static_cast<std::uint8_t>(0x100 - check));
    ::tcflush(fd_, TCIOFLUSH);
    if (::write(fd_, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
      return false;
    return Read(replyLength, reply) == replyLength && reply[1] == command;
  }

  // Until count bytes are there, or 400 ms plus 1 ms a byte have passed.
  std::size_t Read(std::size_t count, Bytes& bytes) {
    bytes.assign(count, 0);
    std::size_t received = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(400 + count);
    while (received < count) {
      const ssize_t n = ::read(fd_, bytes.data() + received, count - received);
      if (n > 0) {
        received += static_cast<std::size_t>(n);
        continue;
      }
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      pollfd watch{fd_, POLLIN, 0};
      ::poll(&watch, 1, static_cast<int>(left.count()));
    }
    return received;
  }

  std::string device_;
  int fd_ = -1;
};

// --- the window ----------------------------------------------------------------------------

struct PacedBench {
  PacedBench() : sim({"--baud", std::to_string(kBaud)}) {
    folder =
        std::filesystem::temp_directory_path() / ("tornavel-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    ::setenv("SERIALCOMM", ("COM2=" + sim.Device()).c_str(), 1);
    win32::SetMessageBoxHandler([this](const win32::MessageBoxRequest&) {
      ++boxes;
      return IDOK;
    });
    file = testsupport::SimulatorImage(kImageSize);
    file.WriteTo((folder / "image.bin").string());
    Form1 = new TForm1(Application);
    Form1->Show();
    QCoreApplication::processEvents();
  }
  ~PacedBench() {
    delete Form1;
    Form1 = nullptr;
    win32::SetMessageBoxHandler({});
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // Seconds of the whole download through the window; negative when it did not succeed.
  double WindowDownload() {
    // The image is opened as the operator opens it.
    win32::SetFileDialogHandler([this](const win32::FileDialogRequest&) {
      return std::optional<std::string>((folder / "image.bin").string());
    });
    Form1->FileOpen1->Execute();
    win32::SetFileDialogHandler({});
    if (!Form1->Download->Enabled()) return -1;
    const auto start = Clock::now();
    Form1->Download->Execute();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const bool restarted =
        Form1->LabelOnForm->Caption().str() == "Перезагрузка устройства инициирована";
    return restarted && boxes == 0 ? seconds : -1;
  }

  double MinimalDownload() {
    MinimalHost host(sim.Device());
    const auto start = Clock::now();
    const bool done = host.RunRoad(file.Image);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return done ? seconds : -1;
  }

  SimProcess sim;
  std::filesystem::path folder;
  testsupport::FirmwareImage file;
  int boxes = 0;
};

// Window, minimal, minimal, window: a drift of the machine's load over the run weighs on both
// alike; the better time of each host counts.
void PacedDownload512KiBAt115200(benchmark::State& state) {
  PacedBench bench;
  double window = 1e9;
  double minimal = 1e9;
  for (auto _ : state) {
    for (bool windowFirst : {true, false}) {
      for (bool windowsTurn : {windowFirst, !windowFirst}) {
        const double seconds = windowsTurn ? bench.WindowDownload() : bench.MinimalDownload();
        if (seconds < 0) {
          const std::string host = windowsTurn ? "the window" : "the minimal host";
          state.SkipWithError(
              (host + "'s download failed: " + Form1->LabelOnForm->Caption().str()).c_str());
          return;
        }
        (windowsTurn ? window : minimal) = std::min(windowsTurn ? window : minimal, seconds);
      }
    }
  }
  state.counters["window_s"] = window;
  state.counters["minimal_s"] = minimal;
  state.counters["wire_s"] = WireSeconds();
  state.counters["ratio"] = window / minimal;
  state.counters["window_extra_us_per_exchange"] = (window - minimal) / kExchanges * 1e6;
  state.counters["minimal_over_wire_us_per_exchange"] =
      (minimal - WireSeconds()) / kExchanges * 1e6;
}

BENCHMARK(PacedDownload512KiBAt115200)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return RunQtBenchmarks(argc, argv);
}
