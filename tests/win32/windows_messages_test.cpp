/*
 * Tests how calls from worker threads reach the GUI thread. SendMessageA and SendCall block the
 * worker until the GUI thread has run the call, then hand back its result or its exception;
 * SendNotifyCall queues a call without waiting. The GUI thread runs these calls in the order they
 * were made, either while it waits in WaitForThreadServingSentCalls or WaitServingSentCalls, or
 * while the Qt event loop runs. RecordingWindow is the common target. Timers set from a worker
 * tick on the GUI thread, but the serving waits deliver no WM_TIMER.
 */
#include "win32/windows_messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "win32/threads.h"

namespace {

// The handler records wParam and answers with lParam doubled, so a sender that passes 21 expects
// 42.
constexpr UINT kRecord = WM_USER + 1;

// A window that records what it was sent, on which thread.
class RecordingWindow {
 public:
  RecordingWindow() {
    handle_ = win32::CreateWindowHandle("", [this](HWND, UINT message, WPARAM w, LPARAM l) {
      if (message == kRecord) {
        // Turns false for good once any call runs off the GUI thread.
        onGuiThread_ = onGuiThread_ && win32::IsGuiThread();
        received_.push_back(static_cast<int>(w));
        return static_cast<LRESULT>(l * 2);
      }
      if (message == WM_TIMER) ++ticks_;
      return LRESULT{0};
    });
  }
  ~RecordingWindow() { win32::DestroyWindowHandle(handle_); }
  HWND handle() const { return handle_; }
  const std::vector<int>& received() const { return received_; }
  bool allOnGuiThread() const { return onGuiThread_; }
  int ticks() const { return ticks_; }

 private:
  HWND handle_;
  std::vector<int> received_;
  bool onGuiThread_ = true;
  int ticks_ = 0;
};

// Passed by pointer to the worker, so it must outlive the worker; each test waits for the worker
// before leaving scope.
struct SenderArgs {
  HWND window;
  int first;
  int count;
};

// Exits with 1 at the first answer other than 42, and with 0 when every answer matched.
DWORD SendNumbers(LPVOID parameter) {
  const auto* args = static_cast<SenderArgs*>(parameter);
  for (int i = 0; i < args->count; ++i)
    if (SendMessageA(args->window, kRecord, args->first + i, 21) != 42) return 1;
  return 0;
}

TEST(SentMessages, RunOnTheGuiThreadInOrderAndAnswerTheSender) {
  RecordingWindow window;
  SenderArgs args{window.handle(), 0, 200};
  HANDLE thread = CreateThread(nullptr, 0, SendNumbers, &args, 0, nullptr);
  // The worker stays blocked in SendMessageA until the GUI thread serves the message, so only a
  // wait that serves sent calls lets the worker finish.
  ASSERT_EQ(win32::WaitForThreadServingSentCalls(thread), WAIT_OBJECT_0);
  DWORD exitCode = 99;
  ASSERT_TRUE(GetExitCodeThread(thread, &exitCode));
  CloseHandle(thread);
  EXPECT_EQ(exitCode, 0u);  // every answer reached its sender
  ASSERT_EQ(window.received().size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(window.received()[i], i);
  EXPECT_TRUE(window.allOnGuiThread());
}

TEST(SentMessages, SenderWaitsUntilTheGuiThreadHasHandledTheCall) {
  std::atomic<bool> returned{false};
  bool handled = false;
  std::thread sender([&] {
    win32::SendCall([&] { handled = true; });
    returned = true;
  });
  // The GUI thread serves nothing yet, so the sender must still be blocked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(returned);
  // Serves queued calls until the predicate holds. The sender sets returned only after its call
  // was handled, and reading handled after join is ordered by the join.
  win32::WaitServingSentCalls([&] { return returned.load(); });
  sender.join();
  EXPECT_TRUE(handled);
}

DWORD SendNumbersSlowly(LPVOID parameter) {
  const auto* args = static_cast<SenderArgs*>(parameter);
  for (int i = 0; i < args->count; ++i) {
    // Long enough for the wait to serve the window system in between.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    SendMessageA(args->window, kRecord, args->first + i, 21);
  }
  return 0;
}

TEST(SentMessages, WaitingForAWorkerServesSentCallsButNoTimerTicks) {
  RecordingWindow window;
  // The 1 ms timer is due dozens of times during the three 40 ms sends. No tick during the wait
  // shows that the wait serves only sent calls; the loop afterwards shows the timer still lives.
  ASSERT_NE(SetTimer(window.handle(), 9, 1, nullptr), 0u);
  SenderArgs args{window.handle(), 10, 3};
  HANDLE thread = CreateThread(nullptr, 0, SendNumbersSlowly, &args, CREATE_SUSPENDED, nullptr);
  ResumeThread(thread);
  win32::WaitForThreadServingSentCalls(thread);
  CloseHandle(thread);
  EXPECT_EQ(window.received(), (std::vector<int>{10, 11, 12}));
  EXPECT_EQ(window.ticks(), 0);  // the timer was due many times meanwhile
  while (window.ticks() == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  KillTimer(window.handle(), 9);
}

// A notify call does not wait, yet keeps its place among the sent calls, and the wait for the
// worker has run the last one when it returns.
TEST(SentMessages, NotifyCallsKeepTheirOrderAndAreAllServedByTheWait) {
  std::vector<int> order;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID parameter) -> DWORD {
        auto& seen = *static_cast<std::vector<int>*>(parameter);
        for (int i = 0; i < 100; ++i) {
          // The calls for 5, 15, …, 95 block; the notify calls queued before each of them must
          // already have run for the order to hold. The calls for 96 to 99 come after the last
          // blocking one, so the wait itself must run them.
          if (i % 10 == 5) {
            win32::SendCall([&seen, i] { seen.push_back(i); });
          } else {
            win32::SendNotifyCall([&seen, i] { seen.push_back(i); });
          }
        }
        return 0;
      },
      &order, 0, nullptr);
  win32::WaitForThreadServingSentCalls(thread);
  CloseHandle(thread);
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(SentMessages, TheEventLoopServesSentCallsToo) {
  RecordingWindow window;
  SenderArgs args{window.handle(), 0, 5};
  std::atomic<bool> finished{false};
  std::thread sender([&] {
    SendNumbers(&args);
    finished = true;
  });
  // There is no serving wait here: the nested loop alone runs the sent messages, and the poll
  // timer ends it once the sender has all five answers.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (finished) loop.quit();
  });
  poll.start(5);
  loop.exec();
  sender.join();
  EXPECT_EQ(window.received().size(), 5u);
}

TEST(SentMessages, AnExceptionOfTheHandlerReachesTheSender) {
  std::atomic<bool> caught{false};
  std::thread sender([&] {
    try {
      // Thrown on the GUI thread and rethrown in the sender.
      win32::SendCall([] { throw std::runtime_error("port error"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
  });
  win32::WaitServingSentCalls([&] { return caught.load(); });
  sender.join();
  EXPECT_TRUE(caught);
}

TEST(SentMessages, WaitForSingleObjectReportsATimeOutAndTheEnd) {
  HANDLE thread = CreateThread(
      nullptr, 0, [](LPVOID) -> DWORD { return 7; }, nullptr, CREATE_SUSPENDED, nullptr);
  // While suspended, the thread cannot end within 10 ms and still reports STILL_ACTIVE.
  EXPECT_EQ(WaitForSingleObject(thread, 10), WAIT_TIMEOUT);
  DWORD exitCode = 0;
  GetExitCodeThread(thread, &exitCode);
  EXPECT_EQ(exitCode, STILL_ACTIVE);
  ResumeThread(thread);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  GetExitCodeThread(thread, &exitCode);
  EXPECT_EQ(exitCode, 7u);
  CloseHandle(thread);
}

TEST(Timers, SetFromAWorkerTickOnTheGuiThread) {
  RecordingWindow window;
  std::thread([&] { SetTimer(window.handle(), 5, 10, nullptr); }).join();
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (window.ticks() >= 3) loop.quit();
  });
  poll.start(5);
  loop.exec();
  EXPECT_TRUE(KillTimer(window.handle(), 5));
  EXPECT_FALSE(KillTimer(window.handle(), 5));
  // Runs any ticks queued before the kill, so the count taken next is final; the next 40 ms span
  // four 10 ms intervals in which no tick may arrive.
  QCoreApplication::processEvents();
  const int ticks = window.ticks();
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  QCoreApplication::processEvents();
  EXPECT_EQ(window.ticks(), ticks);  // no tick after KillTimer
}

}  // namespace
