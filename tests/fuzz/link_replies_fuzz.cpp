// The flasher's link worker against whatever a controller may answer. The port is a
// pseudo-terminal inside this process: a responder on its other side answers each request
// with the next reply of the input. Input: the operation (mod 11), the flash area, the data
// size in 4-byte units, then replies, each a 16-bit little-endian length and its bytes. The
// port's time-outs are a few milliseconds, so a short or missing reply costs little.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "ComCtrls.h"
#include "ComPort.h"
#include "FuzzTarget.h"
#include "Readdata.h"
#include "StdCtrls.h"

namespace {

// The controller's side of the port.
class Pseudoterminal {
 public:
  Pseudoterminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) std::abort();
    ::setenv("SERIALCOMM", (std::string("COM9=") + ::ptsname(master_)).c_str(), 1);
  }
  int Master() const { return master_; }

 private:
  int master_ = -1;
};

// Answers every request but "BINARY\r" with the next reply, until stopped.
class Responder {
 public:
  Responder(int master, std::vector<std::string> replies)
      : master_(master), replies_(std::move(replies)), thread_([this] { Run(); }) {}
  ~Responder() {
    stop_ = true;
    thread_.join();
  }
  std::size_t Answered() const { return next_; }

 private:
  void Run() {
    char buffer[4096];
    while (!stop_) {
      pollfd wait{master_, POLLIN, 0};
      if (::poll(&wait, 1, 1) <= 0) continue;
      if ((wait.revents & POLLIN) == 0) {  // the worker has no open port just now
        ::usleep(100);
        continue;
      }
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      if (std::string(buffer, static_cast<std::size_t>(n)).find("BINARY\r") != std::string::npos)
        continue;
      if (next_ >= replies_.size()) continue;
      const std::string& reply = replies_[next_++];
      if (!reply.empty() && ::write(master_, reply.data(), reply.size()) < 0) continue;
    }
  }

  int master_;
  std::vector<std::string> replies_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> next_{0};
  std::thread thread_;
};

struct Link {
  Link()
      : port(new TComPort(nullptr)),
        progress(new TProgressBar(nullptr)),
        label(new TLabel(nullptr)) {
    port->SetPort("COM9");
    port->SetBaudRate(115200);
    TComTimeouts timeouts;
    timeouts.ReadInterval = 2;
    timeouts.ReadTotalConstant = 3;
    timeouts.WriteTotalConstant = 50;
    port->SetTimeouts(timeouts);
  }
  Pseudoterminal terminal;
  TComPort* port;
  TProgressBar* progress;
  TLabel* label;
};

}  // namespace

FUZZ_TARGET(link_replies) {
  if (size < 3) return 0;
  fuzzing::EnsureGuiThread();
  static Link link;
  const auto operation = static_cast<std::int8_t>(data[0] % 11);
  const auto area = static_cast<std::int8_t>(data[1] % 8);
  const std::uint32_t dataSize = 4u * data[2];
  std::vector<std::string> replies;
  for (std::size_t at = 3; at + 2 <= size && replies.size() < 64;) {
    const std::size_t length = std::min<std::size_t>(data[at] | data[at + 1] << 8, size - at - 2);
    replies.emplace_back(reinterpret_cast<const char*>(data + at + 2), length);
    at += 2 + length;
  }
  std::vector<std::uint8_t> buffer(dataSize + 1, 0xA5);  // one byte past the data, to watch
  std::unique_ptr<TReadData> worker;
  if (operation <= 2) {
    worker = std::make_unique<TReadData>(true, operation, area, buffer.data(), dataSize, 0,
                                         link.port, link.progress, link.label);
  } else {
    worker = std::make_unique<TReadData>(true, operation, buffer.data(), dataSize, link.port,
                                         link.label);
  }
  unsigned result;
  std::size_t answered;
  {
    Responder responder(link.terminal.Master(), replies);
    worker->Resume();
    result = worker->WaitFor();
    answered = responder.Answered();
  }
  FUZZ_CHECK(buffer[dataSize] == 0xA5);  // nothing written beyond the data
  FUZZ_CHECK(result == 0 || result == 1);
  // Every operation's success rests on a framed reply, which begins with the start byte.
  if (result == 0) {
    FUZZ_CHECK(
        std::any_of(replies.begin(), replies.begin() + static_cast<std::ptrdiff_t>(answered),
                    [](const std::string& reply) { return !reply.empty() && reply[0] == '\x05'; }));
  }
  FUZZ_CHECK(!link.port->Connected());
  return 0;
}
