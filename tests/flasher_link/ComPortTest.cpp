// TComPort on a pseudo-terminal whose other end the test holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ComPort.h"

namespace {

class ComPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    device_ = ::ptsname(master_);
    // Keeps the line up while the port is closed, in raw mode from the start.
    holder_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder_, 0);
    termios raw{};
    ::tcgetattr(holder_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(holder_, TCSANOW, &raw);
    ::setenv("SERIALCOMM", ("COM9=" + device_).c_str(), 1);

    port.SetPort("COM9");
    port.SetBaudRate(115200);
    TComTimeouts timeouts;
    timeouts.ReadInterval = 200;
    timeouts.ReadTotalMultiplier = 1;
    timeouts.ReadTotalConstant = 400;
    port.SetTimeouts(timeouts);
  }

  void TearDown() override {
    port.Close();
    HangUp();
    ::unsetenv("SERIALCOMM");
  }

  void Send(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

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

  void HangUp() {
    if (holder_ >= 0) ::close(holder_);
    if (master_ >= 0) ::close(master_);
    holder_ = master_ = -1;
  }

  TComPort port{nullptr};
  std::string device_;
  int master_ = -1;
  int holder_ = -1;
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
  EXPECT_EQ(port.Read(buffer, 1), 0);
}

TEST_F(ComPortTest, ReadCollectsBytesArrivingInPieces) {
  TComTimeouts patient;
  patient.ReadTotalConstant = 20000;  // no interval time-out: only the count ends the read
  port.SetTimeouts(patient);
  port.Open();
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
  port.ClearBuffer(true, true);
  EXPECT_EQ(port.Read(buffer, 1), 0);
}

TEST_F(ComPortTest, OpeningIsExclusive) {
  port.Open();
  TComPort second(nullptr);
  second.SetPort("COM9");
  EXPECT_THROW(second.Open(), EComPort);
  EXPECT_FALSE(second.Connected());
  port.Close();
  second.Open();
  EXPECT_TRUE(second.Connected());
}

TEST_F(ComPortTest, UnknownOrMissingDeviceCannotBeOpened) {
  port.SetPort("COM10");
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
  port.Close();
  port.Open();
  port.Open();
  port.Close();
  port.Close();
  EXPECT_EQ(events, (std::vector<std::string>{"open", "close"}));
}

}  // namespace
