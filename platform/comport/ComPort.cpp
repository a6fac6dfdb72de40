#include "ComPort.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "DeviceLock.h"
#include "win32/serialports.h"

namespace {

using Clock = std::chrono::steady_clock;

struct BaudSpeed {
  int rate;
  speed_t speed;
};

constexpr BaudSpeed kBaudSpeeds[] = {
    {110, B110},         {300, B300},         {600, B600},         {1200, B1200},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},
    {38400, B38400},     {57600, B57600},     {115200, B115200},   {230400, B230400},
    {460800, B460800},   {500000, B500000},   {576000, B576000},   {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {3000000, B3000000}, {4000000, B4000000},
};

std::optional<speed_t> SpeedFor(int rate) {
  for (const BaudSpeed& entry : kBaudSpeeds) {
    if (entry.rate == rate) return entry.speed;
  }
  return std::nullopt;
}

tcflag_t CharacterSize(TDataBits bits) {
  switch (bits) {
    case dbFive:
      return CS5;
    case dbSix:
      return CS6;
    case dbSeven:
      return CS7;
    case dbEight:
      break;
  }
  return CS8;
}

tcflag_t ParityFlags(TParityBits parity) {
  switch (parity) {
    case prNone:
      break;
    case prOdd:
      return PARENB | PARODD;
    case prEven:
      return PARENB;
    case prMark:
      return PARENB | CMSPAR | PARODD;
    case prSpace:
      return PARENB | CMSPAR;
  }
  return 0;
}

// Milliseconds from now until the deadline, rounded up so that a wait never ends early.
int MillisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<decltype(left)>(left, 0));
}

[[noreturn]] void ThrowOpenError(const std::string& port, const std::string& device, int error) {
  throw EComPort("Cannot open " + port + " (" + device + "): " + std::strerror(error), error);
}

bool ProcessHasGroup(gid_t group) {
  if (::getegid() == group) return true;
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  groups.resize(static_cast<std::size_t>(
      std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Whether the user database makes this user a member of the group, which a running session
// only takes up at the next login.
bool UserListedInGroup(gid_t group) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* user = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &user) != 0 || !user) {
    return false;
  }
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));  // count is now the number needed
    if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) return false;
  }
  groups.resize(static_cast<std::size_t>(count));
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

std::optional<std::string> GroupName(gid_t group) {
  std::vector<char> buffer(16384);
  struct group entry {};
  struct group* found = nullptr;
  if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
    return std::nullopt;
  }
  return std::string(found->gr_name);
}

// The port dialog's box can only say "possibly busy", so a device that this user may not open
// is named on standard error with the reason and, where the device's group would let the user
// in, that group and how to join it.
void ReportNoPermission(const std::string& device) {
  std::string line =
      std::string(program_invocation_short_name) + ": " + device + ": permission denied";
  struct stat status {};
  constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
  if (::stat(device.c_str(), &status) == 0 &&
      (status.st_mode & kGroupReadWrite) == kGroupReadWrite && !ProcessHasGroup(status.st_gid)) {
    if (std::optional<std::string> group = GroupName(status.st_gid)) {
      line += "; the port belongs to group " + *group;
      line += UserListedInGroup(status.st_gid)
                  ? ", which this session is not in yet (log in again)"
                  : ", which this user is not in (sudo adduser $USER " + *group +
                        ", then log in again)";
    }
  }
  line += '\n';
  // One write, so that the line stays whole beside other writers of the same stream.
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

TComPort::TComPort(TComponent* owner) : TComponent(owner) {}

TComPort::~TComPort() {
  ReleaseDevice();
}

void TComPort::Open() {
  if (Connected()) return;
  std::optional<std::string> device = win32::SerialDeviceFor(port_.str());
  if (!device) throw EComPort("Unknown serial port \"" + port_ + "\"", ENOENT);

  // The lock file and the look for other holders come before the open, which could already
  // move the modem lines of a device that another program drives.
  int error = 0;
  std::unique_ptr<comport::DeviceLock> lock = comport::DeviceLock::Acquire(*device, error);
  if (!lock) ThrowOpenError(port_.str(), *device, error);
  if (comport::HeldByAnotherProcess(*device)) ThrowOpenError(port_.str(), *device, EBUSY);

  int fd = ::open(device->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int openError = errno;
    if (openError == EACCES || openError == EPERM) ReportNoPermission(*device);
    ThrowOpenError(port_.str(), *device, openError);
  }
  // TIOCEXCL keeps later opens out unless they are privileged; the advisory lock covers those
  // too, and a second open inside this process.
  if (::ioctl(fd, TIOCEXCL) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    ThrowOpenError(port_.str(), *device, error);
  }
  fd_ = fd;
  lock_ = std::move(lock);
  device_ = *device;
  try {
    ApplySettings();
  } catch (...) {
    ReleaseDevice();
    throw;
  }
  if (OnAfterOpen) OnAfterOpen(this);
}

void TComPort::ReleaseDevice() {
  if (fd_ >= 0) {
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // HUPCL: DTR and RTS drop
    fd_ = -1;
  }
  lock_.reset();
}

void TComPort::ApplySettings() {
  termios settings{};
  if (::tcgetattr(fd_, &settings) != 0) ThrowPortError("set up", errno);
  ::cfmakeraw(&settings);
  std::optional<speed_t> speed = SpeedFor(baudRate_);
  if (!speed) ThrowPortError("set up", EINVAL);
  ::cfsetispeed(&settings, *speed);
  ::cfsetospeed(&settings, *speed);
  settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  // HUPCL: the modem lines drop when the port is closed (also when the process ends), as a
  // COM port's do.
  settings.c_cflag |= CLOCAL | CREAD | HUPCL | CharacterSize(dataBits_) | ParityFlags(parity_);
  if (stopBits_ != sbOneStopBit) settings.c_cflag |= CSTOPB;
  if (flowControl_.OutCTSFlow || flowControl_.ControlRTS == rtsHandshake) {
    settings.c_cflag |= CRTSCTS;
  }
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (flowControl_.XonXoffOut) settings.c_iflag |= IXON;
  if (flowControl_.XonXoffIn) settings.c_iflag |= IXOFF;
  // With VMIN 1 a non-blocking read tells "nothing yet" (EAGAIN) apart from a hung-up line
  // (0 or EIO); Read does its own timing with poll().
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (::tcsetattr(fd_, TCSANOW, &settings) != 0) ThrowPortError("set up", errno);

  // USB adapters collect received bytes for up to 16 ms by default, which slows a
  // request/reply protocol; ask for low latency where the driver has the setting.
  serial_struct serial{};
  if (::ioctl(fd_, TIOCGSERIAL, &serial) == 0 && !(serial.flags & ASYNC_LOW_LATENCY)) {
    serial.flags |= ASYNC_LOW_LATENCY;
    ::ioctl(fd_, TIOCSSERIAL, &serial);
  }

  SetModemLine(TIOCM_DTR, flowControl_.ControlDTR == dtrEnable);
  if (flowControl_.ControlRTS != rtsHandshake) {
    SetModemLine(TIOCM_RTS, flowControl_.ControlRTS == rtsEnable);
  }
}

void TComPort::Close() {
  if (!Connected()) return;
  ReleaseDevice();
  if (OnAfterClose) OnAfterClose(this);
}

void TComPort::SetDTR(bool on) {
  RequireOpen("set DTR");
  SetModemLine(TIOCM_DTR, on);
}

void TComPort::SetRTS(bool on) {
  RequireOpen("set RTS");
  SetModemLine(TIOCM_RTS, on);
}

void TComPort::SetModemLine(int line, bool on) {
  if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return;
  // Pseudo-terminals and some adapters have no modem lines: nothing to drive.
  if (errno == ENOTTY || errno == EINVAL) return;
  ThrowPortError(line == TIOCM_DTR ? "set DTR" : "set RTS", errno);
}

void TComPort::ClearBuffer(bool input, bool output) {
  RequireOpen("clear buffers");
  if (!input && !output) return;
  int queue = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
  if (::tcflush(fd_, queue) != 0) ThrowPortError("clear buffers", errno);
}

int TComPort::Write(const void* buffer, int count) {
  RequireOpen("write");
  if (count <= 0) return 0;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  long limit =
      timeouts_.WriteTotalConstant + static_cast<long>(timeouts_.WriteTotalMultiplier) * count;
  std::optional<Clock::time_point> deadline;
  if (limit > 0) deadline = Clock::now() + std::chrono::milliseconds(limit);

  int sent = 0;
  while (sent < count) {
    ssize_t n = ::write(fd_, bytes + sent, static_cast<size_t>(count - sent));
    if (n > 0) {
      sent += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) ThrowPortError("write", errno);
    int wait = deadline ? MillisecondsUntil(*deadline) : -1;
    if (wait == 0) break;
    pollfd watch{fd_, POLLOUT, 0};
    int ready = ::poll(&watch, 1, wait);
    if (ready < 0 && errno != EINTR) ThrowPortError("write", errno);
    if (ready > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      ThrowPortError("write", EIO);
    }
  }
  return sent;
}

int TComPort::Read(void* buffer, int count) {
  RequireOpen("read");
  if (count <= 0) return 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  Clock::time_point start = Clock::now();
  long limit =
      timeouts_.ReadTotalConstant + static_cast<long>(timeouts_.ReadTotalMultiplier) * count;
  std::optional<Clock::time_point> totalDeadline;
  if (limit > 0) totalDeadline = start + std::chrono::milliseconds(limit);
  std::optional<Clock::time_point> intervalDeadline;

  int received = 0;
  bool lineDown = false;  // poll saw a hang-up or an error
  while (received < count) {
    ssize_t n = ::read(fd_, bytes + received, static_cast<size_t>(count - received));
    if (n > 0) {
      received += static_cast<int>(n);
      if (timeouts_.ReadInterval > 0) {
        intervalDeadline = Clock::now() + std::chrono::milliseconds(timeouts_.ReadInterval);
      }
      continue;
    }
    // A read of 0 with VMIN 1 is a line that was hung up: the device is gone.
    if (n == 0) ThrowPortError("read", EIO);
    if (errno == EINTR) continue;
    if (errno != EAGAIN) ThrowPortError("read", errno);
    if (lineDown) ThrowPortError("read", EIO);

    std::optional<Clock::time_point> deadline = totalDeadline;
    if (intervalDeadline && (!deadline || *intervalDeadline < *deadline)) {
      deadline = intervalDeadline;
    }
    int wait = deadline ? MillisecondsUntil(*deadline) : -1;
    if (wait == 0) break;
    pollfd watch{fd_, POLLIN, 0};
    int ready = ::poll(&watch, 1, wait);
    if (ready < 0 && errno != EINTR) ThrowPortError("read", errno);
    if (ready > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL))) lineDown = true;
  }
  return received;
}

void TComPort::RequireOpen(const char* operation) const {
  if (!Connected())
    throw EComPort(std::string("Cannot ") + operation + ": " + port_.str() + " is not open");
}

void TComPort::ThrowPortError(const char* operation, int error) const {
  throw EComPort(std::string("Cannot ") + operation + " " + port_.str() + " (" + device_ +
                     "): " + std::strerror(error),
                 error);
}
