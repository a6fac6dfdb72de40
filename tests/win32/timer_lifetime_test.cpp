// A timer lasts no longer than its window or the event loop, and a kill frees it at once, also
// a kill from a worker and a kill from the timer's own tick: the GUI thread holds no timer that
// nothing will ever free, and no set or kill of another thread overtakes a later one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>

#include "win32/threads.h"
#include "win32/windows_messages.h"

namespace {

// A window that counts its ticks; with killOnTick its handler kills the timer that ticked.
class TickingWindow {
 public:
  explicit TickingWindow(bool killOnTick = false) {
    handle_ = win32::CreateWindowHandle(
        "", [this, killOnTick](HWND window, UINT message, WPARAM id, LPARAM) -> LRESULT {
          if (message != WM_TIMER) return 0;
          ++ticks_;
          if (killOnTick) KillTimer(window, id);
          return 0;
        });
  }
  ~TickingWindow() { Destroy(); }
  void Destroy() { win32::DestroyWindowHandle(handle_); }
  HWND handle() const { return handle_; }
  int ticks() const { return ticks_; }

 private:
  HWND handle_;
  int ticks_ = 0;
};

TEST(TimerLifetime, ADestroyedWindowsTimersGoWithIt) {
  TickingWindow window;
  SetTimer(window.handle(), 1, 10, nullptr);
  std::thread([&] { SetTimer(window.handle(), 2, 10, nullptr); }).join();
  win32::ServeSentCalls();
  QCoreApplication::processEvents();  // the worker's timer is set on the GUI thread
  ASSERT_EQ(win32::TimerCount(), 2);
  window.Destroy();
  EXPECT_EQ(win32::TimerCount(), 0);
  EXPECT_FALSE(KillTimer(window.handle(), 1));
}

TEST(TimerLifetime, AWorkersKillIsDoneWhenTheWaitForTheWorkerEnds) {
  TickingWindow window;
  SetTimer(window.handle(), 7, 10, nullptr);
  ASSERT_EQ(win32::TimerCount(), 1);
  HANDLE worker = CreateThread(
      nullptr, 0,
      [](LPVOID window) -> DWORD { return KillTimer(static_cast<HWND>(window), 7) ? 0 : 1; },
      window.handle(), 0, nullptr);
  win32::WaitForThreadServingSentCalls(worker);
  CloseHandle(worker);
  EXPECT_EQ(win32::TimerCount(), 0);  // without the event loop running again
}

TEST(TimerLifetime, ATickMayKillItsOwnTimer) {
  TickingWindow window(true);
  SetTimer(window.handle(), 3, 1, nullptr);
  while (window.ticks() == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_EQ(win32::TimerCount(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // due many times over
  QCoreApplication::processEvents();
  EXPECT_EQ(window.ticks(), 1);
}

// A set and a kill of one timer on two threads count in the order they were made, also while
// the worker's call still waits in the GUI thread's queue.
TEST(TimerLifetime, AKillOnTheGuiThreadOutrunsNoQueuedSetOfAWorker) {
  TickingWindow window;
  std::thread([&] { SetTimer(window.handle(), 5, 1, nullptr); }).join();
  ASSERT_TRUE(KillTimer(window.handle(), 5));
  win32::ServeSentCalls();  // the worker's set reaches the GUI thread only now
  EXPECT_EQ(win32::TimerCount(), 0);
  EXPECT_FALSE(KillTimer(window.handle(), 5));
}

TEST(TimerLifetime, AWorkersQueuedKillLeavesTheTimerThatTheGuiThreadSetAgain) {
  TickingWindow window;
  SetTimer(window.handle(), 6, 1, nullptr);
  std::thread([&] { EXPECT_TRUE(KillTimer(window.handle(), 6)); }).join();
  SetTimer(window.handle(), 6, 1, nullptr);
  win32::ServeSentCalls();  // the worker's kill reaches the GUI thread only now
  ASSERT_EQ(win32::TimerCount(), 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (window.ticks() == 0 && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_GT(window.ticks(), 0);
  EXPECT_TRUE(KillTimer(window.handle(), 6));
}

TEST(TimerLifetime, TimersStillSetWhenTheEventLoopEndsAreFreed) {
  TickingWindow window;
  SetTimer(window.handle(), 4, 10, nullptr);
  SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {});
  ASSERT_EQ(win32::TimerCount(), 2);
  QTimer::singleShot(30, QCoreApplication::instance(), &QCoreApplication::quit);
  QCoreApplication::exec();
  EXPECT_EQ(win32::TimerCount(), 0);
  EXPECT_FALSE(KillTimer(window.handle(), 4));
}

}  // namespace
