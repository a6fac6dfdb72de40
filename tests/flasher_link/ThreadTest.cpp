// The class library's thread: exit codes, and the waits of the GUI thread that serve the
// calls a worker sends to it.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

#include "Thread.h"
#include "win32/windows_messages.h"

namespace {

class TestThread : public TThread {
 public:
  // Passing true creates the thread suspended, as the first test checks; the body runs only after
  // Resume.
  explicit TestThread(std::function<void(TestThread&)> body)
      : TThread(true), body_(std::move(body)) {}
  ~TestThread() override { EndRun(); }
  using TThread::SetReturnValue;
  using TThread::Terminated;

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(TestThread&)> body_;
};

TEST(ThreadTest, WaitForReturnsTheReturnValue) {
  TestThread thread([](TestThread& self) { self.SetReturnValue(7); });
  EXPECT_TRUE(thread.Suspended());
  thread.SetPriority(tpNormal);
  thread.Resume();
  EXPECT_EQ(thread.WaitFor(), 7u);
}

// A value set before the exception is still what WaitFor returns.
TEST(ThreadTest, AnEscapingExceptionEndsTheRunWithTheReturnValue) {
  TestThread thread([](TestThread& self) {
    self.SetReturnValue(1);
    throw std::runtime_error("lost");
  });
  thread.Resume();
  EXPECT_EQ(thread.WaitFor(), 1u);
}

// SendCall blocks the worker until the call is served, so WaitFor on this thread can return only
// if it serves sent calls while waiting.
TEST(ThreadTest, WaitForOnTheGuiThreadServesSentCalls) {
  bool served = false;
  TestThread thread([&](TestThread& self) {
    win32::SendCall([&] { served = true; });
    self.SetReturnValue(0);
  });
  thread.Resume();
  EXPECT_EQ(thread.WaitFor(), 0u);
  EXPECT_TRUE(served);
}

// Deleting must set Terminated and keep serving calls. Otherwise the worker's last SendCall, made
// after the loop, would never return, and ended proves delete waited for the body.
TEST(ThreadTest, DeletingARunningThreadRequestsTerminationAndWaitsServingSentCalls) {
  std::atomic<int> calls{0};
  std::atomic<bool> ended{false};
  auto* thread = new TestThread([&](TestThread& self) {
    while (!self.Terminated()) win32::SendCall([&] { ++calls; });
    win32::SendCall([&] { ++calls; });
    ended = true;
  });
  thread->Resume();
  delete thread;
  EXPECT_TRUE(ended);
  EXPECT_GE(calls, 1);
}

// A thread deleted while still suspended never runs its body.
TEST(ThreadTest, AThreadNeverStartedIsDeletedWithoutRunning) {
  bool ran = false;
  delete new TestThread([&](TestThread&) { ran = true; });
  EXPECT_FALSE(ran);
}

}  // namespace
