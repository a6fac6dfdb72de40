// Workers and the GUI thread: control calls from a worker are sent calls that wait for the
// GUI thread, sent messages reach the message map there, and timers tick into OnTimer.
#include <QPalette>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <thread>

#include "FormFixture.h"

namespace mfc_test {
namespace {

using ThreadTest = FormTest;

TEST_F(ThreadTest, AWorkersReadWaitsUntilTheRunningHandlerHasFinished) {
  CTestView* view = View();
  CWnd* name = view->GetDlgItem(kName);
  std::thread worker;
  std::atomic<bool> done{false};
  CString seen;
  // onGo runs on the GUI thread inside the WM_COMMAND handler, and the worker starts in the middle
  // of it.
  view->onGo = [&] {
    name->SetWindowText("disabled");
    worker = std::thread([&] {
      name->GetWindowText(seen);
      done = true;
    });
    // Whatever the worker's speed, its read cannot overtake the rest of this handler.
    QThread::msleep(50);
    name->SetWindowText("handler done");
  };
  ::SendMessageA(view->m_hWnd, WM_COMMAND, MAKEWPARAM(kGo, BN_CLICKED),
                 reinterpret_cast<LPARAM>(view->m_go.m_hWnd));
  // The test thread is the GUI thread, so it must pump messages to serve the worker's waiting
  // read. Joining before done is set would block both threads.
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(seen, "handler done");
}

TEST_F(ThreadTest, AMessageSentFromAWorkerIsHandledOnTheGuiThreadWhileTheWorkerWaits) {
  CTestView* view = View();
  const HWND window = view->GetSafeHwnd();
  std::atomic<bool> done{false};
  LRESULT result = 0;
  std::string seenAfterReturn;
  std::thread worker([&] {
    const std::string text = "Download 40%";
    // The worker's string stays valid because SendMessageA returns only once the GUI thread has
    // handled the message.
    result = ::SendMessageA(window, kPortStatus, reinterpret_cast<WPARAM>(text.c_str()), 7);
    done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(result, 14);
  EXPECT_EQ(view->statusText, "Download 40%");
  // Records that the handler ran on the test's own thread, the GUI thread, not on the worker.
  EXPECT_EQ(view->statusThread, std::this_thread::get_id());
}

TEST_F(ThreadTest, WorkersDriveControlsThroughTheGuiThread) {
  CTestView* view = View();
  std::atomic<bool> done{false};
  int position = -1;
  std::thread worker([&] {
    view->m_result.SetWindowText("PASS");
    view->m_progress.SetPos(30);
    // SetPos waited for the GUI thread, so this read already sees 30.
    position = view->m_progress.GetPos();
    view->m_go.EnableWindow(FALSE);
    done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(position, 30);
  EXPECT_FALSE(view->m_go.GetWidget()->isEnabled());
  EXPECT_EQ(view->m_result.GetWidget()->palette().color(QPalette::WindowText), QColor(0, 128, 0));
}

TEST_F(ThreadTest, ATimerSetByAWorkerTicksIntoOnTimerUntilKilled) {
  CTestView* view = View();
  // The timer is set from a worker, yet its ticks are recorded by OnTimer while the GUI thread
  // pumps.
  std::thread([&] { EXPECT_EQ(view->SetTimer(5, 10), 5u); }).join();
  ASSERT_TRUE(PumpUntil([&] { return view->timerTicks.size() >= 2; }));
  EXPECT_EQ(view->timerTicks.front(), 5u);
  EXPECT_TRUE(view->KillTimer(5));
  // The first KillTimer removed the timer, so a second one finds nothing to kill.
  EXPECT_FALSE(view->KillTimer(5));
}

}  // namespace
}  // namespace mfc_test
