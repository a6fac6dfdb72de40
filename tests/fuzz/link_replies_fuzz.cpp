// The flasher's link worker against whatever a controller may answer, checked against a model
// of the frame protocol and the worker's operations: the requests the controller gets, the
// last status text, its colour, the exit code, the data buffer and the progress bar after the
// run.
//
// The port is a pseudo-terminal inside this process: a responder on its other side answers
// "BINARY\r" with one byte (so that the pre-read need not wait) and each request frame with
// the next reply of the input. Input: the operation (mod 11), the flash area (mod 8, so 0 and
// 7 are refused), the data size in 4-byte units, then replies, each a 16-bit little-endian
// length and its bytes. A run in which every read gets its whole reply uses the controller's
// real time-outs, since it never waits for them. A run with short or missing replies first
// uses time-outs of a few milliseconds; a controller side that is late under load can make
// such a run differ from the model, so one that differs is repeated with the real time-outs,
// and that run must agree.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "ComCtrls.h"
#include "ComPort.h"
#include "FuzzTarget.h"
#include "Readdata.h"
#include "StdCtrls.h"

namespace {

using Bytes = std::string;

constexpr std::uint32_t kBaseAddress = 0x00A5C300;  // of the image operations
constexpr std::uint8_t kCanary = 0x5A;              // the byte past the data buffer

// What the model and a run of the worker agree on.
struct Outcome {
  std::vector<Bytes> requests;  // the frames the controller received, in order
  std::string text;             // the status line after the run
  TColor colour = clBlack;
  unsigned exitCode = 1;
  Bytes data;  // the data buffer and the byte past it
  int position = 0;
  int max = 0;

  bool operator==(const Outcome&) const = default;
};

struct Input {
  int operation;
  int area;
  std::uint32_t size;
  std::vector<Bytes> replies;
};

Input Parse(const std::uint8_t* data, std::size_t size) {
  Input input{data[0] % 11, data[1] % 8, 4u * data[2], {}};
  for (std::size_t at = 3; at + 2 <= size && input.replies.size() < 64;) {
    const std::size_t length = std::min<std::size_t>(data[at] | data[at + 1] << 8, size - at - 2);
    input.replies.emplace_back(reinterpret_cast<const char*>(data + at + 2), length);
    at += 2 + length;
  }
  return input;
}

// The data buffer before the run: a pattern that shows where each byte went, and the canary.
Bytes InitialData(std::uint32_t size) {
  Bytes data(size + 1, static_cast<char>(kCanary));
  for (std::uint32_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 + 1);
  return data;
}

// The progress bar before every run; the command operations leave it so.
constexpr int kIdlePosition = 7;
constexpr int kIdleMax = 100;

// --- The model ------------------------------------------------------------------------------

std::uint8_t Byte(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}

Bytes Little(std::uint32_t value, int count) {
  Bytes bytes;
  for (int i = 0; i < count; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  return bytes;
}

std::uint32_t LittleAt(const Bytes& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count; i-- > 0;) value = value << 8 | Byte(bytes, at + i);
  return value;
}

// Minus the XOR of the bytes, modulo 256.
std::uint8_t CheckByte(const Bytes& bytes, std::size_t from, std::size_t to) {
  std::uint8_t xored = 0;
  for (std::size_t i = from; i < to; ++i) xored ^= Byte(bytes, i);
  return static_cast<std::uint8_t>(0x100 - xored);
}

Bytes Frame(std::uint8_t command, const Bytes& payload) {
  Bytes frame = "\x05" + Bytes(1, static_cast<char>(command)) + Little(payload.size(), 2) + payload;
  return frame + static_cast<char>(CheckByte(frame, 1, frame.size()));
}

const char kNoAnswer[] = "Нет ответа от устройства";
const char kNoCorrectAnswer[] = "Нет корректного ответа от устройства";
const char kTransferCode1[] = "Ошибка передачи данных, код 1";
const char kTransferCode2[] = "Ошибка передачи данных, код 2";
const char kTransferCode3[] = "Ошибка передачи данных, код 3";
const char kFlashFailure[] = "Внутренняя ошибка взаимодействия с FLASH памятью";
const char kPasswordRequired[] =
    "Взаимодействие запрещено без указания пароля, команды чтения/записи и ряд управляющих "
    "команд не могут быть выполнены";

class Model {
 public:
  explicit Model(const Input& input) : input_(input) {
    outcome_.data = InitialData(input.size);
    outcome_.position = kIdlePosition;
    outcome_.max = kIdleMax;
  }

  Outcome Run() {
    switch (input_.operation) {
      case 0:
        if (Bytes image; ReadImage(&image)) {
          std::copy(image.begin(), image.end(), outcome_.data.begin());
          Succeed("Данные считаны успешно");
        }
        break;
      case 1:
        if (Bytes image; WriteImage() && ReadImage(&image))
          Compare(image, "Программирование завершено успешно",
                  "Ошибка, найдены несоответствия в данных");
        break;
      case 2:
        if (Bytes image; ReadImage(&image))
          Compare(image, "Данные в памяти контроллера аналогичны текущим",
                  "Данные в памяти контроллера отличаются от текущих");
        break;
      default: {
        // Operations 3 to 10: one command exchange each.
        struct Command {
          std::uint8_t code;
          bool write;
          const char* success;
        };
        static constexpr Command kCommands[] = {
            {5, false, "Версия устройства считана"},
            {12, false, "Данные считаны"},
            {13, true, "Данные переданы"},
            {14, false, "Данные считаны"},
            {15, true, "Данные переданы"},
            {16, true, "Перезагрузка устройства инициирована"},
            {17, true, "Данные переданы"},
            {20, true, "Данные переданы"},
        };
        const Command& command = kCommands[input_.operation - 3];
        if (command.write)
          CommandWrite(command.code, command.success);
        else
          CommandRead(command.code, command.success);
      }
    }
    return outcome_;
  }

  // The reads of the run that end with a time-out, as the reply is short or missing.
  int TimedOutReads() const { return timedOutReads_; }

 private:
  void Succeed(const char* text) {
    outcome_.text = text;
    outcome_.colour = clBlue;
    outcome_.exitCode = 0;
  }
  bool Fail(const char* text) {
    outcome_.text = text;
    outcome_.colour = clRed;
    return false;
  }

  // Up to three attempts while the reply is short; each sends the request, and the next reply
  // of the input answers it. What the worker reads of the last one.
  Bytes Exchange(const Bytes& request, std::size_t expected) {
    Bytes received;
    for (int attempt = 0; attempt < 3 && (attempt == 0 || received.size() != expected); ++attempt) {
      outcome_.requests.push_back(request);
      received = next_ < input_.replies.size() ? input_.replies[next_++].substr(0, expected) : "";
      if (received.size() != expected) ++timedOutReads_;
    }
    return received;
  }

  // A whole reply with a good check byte, else the failure text of a short or a bad reply.
  bool Whole(const Bytes& reply, std::size_t expected, const char* shortText) {
    if (reply.size() != expected) return Fail(shortText);
    if (CheckByte(reply, 1, expected - 1) != Byte(reply, expected - 1)) return Fail(kTransferCode2);
    return true;
  }
  const char* ShortCommandReply(const Bytes& reply) const {
    return reply.empty() ? kNoAnswer : kNoCorrectAnswer;
  }

  // The exchange's buffers hold 300 bytes, so a command payload holds 295 at most.
  bool FitsCommandFrame() { return input_.size <= 295 || Fail(kTransferCode3); }

  void CommandRead(std::uint8_t command, const char* success) {
    if (!FitsCommandFrame()) return;
    const std::size_t expected = input_.size + 5;
    const Bytes reply = Exchange(Frame(command, ""), expected);
    if (!Whole(reply, expected, ShortCommandReply(reply))) return;
    if (Byte(reply, 0) != 0x05 || Byte(reply, 1) != command) {
      Fail(kTransferCode3);
      return;
    }
    std::copy_n(reply.begin() + 4, input_.size, outcome_.data.begin());
    Succeed(success);
  }

  void CommandWrite(std::uint8_t command, const char* success) {
    if (!FitsCommandFrame()) return;
    const Bytes reply = Exchange(Frame(command, outcome_.data.substr(0, input_.size)), 6);
    if (!Whole(reply, 6, ShortCommandReply(reply))) return;
    const std::uint8_t status = Byte(reply, 4);
    if (Byte(reply, 0) == 0x05 && Byte(reply, 1) == command && status == 0)
      Succeed(success);
    else
      Fail(status == 1 ? kFlashFailure : status == 2 ? kPasswordRequired : kTransferCode3);
  }

  // The write and read-back commands of flash areas 1 to 6.
  struct AreaCommands {
    std::uint8_t write;
    std::uint8_t read;
  };
  std::optional<AreaCommands> Commands() const {
    static constexpr AreaCommands kAreas[] = {{6, 7}, {1, 2}, {3, 4}, {8, 9}, {18, 19}, {10, 11}};
    if (input_.area < 1 || input_.area > 6) return std::nullopt;
    return kAreas[input_.area - 1];
  }

  // Chunks of 256 bytes and a last one with the rest; an empty image is one empty chunk.
  template <typename Chunk>
  bool ForEachChunk(Chunk chunk) {
    outcome_.position = 0;
    outcome_.max = static_cast<int>(input_.size);
    std::uint32_t offset = 0;
    do {
      if (!Commands()) return Fail("Ошибка идентификатора области FLASH памяти");
      const std::uint32_t count = std::min<std::uint32_t>(256, input_.size - offset);
      if (!chunk(offset, count, Little(kBaseAddress + offset, 4) + Little(count, 2))) return false;
      offset += count;
      outcome_.position = static_cast<int>(offset);
    } while (offset < input_.size);
    return true;
  }

  bool WriteImage() {
    return ForEachChunk([&](std::uint32_t offset, std::uint32_t count, const Bytes& place) {
      const std::uint8_t command = Commands()->write;
      const Bytes reply = Exchange(Frame(command, place + outcome_.data.substr(offset, count)), 13);
      if (!Whole(reply, 13, ShortCommandReply(reply))) return false;
      const std::uint8_t status = Byte(reply, 10);
      if (Byte(reply, 0) == 0x05 && Byte(reply, 1) == command && reply.substr(4, 6) == place &&
          status == 0)
        return true;
      return Fail(status == 1 ? kFlashFailure : kTransferCode3);
    });
  }

  bool ReadImage(Bytes* image) {
    return ForEachChunk([&](std::uint32_t, std::uint32_t count, const Bytes& place) {
      const std::uint8_t command = Commands()->read;
      const Bytes reply = Exchange(Frame(command, place + Bytes(2, '\0')), count + 11);
      if (!Whole(reply, count + 11, kTransferCode1)) return false;
      if (Byte(reply, 0) != 0x05 || Byte(reply, 1) != command || reply.substr(4, 6) != place)
        return Fail(kTransferCode3);
      *image += reply.substr(10, count);
      return true;
    });
  }

  void Compare(const Bytes& image, const char* same, const char* different) {
    if (image == outcome_.data.substr(0, input_.size))
      Succeed(same);
    else
      Fail(different);
  }

  const Input& input_;
  std::size_t next_ = 0;
  int timedOutReads_ = 0;
  Outcome outcome_;
};

// --- The run --------------------------------------------------------------------------------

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

// Answers "BINARY\r" with one byte and every request frame with the next reply, until
// stopped; keeps the frames it got. Bytes that are neither are kept as one request, so that
// they show.
class Responder {
 public:
  Responder(int master, const std::vector<Bytes>& replies) : master_(master), replies_(replies) {
    Drain();
    thread_ = std::thread([this] { Run(); });
  }
  ~Responder() {
    if (thread_.joinable()) Stop();
  }
  // The requests received, once the responder has stopped.
  std::vector<Bytes> Stop() {
    stop_ = true;
    thread_.join();
    if (!pending_.empty()) requests_.push_back(pending_);
    return requests_;
  }

 private:
  // What a run before left unread.
  void Drain() {
    char buffer[4096];
    for (pollfd wait{master_, POLLIN, 0}; ::poll(&wait, 1, 0) > 0 && (wait.revents & POLLIN);)
      if (::read(master_, buffer, sizeof buffer) <= 0) break;
  }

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
      pending_.append(buffer, static_cast<std::size_t>(n));
      Answer();
    }
  }

  void Answer() {
    static const Bytes kBinary = "BINARY\r";
    for (;;) {
      if (pending_.compare(0, kBinary.size(), kBinary) == 0) {
        pending_.erase(0, kBinary.size());
        Write("\x06");
      } else if (!pending_.empty() && pending_[0] == '\x05') {
        if (pending_.size() < 4) return;
        const std::size_t length = 5 + LittleAt(pending_, 2, 2);
        if (pending_.size() < length) return;
        requests_.push_back(pending_.substr(0, length));
        pending_.erase(0, length);
        if (next_ < replies_.size()) Write(Reply(requests_.back(), replies_[next_++]));
      } else {
        if (kBinary.compare(0, pending_.size(), pending_) != 0 || pending_.empty()) break;
        return;  // the start of "BINARY\r"
      }
    }
    if (!pending_.empty()) requests_.push_back(pending_);
    pending_.clear();
  }

  // A whole acknowledgement of an image chunk gets one byte more, which a pre-read after the
  // last chunk takes at once; before any other chunk the worker drops it.
  static Bytes Reply(const Bytes& request, const Bytes& reply) {
    static const Bytes kImageWriteCommands = {1, 3, 6, 8, 10, 18};
    const bool imageWrite = kImageWriteCommands.find(request[1]) != Bytes::npos;
    return imageWrite && reply.size() >= 13 ? reply + '\x06' : reply;
  }

  void Write(const Bytes& bytes) {
    if (!bytes.empty() && ::write(master_, bytes.data(), bytes.size()) < 0) return;
  }

  int master_;
  const std::vector<Bytes>& replies_;
  std::size_t next_ = 0;
  Bytes pending_;
  std::vector<Bytes> requests_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Link {
  Link()
      : port(new TComPort(nullptr)),
        progress(new TProgressBar(nullptr)),
        label(new TLabel(nullptr)) {
    port->SetPort("COM9");
    port->SetBaudRate(115200);
  }
  Pseudoterminal terminal;
  TComPort* port;
  TProgressBar* progress;
  TLabel* label;
};

// A few milliseconds: a missing or short reply costs little, but a controller side that is
// late under load may miss them.
TComTimeouts QuickTimeouts() {
  TComTimeouts timeouts;
  timeouts.ReadInterval = 2;
  timeouts.ReadTotalConstant = 3;
  timeouts.WriteTotalConstant = 50;
  return timeouts;
}

// The controller's own: 200 ms between bytes, 400 ms and 1 ms a byte for a read or a write.
TComTimeouts RealTimeouts() {
  TComTimeouts timeouts;
  timeouts.ReadInterval = 200;
  timeouts.ReadTotalMultiplier = 1;
  timeouts.ReadTotalConstant = 400;
  timeouts.WriteTotalMultiplier = 1;
  timeouts.WriteTotalConstant = 400;
  return timeouts;
}

Outcome RunWorker(Link& link, const Input& input, const TComTimeouts& timeouts) {
  link.port->SetTimeouts(timeouts);
  link.label->SetCaption("");
  link.label->Font->SetColor(clBlack);
  link.progress->SetPosition(0);
  link.progress->SetMax(kIdleMax);
  link.progress->SetPosition(kIdlePosition);
  Outcome outcome;
  outcome.data = InitialData(input.size);
  auto* buffer = reinterpret_cast<std::uint8_t*>(outcome.data.data());
  const auto operation = static_cast<std::int8_t>(input.operation);
  std::unique_ptr<TReadData> worker;
  if (operation <= 2) {
    worker =
        std::make_unique<TReadData>(true, operation, static_cast<std::int8_t>(input.area), buffer,
                                    input.size, kBaseAddress, link.port, link.progress, link.label);
  } else {
    worker =
        std::make_unique<TReadData>(true, operation, buffer, input.size, link.port, link.label);
  }
  Responder responder(link.terminal.Master(), input.replies);
  worker->Resume();
  outcome.exitCode = worker->WaitFor();
  outcome.requests = responder.Stop();
  outcome.text = link.label->Caption().str();
  outcome.colour = link.label->Font->Color();
  outcome.position = link.progress->Position();
  outcome.max = link.progress->Max();
  return outcome;
}

}  // namespace

FUZZ_TARGET(link_replies) {
  if (size < 3) return 0;
  fuzzing::EnsureGuiThread();
  static Link link;
  const Input input = Parse(data, size);
  Model model(input);
  const Outcome expected = model.Run();
  // A run without time-outs takes no longer with the real ones.
  const bool quick = model.TimedOutReads() > 0;
  Outcome outcome = RunWorker(link, input, quick ? QuickTimeouts() : RealTimeouts());
  if (quick && outcome != expected) outcome = RunWorker(link, input, RealTimeouts());
  FUZZ_CHECK(outcome.requests == expected.requests);
  FUZZ_CHECK(outcome.text == expected.text);
  FUZZ_CHECK(outcome.colour == expected.colour);
  FUZZ_CHECK(outcome.exitCode == expected.exitCode);
  FUZZ_CHECK(outcome.data == expected.data);
  FUZZ_CHECK(outcome.position == expected.position);
  FUZZ_CHECK(outcome.max == expected.max);
  FUZZ_CHECK(!link.port->Connected());
  return 0;
}
