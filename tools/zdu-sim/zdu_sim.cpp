// zdu-sim: a ZDU controller on a pseudo-terminal, for tests and the demo.
//
// It prints the device to open on its first output line (and links it at --link PATH),
// waits for "BINARY\r" and then answers the frame protocol from its own memory. Faults
// can be injected per command; every unit received (a frame, or a text up to its "\r") can
// be logged in hex, one per line. With --baud N it answers as late as a line of N baud would
// let it (10 bits a byte, the request and then the reply).
//
// The simulator never holds the device side of its pseudo-terminal: the host is the line's
// only user. When the host closes the device the simulator sees the hang-up and waits for the
// next open, keeping its memory.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kStartByte = 0x05;
constexpr std::size_t kIdentitySize = 88;
constexpr std::size_t kMaxPayload = 295;
constexpr std::uint32_t kAreaLimit = 16u << 20;  // bytes of flash per area

enum class FaultKind { Silent, Short, Check, Echo, Address, Count, Status, Corrupt, Length, Drop };

struct Fault {
  FaultKind kind;
  int value = 0;               // status code, or frames answered before the drop
  std::optional<int> command;  // only frames of this command, all when empty
  std::optional<int> times;    // applies this often, always when empty
};

struct Options {
  std::string link;
  std::string log;
  std::string binaryReply;  // bytes sent after "BINARY\r"
  long baud = 0;            // 0: answer at once
  Bytes identity = Bytes(kIdentitySize, 0);
  std::vector<Fault> faults;
};

volatile std::sig_atomic_t stopRequested = 0;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "zdu-sim: %s\n", message.c_str());
  std::exit(2);
}

long ParseNumber(const std::string& text, const char* what) {
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || errno != 0) Fail(std::string("bad ") + what + ": " + text);
  return value;
}

void PutU16(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  bytes[offset] = value & 0xFF;
  bytes[offset + 1] = (value >> 8) & 0xFF;
}

void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  PutU16(bytes, offset, value & 0xFFFF);
  PutU16(bytes, offset + 2, value >> 16);
}

std::uint32_t GetU16(const Bytes& bytes, std::size_t offset) {
  return bytes[offset] | (bytes[offset + 1] << 8);
}

std::uint32_t GetU32(const Bytes& bytes, std::size_t offset) {
  return GetU16(bytes, offset) | (GetU16(bytes, offset + 2) << 16);
}

void PutText(Bytes& bytes, std::size_t offset, std::size_t size, const std::string& text) {
  if (text.size() > size)
    Fail("text longer than its field of " + std::to_string(size) + ": " + text);
  std::fill_n(bytes.begin() + offset, size, 0);
  std::copy(text.begin(), text.end(), bytes.begin() + offset);
}

Bytes ParseHex(const std::string& text) {
  Bytes bytes;
  std::string digits;
  for (char c : text) {
    if (c != ' ' && c != ':') digits += c;
  }
  if (digits.size() % 2 != 0) Fail("odd number of hex digits: " + text);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(ParseNumber("0x" + digits.substr(i, 2), "hex")));
  }
  return bytes;
}

Fault ParseFault(std::string text) {
  Fault fault{};
  if (auto star = text.find('*'); star != std::string::npos) {
    fault.times = static_cast<int>(ParseNumber(text.substr(star + 1), "fault count"));
    text.erase(star);
  }
  if (auto at = text.find('@'); at != std::string::npos) {
    fault.command = static_cast<int>(ParseNumber(text.substr(at + 1), "fault command"));
    text.erase(at);
  }
  std::string name = text;
  if (auto eq = text.find('='); eq != std::string::npos) {
    name = text.substr(0, eq);
    fault.value = static_cast<int>(ParseNumber(text.substr(eq + 1), "fault value"));
  }
  static const std::map<std::string, FaultKind> kinds = {
      {"silent", FaultKind::Silent}, {"short", FaultKind::Short},     {"check", FaultKind::Check},
      {"echo", FaultKind::Echo},     {"address", FaultKind::Address}, {"count", FaultKind::Count},
      {"status", FaultKind::Status}, {"corrupt", FaultKind::Corrupt}, {"length", FaultKind::Length},
      {"drop", FaultKind::Drop},
  };
  auto kind = kinds.find(name);
  if (kind == kinds.end()) Fail("unknown fault: " + name);
  fault.kind = kind->second;
  return fault;
}

void Usage() {
  std::puts(
      "usage: zdu-sim [options]\n"
      "  --link PATH            also make PATH a symbolic link to the device\n"
      "  --log FILE             append every unit received (hex, one a line)\n"
      "  --binary-reply HEX     bytes sent in answer to \"BINARY\\r\"\n"
      "  --baud N               answer as a line of N baud would (10 bits a byte)\n"
      "  --identity-file FILE   the 88-byte identity record\n"
      "  --device TEXT  --modification TEXT  --date TEXT  --country TEXT  --imei TEXT\n"
      "  --hard-ver N  --soft-ver N  --bl-ver N   (16-bit, e.g. 0x0105)\n"
      "  --serial A,B,C,D       the unique identifier (four 32-bit numbers)\n"
      "  --fault KIND[=N][@CMD][*TIMES]   (repeatable)\n"
      "      silent | short | check | echo | address | count | status=N | corrupt | length\n"
      "      drop=N: answer N frames, then drop the line when the next one arrives");
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  PutText(options.identity, 0, 9, "ZDU100");
  PutText(options.identity, 9, 9, "STD");
  PutU16(options.identity, 18, 0x0100);
  PutU16(options.identity, 20, 0x0100);
  PutU16(options.identity, 22, 0x0100);
  PutText(options.identity, 24, 12, "01.01.2024");
  PutText(options.identity, 36, 4, "643");
  PutText(options.identity, 56, 16, "012345678901234");
  for (int i = 0; i < 4; ++i) PutU32(options.identity, 72 + 4 * i, i + 1);

  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      Usage();
      std::exit(0);
    }
    if (i + 1 >= argc) Fail("missing value after " + option);
    std::string value = argv[++i];
    Bytes& id = options.identity;
    if (option == "--link") {
      options.link = value;
    } else if (option == "--log") {
      options.log = value;
    } else if (option == "--baud") {
      options.baud = ParseNumber(value, "baud rate");
      if (options.baud <= 0) Fail("bad baud rate: " + value);
    } else if (option == "--binary-reply") {
      Bytes reply = ParseHex(value);
      options.binaryReply.assign(reply.begin(), reply.end());
    } else if (option == "--identity-file") {
      std::ifstream file(value, std::ios::binary);
      Bytes record((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      if (!file.eof() && !file) Fail("cannot read " + value);
      if (record.size() != kIdentitySize) Fail(value + " does not hold 88 bytes");
      id = record;
    } else if (option == "--device") {
      PutText(id, 0, 9, value);
    } else if (option == "--modification") {
      PutText(id, 9, 9, value);
    } else if (option == "--hard-ver") {
      PutU16(id, 18, ParseNumber(value, "version"));
    } else if (option == "--soft-ver") {
      PutU16(id, 20, ParseNumber(value, "version"));
    } else if (option == "--bl-ver") {
      PutU16(id, 22, ParseNumber(value, "version"));
    } else if (option == "--date") {
      PutText(id, 24, 12, value);
    } else if (option == "--country") {
      PutText(id, 36, 4, value);
    } else if (option == "--imei") {
      PutText(id, 56, 16, value);
    } else if (option == "--serial") {
      std::size_t start = 0;
      for (int k = 0; k < 4; ++k) {
        std::size_t comma = value.find(',', start);
        if ((k < 3) != (comma != std::string::npos)) Fail("--serial needs four numbers");
        PutU32(id, 72 + 4 * k, ParseNumber(value.substr(start, comma - start), "serial"));
        start = comma + 1;
      }
    } else if (option == "--fault") {
      options.faults.push_back(ParseFault(value));
    } else {
      Fail("unknown option " + option + " (see --help)");
    }
  }
  return options;
}

std::uint8_t CheckByte(const Bytes& frame, std::size_t first, std::size_t last) {
  std::uint8_t x = 0;
  for (std::size_t i = first; i <= last; ++i) x ^= frame[i];
  return static_cast<std::uint8_t>(0x100 - x);
}

// A frame: start byte, command, payload length, payload, check byte.
Bytes MakeFrame(std::uint8_t command, const Bytes& payload) {
  Bytes frame(payload.size() + 5);
  frame[0] = kStartByte;
  frame[1] = command;
  PutU16(frame, 2, static_cast<std::uint32_t>(payload.size()));
  std::copy(payload.begin(), payload.end(), frame.begin() + 4);
  frame.back() = CheckByte(frame, 1, frame.size() - 2);
  return frame;
}

int WriteArea(int command) {
  static const std::map<int, int> areas = {{6, 1}, {1, 2}, {3, 3}, {8, 4}, {18, 5}, {10, 6}};
  auto area = areas.find(command);
  return area == areas.end() ? 0 : area->second;
}

int ReadArea(int command) {
  static const std::map<int, int> areas = {{7, 1}, {2, 2}, {4, 3}, {9, 4}, {19, 5}, {11, 6}};
  auto area = areas.find(command);
  return area == areas.end() ? 0 : area->second;
}

class Controller {
 public:
  explicit Controller(Options options) : options_(std::move(options)) {
    if (!options_.log.empty()) {
      log_ = std::fopen(options_.log.c_str(), "a");
      if (!log_) Fail("cannot open log " + options_.log + ": " + std::strerror(errno));
    }
  }

  // The host closed the line: a unit it had only begun is dropped.
  void HangUp() { input_.clear(); }

  // Feeds received bytes; returns false when the line is to be dropped.
  bool Receive(const std::uint8_t* data, std::size_t size, std::string& out) {
    input_.insert(input_.end(), data, data + size);
    while (!input_.empty()) {
      if (binary_ && input_[0] == kStartByte) {
        if (input_.size() < 4) return true;
        std::size_t length = GetU16(input_, 2);
        if (length > kMaxPayload) {
          Log(Bytes(input_.begin(), input_.begin() + 1));
          input_.erase(input_.begin());
          continue;
        }
        if (input_.size() < length + 5) return true;
        Bytes frame(input_.begin(), input_.begin() + length + 5);
        input_.erase(input_.begin(), input_.begin() + length + 5);
        Log(frame);
        if (!Answer(frame, out)) return false;
      } else {
        auto end = std::find(input_.begin(), input_.end(), '\r');
        if (end == input_.end()) return true;
        Bytes text(input_.begin(), end + 1);
        input_.erase(input_.begin(), end + 1);
        Log(text);
        if (std::string(text.begin(), text.end()) == "BINARY\r") {
          binary_ = true;
          out += options_.binaryReply;
        }
      }
    }
    return true;
  }

 private:
  void Log(const Bytes& unit) {
    if (!log_) return;
    for (std::size_t i = 0; i < unit.size(); ++i) {
      std::fprintf(log_, i ? " %02X" : "%02X", unit[i]);
    }
    std::fputc('\n', log_);
    std::fflush(log_);
  }

  // The faults that apply to this frame, each counted once.
  std::vector<const Fault*> FaultsFor(int command) {
    std::vector<const Fault*> active;
    for (Fault& fault : options_.faults) {
      if (fault.command && *fault.command != command) continue;
      if (fault.times && *fault.times <= 0) continue;
      if (fault.kind == FaultKind::Drop) continue;
      if (fault.times) --*fault.times;
      active.push_back(&fault);
    }
    return active;
  }

  bool LineDrops() {
    for (const Fault& fault : options_.faults) {
      if (fault.kind == FaultKind::Drop && framesAnswered_ >= fault.value) return true;
    }
    return false;
  }

  bool Answer(const Bytes& frame, std::string& out) {
    if (LineDrops()) return false;
    ++framesAnswered_;
    if (frame.back() != CheckByte(frame, 1, frame.size() - 2)) return true;
    int command = frame[1];
    Bytes payload(frame.begin() + 4, frame.end() - 1);
    std::vector<const Fault*> faults = FaultsFor(command);
    auto has = [&](FaultKind kind) -> const Fault* {
      for (const Fault* fault : faults) {
        if (fault->kind == kind) return fault;
      }
      return nullptr;
    };

    std::optional<Bytes> replyPayload = Serve(command, payload, has(FaultKind::Corrupt));
    if (!replyPayload || has(FaultKind::Silent)) return true;
    Bytes& body = *replyPayload;
    bool imageReply = WriteArea(command) || ReadArea(command);
    const Fault* status = has(FaultKind::Status);
    if (status && WriteArea(command)) body[6] = static_cast<std::uint8_t>(status->value);
    if (status && IsCommandWrite(command)) body[0] = static_cast<std::uint8_t>(status->value);
    if (imageReply && has(FaultKind::Address)) PutU32(body, 0, GetU32(body, 0) + 1);
    if (imageReply && has(FaultKind::Count)) PutU16(body, 4, GetU16(body, 4) + 1);
    Bytes reply = MakeFrame(static_cast<std::uint8_t>(command), body);
    if (has(FaultKind::Echo)) reply[1] = static_cast<std::uint8_t>(reply[1] + 1);
    if (has(FaultKind::Length)) PutU16(reply, 2, 0xFFFF);
    if (has(FaultKind::Echo) || has(FaultKind::Length)) {
      reply.back() = CheckByte(reply, 1, reply.size() - 2);
    }
    if (has(FaultKind::Check)) reply.back() = static_cast<std::uint8_t>(reply.back() + 1);
    if (has(FaultKind::Short)) reply.pop_back();
    out.append(reply.begin(), reply.end());
    return true;
  }

  static bool IsCommandWrite(int command) {
    return command == 13 || command == 15 || command == 16 || command == 17 || command == 20;
  }

  // The reply payload for a request; nothing for a request the controller does not know.
  std::optional<Bytes> Serve(int command, const Bytes& payload, bool corrupt) {
    switch (command) {
      case 5:
        return options_.identity;
      case 12:
        return data12_;
      case 14:
        return data14_;
      case 13:
        data12_ = payload;
        return Bytes{0};
      case 15:
        data14_ = payload;
        return Bytes{0};
      case 16:
        binary_ = false;  // the controller restarts and waits for "BINARY\r" again
        return Bytes{0};
      case 17:
      case 20:
        return Bytes{0};
    }
    if (int area = WriteArea(command)) return WriteChunk(area, payload);
    if (int area = ReadArea(command)) return ReadChunk(area, payload, corrupt);
    return std::nullopt;
  }

  // Reply: address, count, status, one spare byte.
  Bytes WriteChunk(int area, const Bytes& payload) {
    Bytes reply(8, 0);
    if (payload.size() < 6) {
      reply[6] = 3;
      return reply;
    }
    std::uint32_t address = GetU32(payload, 0);
    std::uint32_t count = GetU16(payload, 4);
    PutU32(reply, 0, address);
    PutU16(reply, 4, count);
    if (payload.size() != count + 6) {
      reply[6] = 3;
    } else if (address > kAreaLimit || count > kAreaLimit - address) {
      reply[6] = 1;
    } else {
      Bytes& memory = areas_[area];
      if (memory.size() < address + count) memory.resize(address + count, 0xFF);
      std::copy(payload.begin() + 6, payload.end(), memory.begin() + address);
    }
    return reply;
  }

  // Reply: address, count, the data (erased flash reads 0xFF).
  std::optional<Bytes> ReadChunk(int area, const Bytes& payload, bool corrupt) {
    if (payload.size() != 8) return std::nullopt;
    std::uint32_t address = GetU32(payload, 0);
    std::uint32_t count = GetU16(payload, 4);
    if (count + 6 > kMaxPayload) return std::nullopt;
    Bytes reply(6 + count, 0xFF);
    PutU32(reply, 0, address);
    PutU16(reply, 4, count);
    const Bytes& memory = areas_[area];
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint64_t at = std::uint64_t{address} + i;
      if (at < memory.size()) reply[6 + i] = memory[at];
    }
    if (corrupt && count > 0) reply[6] ^= 0xFF;
    return reply;
  }

  Options options_;
  std::FILE* log_ = nullptr;
  Bytes input_;
  bool binary_ = false;
  int framesAnswered_ = 0;
  std::map<int, Bytes> areas_;
  Bytes data12_, data14_;
};

void OnSignal(int) {
  stopRequested = 1;
}

// The time a line of the given speed needs for the bytes received and for the replies, so that
// an exchange ends when it would on the wire: a received byte arrives no earlier than the one
// before it plus its ten bits, and a reply goes out whole once its last byte would have.
class LinePacing {
 public:
  using Clock = std::chrono::steady_clock;
  explicit LinePacing(long baud) : baud_(baud) {}

  void Received(std::size_t count) { received_ = std::max(received_, Clock::now()) + Bits(count); }
  // Blocks until a reply of this size, sent after what was received, would have arrived.
  void BeforeReply(std::size_t count) {
    if (baud_ <= 0 || count == 0) return;
    sent_ = std::max(sent_, received_) + Bits(count);
    std::this_thread::sleep_until(sent_);
  }
  void Reset() { received_ = sent_ = Clock::time_point(); }

 private:
  Clock::duration Bits(std::size_t count) const {
    if (baud_ <= 0) return Clock::duration::zero();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        static_cast<double>(count) * 10.0 / static_cast<double>(baud_)));
  }

  long baud_;
  Clock::time_point received_{};
  Clock::time_point sent_{};
};

// Between two connections: the pseudo-terminal reports a hang-up until the host opens its
// device again.
void WaitForNextOpen(int master) {
  while (!stopRequested) {
    pollfd watch{master, POLLIN, 0};
    if (::poll(&watch, 1, 0) >= 0 && !(watch.revents & POLLHUP)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd watch{fd, POLLOUT, 0};
      ::poll(&watch, 1, 100);
      continue;
    }
    if (n < 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  std::string link = options.link;

  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    Fail(std::string("cannot create a pseudo-terminal: ") + std::strerror(errno));
  }
  std::string device = ::ptsname(master);
  // Raw mode, set through the master side, keeps the line discipline from echoing or
  // translating before the host sets the line up; it stays between the host's connections.
  termios raw{};
  if (::tcgetattr(master, &raw) != 0) Fail(std::string("cannot set up ") + device);
  ::cfmakeraw(&raw);
  ::tcsetattr(master, TCSANOW, &raw);

  if (!link.empty()) {
    ::unlink(link.c_str());
    if (::symlink(device.c_str(), link.c_str()) != 0) {
      Fail("cannot link " + link + ": " + std::strerror(errno));
    }
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  std::printf("%s\n", device.c_str());
  std::fflush(stdout);

  LinePacing pacing(options.baud);
  Controller controller(std::move(options));
  std::array<std::uint8_t, 4096> buffer{};
  bool lineUp = true;
  while (lineUp && !stopRequested) {
    pollfd watch{master, POLLIN, 0};
    if (::poll(&watch, 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    ssize_t n = ::read(master, buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {  // the host has closed the device
      controller.HangUp();
      pacing.Reset();
      WaitForNextOpen(master);
      continue;
    }
    pacing.Received(static_cast<std::size_t>(n));
    std::string reply;
    lineUp = controller.Receive(buffer.data(), static_cast<std::size_t>(n), reply);
    if (!lineUp) break;
    pacing.BeforeReply(reply.size());
    WriteAll(master, reply);
  }
  ::close(master);
  if (!link.empty()) ::unlink(link.c_str());
  return 0;
}
