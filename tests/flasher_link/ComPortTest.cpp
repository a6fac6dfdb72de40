// TComPort on a pseudo-terminal whose other end the test holds; the device side is the port's
// alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ComPort.h"
#include "DeviceLock.h"
#include "OtherProcess.h"

namespace {

// Returns the whole file as text, or an empty string when the file cannot be opened.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// The pid is right-aligned in ten columns and followed by a newline. Pid 1234 gives six spaces,
// 1234 and a newline: eleven characters in a 16-byte buffer.
std::string LockContent(pid_t pid) {
  char content[16];
  std::snprintf(content, sizeof content, "%10d\n", static_cast<int>(pid));
  return content;
}

class ComPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The master end stays with the test. ptsname gives the device path that the port opens, and
    // SERIALCOMM maps COM9 to that path.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    device_ = ::ptsname(master_);
    // Raw mode from the start, set through the master side.
    termios raw{};
    ::tcgetattr(master_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(master_, TCSANOW, &raw);
    ::setenv("SERIALCOMM", ("COM9=" + device_).c_str(), 1);

    // These time-outs end a read that asks for more bytes than arrive, as
    // ReadReturnsTheBytesThatArrived expects with its counts 3 and 0.
    port.SetPort("COM9");
    port.SetBaudRate(115200);
    TComTimeouts timeouts;
    timeouts.ReadInterval = 200;
    timeouts.ReadTotalMultiplier = 1;
    timeouts.ReadTotalConstant = 400;
    port.SetTimeouts(timeouts);
  }

  void TearDown() override {
    // The port closes before the master end does. HangUp may run twice, because it sets the
    // descriptor to -1.
    port.Close();
    HangUp();
    ::unsetenv("SERIALCOMM");
  }

  void Send(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Collects up to count bytes from the master end, waiting at most 5 s for each piece. On a poll
  // time-out or end of file it returns what it has, so a shortfall shows up as a mismatch instead
  // of a hang.
  std::string Received(std::size_t count) {
    std::string bytes;
    while (bytes.size() < count) {
      pollfd watch{master_, POLLIN, 0};
      if (::poll(&watch, 1, 5000) <= 0) break;
      char buffer[64];
      ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

  // Closing the master end hangs up the line on the device side; AVanishedDeviceIsAPortError
  // relies on this.
  void HangUp() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  TComPort port{nullptr};
  std::string device_;
  int master_ = -1;
};

TEST_F(ComPortTest, ReadReturnsTheBytesThatArrived) {
  port.Open();
  Send("hello");
  char buffer[16] = {};
  EXPECT_EQ(port.Read(buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  Send("abc");
  EXPECT_EQ(port.Read(buffer, 10), 3);  // the time-out ends the read; no error
  EXPECT_EQ(std::string(buffer, 3), "abc");
  // Nothing waits now, so the read ends by its time-out with count 0 and no exception.
  EXPECT_EQ(port.Read(buffer, 1), 0);
}

TEST_F(ComPortTest, ReadCollectsBytesArrivingInPieces) {
  TComTimeouts patient;
  patient.ReadTotalConstant = 20000;  // no interval time-out: only the count ends the read
  port.SetTimeouts(patient);
  port.Open();
  // The pieces arrive 20 ms apart, so a single Read must gather bytes across several arrivals to
  // reach 6.
  std::thread sender([this] {
    for (const char* piece : {"ab", "cd", "ef"}) {
      Send(piece);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  char buffer[8] = {};
  EXPECT_EQ(port.Read(buffer, 6), 6);
  sender.join();
  EXPECT_EQ(std::string(buffer, 6), "abcdef");
}

TEST_F(ComPortTest, WriteSendsTheBytes) {
  port.Open();
  EXPECT_EQ(port.Write("BINARY\r", 7), 7);
  EXPECT_EQ(Received(7), "BINARY\r");
}

TEST_F(ComPortTest, ClearBufferDropsWhatWaits) {
  port.Open();
  Send("xyz");
  char buffer[4] = {};
  ASSERT_EQ(port.Read(buffer, 1), 1);  // the rest has arrived as well
  // Drops the two remaining bytes, so the next read times out empty.
  port.ClearBuffer(true, true);
  EXPECT_EQ(port.Read(buffer, 1), 0);
}

TEST_F(ComPortTest, OpeningIsExclusive) {
  port.Open();
  TComPort second(nullptr);
  second.SetPort("COM9");
  // A second TComPort in the same process is refused on the same device and stays closed until the
  // first one closes.
  EXPECT_THROW(second.Open(), EComPort);
  EXPECT_FALSE(second.Connected());
  port.Close();
  second.Open();
  EXPECT_TRUE(second.Connected());
}

TEST_F(ComPortTest, ADeviceThatAnotherProcessHoldsOpenWithoutALockIsBusy) {
  // The helper opens the device without a lock file, so the refusal here cannot come from a lock
  // file.
  OtherProcess holder(device_);
  ASSERT_TRUE(holder.Ready());
  EXPECT_THROW(port.Open(), EComPort);
  EXPECT_FALSE(port.Connected());
  holder.End();
  port.Open();
  EXPECT_TRUE(port.Connected());
}

TEST_F(ComPortTest, OpeningTakesTheLockFileAndClosingRemovesIt) {
  const std::optional<std::string> lock = comport::LockFilePath(device_);
  if (!lock) GTEST_SKIP() << "no writable lock folder on this machine";
  EXPECT_NE(lock->find("/LCK..pts_"), std::string::npos);
  port.Open();
  EXPECT_EQ(ReadFile(*lock), LockContent(::getpid()));
  port.Close();
  EXPECT_NE(::access(lock->c_str(), F_OK), 0);
}

// A lock file of a process that has ended is removed; one of a living process refuses.
TEST_F(ComPortTest, ALockFileRefusesWhileItsProcessLives) {
  const std::optional<std::string> lock = comport::LockFilePath(device_);
  if (!lock) GTEST_SKIP() << "no writable lock folder on this machine";
  for (bool lives : {true, false}) {
    SCOPED_TRACE(lives ? "living owner" : "stale lock");
    // An empty device path means the helper only supplies a real pid, living or ended.
    OtherProcess owner("");
    ASSERT_TRUE(owner.Ready());
    const pid_t pid = owner.Pid();
    if (!lives) owner.End();
    std::ofstream(*lock) << LockContent(pid);
    if (lives) {
      EXPECT_THROW(port.Open(), EComPort);
      EXPECT_EQ(ReadFile(*lock), LockContent(pid));  // left to its owner
      ::unlink(lock->c_str());
    } else {
      port.Open();
      EXPECT_TRUE(port.Connected());
      EXPECT_EQ(ReadFile(*lock), LockContent(::getpid()));
      port.Close();
    }
  }
}

// Runs work on a thread of its own without root's power over other users' files, so that it
// may not remove them from a sticky folder, as an ordinary user may not.
void WithoutOwnerOverride(const std::function<void()>& work) {
  // Linux keeps capabilities per thread, so dropping CAP_FOWNER here leaves the test's other
  // threads unchanged. The join returns only after work has finished.
  std::thread([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct capabilities[2] = {};
    if (::syscall(SYS_capget, &header, capabilities) == 0) {
      // Version 3 spreads the capability bits over two 32-bit words. The word is CAP_FOWNER / 32
      // and the bit is CAP_FOWNER % 32.
      capabilities[CAP_FOWNER / 32].effective &= ~(1u << (CAP_FOWNER % 32));
      ::syscall(SYS_capset, &header, capabilities);
    }
    work();
  }).join();
}

// Another user's lock file in a sticky lock folder: a stale one refuses nothing, also where it
// may not be removed; a living one refuses.
TEST_F(ComPortTest, AnotherUsersLockFileRefusesOnlyWhileItsProcessLives) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  constexpr uid_t kNobody = 65534;
  constexpr uid_t kFolderOwner = 65533;  // neither the lock's owner nor the test
  std::string pattern = (std::filesystem::temp_directory_path() / "locks.XXXXXX").string();
  const std::string folder = ::mkdtemp(pattern.data());
  // In a sticky folder owned by a third user, a thread without CAP_FOWNER may remove only files it
  // owns. A lock owned by nobody therefore cannot be removed there.
  ASSERT_EQ(::chown(folder.c_str(), kFolderOwner, kFolderOwner), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
  ::setenv("COMPORT_LOCK_DIR", folder.c_str(), 1);
  const std::optional<std::string> lockPath = comport::LockFilePath(device_);
  ASSERT_TRUE(lockPath && lockPath->starts_with(folder + "/LCK..pts_"));

  struct Case {
    const char* name;
    bool lives;
    bool mayRemove;
  };
  for (const Case& row :
       {Case{"stale, removable", false, true}, Case{"stale, not removable", false, false},
        Case{"living, removable", true, true}, Case{"living, not removable", true, false}}) {
    SCOPED_TRACE(row.name);
    OtherProcess owner("");
    ASSERT_TRUE(owner.Ready());
    const pid_t pid = owner.Pid();
    if (!row.lives) owner.End();
    std::ofstream(*lockPath) << LockContent(pid);
    ASSERT_EQ(::chown(lockPath->c_str(), kNobody, kNobody), 0);

    bool opened = false;
    bool secondOpened = false;  // a second port on the device, while the first is open
    const auto open = [&] {
      try {
        port.Open();
        opened = port.Connected();
        TComPort second(nullptr);
        second.SetPort("COM9");
        second.Open();
        secondOpened = true;
      } catch (const EComPort&) {
      }
    };
    if (row.mayRemove)
      open();
    else
      WithoutOwnerOverride(open);
    // Only a living owner refuses. A stale lock that cannot be removed still lets the port open,
    // and a second port is refused in every case, so exclusivity does not rest on the lock file
    // alone.
    EXPECT_EQ(opened, !row.lives);
    EXPECT_FALSE(secondOpened);
    // The lock shows this pid only when the port opened and could replace the file. Otherwise the
    // owner's pid stays.
    EXPECT_EQ(ReadFile(*lockPath), LockContent(opened && row.mayRemove ? ::getpid() : pid));
    port.Close();
    ::unlink(lockPath->c_str());
  }
  ::unsetenv("COMPORT_LOCK_DIR");
  std::filesystem::remove_all(folder);
}

TEST_F(ComPortTest, ClosingDropsTheModemLines) {
  port.Open();
  termios line{};
  ASSERT_EQ(::tcgetattr(master_, &line), 0);  // the device side's settings
  EXPECT_TRUE(line.c_cflag & HUPCL);
}

TEST_F(ComPortTest, UnknownOrMissingDeviceCannotBeOpened) {
  port.SetPort("COM10");
  // COM10 is not in SERIALCOMM, so the first open fails before any device is touched. COM10 is
  // then registered to a path that does not exist.
  EXPECT_THROW(port.Open(), EComPort);
  ::setenv("SERIALCOMM", "COM10=/nonexistent/tty", 1);
  EXPECT_THROW(port.Open(), EComPort);
  EXPECT_FALSE(port.Connected());
}

TEST_F(ComPortTest, AVanishedDeviceIsAPortError) {
  port.Open();
  HangUp();
  char buffer[4];
  EXPECT_THROW(port.Read(buffer, 4), EComPort);
  EXPECT_THROW(port.Write("x", 1), EComPort);
}

TEST_F(ComPortTest, ClosedPortRefusesTransfers) {
  char buffer[4];
  EXPECT_THROW(port.Read(buffer, 4), EComPort);
  EXPECT_THROW(port.Write("x", 1), EComPort);
  EXPECT_THROW(port.ClearBuffer(true, true), EComPort);
}

TEST_F(ComPortTest, EventsFollowOpenAndClose) {
  std::vector<std::string> events;
  port.OnAfterOpen = [&](TObject* sender) {
    EXPECT_EQ(sender, &port);
    EXPECT_TRUE(port.Connected());
    port.SetDTR(true);  // a pseudo-terminal has no modem lines: accepted
    port.SetRTS(true);
    events.push_back("open");
  };
  port.OnAfterClose = [&](TObject* sender) {
    EXPECT_EQ(sender, &port);
    events.push_back("close");
  };
  // Closing a closed port, opening an open one and closing a second time fire nothing, so only one
  // open and one close are recorded.
  port.Close();
  port.Open();
  port.Open();
  port.Close();
  port.Close();
  EXPECT_EQ(events, (std::vector<std::string>{"open", "close"}));
}

}  // namespace
