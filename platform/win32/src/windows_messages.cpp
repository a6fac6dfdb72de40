#include "win32/windows_messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "win32/clock.h"
#include "window_titles.h"

namespace {

// --- the sent-call queue -------------------------------------------------------------------

struct SentCall {
  const std::function<void()>* function;
  bool done = false;
  std::exception_ptr error;
  std::function<void()> notified;  // a notify call's own copy; nobody waits for it
};

struct SentCallQueue {
  std::mutex mutex;
  std::condition_variable changed;   // GUI waiters: a call arrived or a wake-up
  std::condition_variable callDone;  // senders: their call has run
  std::deque<SentCall*> calls;
  unsigned wakeGeneration = 0;
};

// Never destroyed: a detached worker may still wake the GUI thread while the process exits.
SentCallQueue& Queue() {
  static SentCallQueue* const queue = new SentCallQueue;
  return *queue;
}
std::atomic<bool> wakePosted{false};
std::atomic<std::thread::id> guiThread{};

void PostServeToEventLoop() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || wakePosted.exchange(true)) return;
  QMetaObject::invokeMethod(
      app, [] { win32::ServeSentCalls(); }, Qt::QueuedConnection);
}

// --- windows ---------------------------------------------------------------------------------

struct WindowEntry {
  std::string title;
  WindowProcedure procedure;  // empty for a window of another process
  std::unique_ptr<win32::detail::TitleLock> titleLock;
};

std::mutex windowsMutex;
std::map<HWND, WindowEntry> windows;
std::uintptr_t nextWindow = 0x10000;

HWND AddWindow(WindowEntry entry) {
  std::lock_guard lock(windowsMutex);
  HWND window = reinterpret_cast<HWND>(nextWindow);
  nextWindow += 0x10;
  windows.emplace(window, std::move(entry));
  return window;
}

WindowProcedure ProcedureOf(HWND window) {
  std::lock_guard lock(windowsMutex);
  const auto it = windows.find(window);
  return it == windows.end() ? WindowProcedure() : it->second.procedure;
}

// --- timers (GUI thread only) ------------------------------------------------------------------

std::map<std::pair<HWND, UINT_PTR>, QTimer*> timers;
std::mutex activeTimersMutex;
std::map<std::pair<HWND, UINT_PTR>, bool> activeTimers;  // for KillTimer's answer on any thread

// --- the window system during a wait ---------------------------------------------------------

constexpr auto kWindowSystemPeriod = std::chrono::milliseconds(10);

int sentCallsRunning = 0;  // GUI thread: depth of ServeSentCalls
int waitDepth = 0;         // GUI thread: depth of WaitServingSentCalls

// The deferred repaints of a waiting GUI thread. A control's change only schedules its
// repaint; painting it while the worker is between two changes (a text set, its colour not
// yet) would show a state the worker never meant to show. So during the wait the window is
// painted only when it is exposed and when a sent call asks (Repaint), as a busy Windows
// thread paints only what is sent to it; the scheduled repaints follow when the wait ends.
class DeferredRepaints : public QObject {
 public:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() != QEvent::UpdateRequest || sentCallsRunning > 0) return false;
    if (std::find(receivers_.begin(), receivers_.end(), receiver) == receivers_.end())
      receivers_.emplace_back(receiver);
    return true;
  }
  void Release() {
    for (const QPointer<QObject>& receiver : receivers_) {
      if (receiver)
        QCoreApplication::postEvent(receiver, new QEvent(QEvent::UpdateRequest),
                                    Qt::LowEventPriority);
    }
    receivers_.clear();
  }

 private:
  std::vector<QPointer<QObject>> receivers_;
};

DeferredRepaints& Repaints() {
  static DeferredRepaints* const repaints = new DeferredRepaints;
  return *repaints;
}

// Input (keys, buttons, pointer, the window manager's close request) and timer ticks stay
// queued until the wait has ended, as on a thread that is busy; what remains is the window
// system's own traffic: pings answered, exposed windows repainted, geometry kept up to date.
void ServeWindowSystem() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || !app->inherits("QGuiApplication")) return;
  app->installEventFilter(&Repaints());
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                  QEventLoop::ExcludeSocketNotifiers |
                                  QEventLoop::X11ExcludeTimers);
  app->removeEventFilter(&Repaints());
}

void RunOnGuiThreadLater(std::function<void()> work) {
  if (win32::IsGuiThread()) {
    work();
    return;
  }
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

}  // namespace

namespace win32 {

void BindGuiThread() {
  guiThread = std::this_thread::get_id();
}

bool IsGuiThread() {
  return guiThread.load() == std::this_thread::get_id();
}

void RequireGuiThread(const CallSite& call) {
#ifdef WIN32_GUI_THREAD_CHECK
  if (IsGuiThread()) return;
  std::fprintf(stderr, "%s:%u %s: called off the GUI thread\n", call.file_name(),
               static_cast<unsigned>(call.line()), call.function_name());
  std::abort();
#else
  (void)call;
#endif
}

void SendCall(const std::function<void()>& fn) {
  SentCallQueue& queue = Queue();
  if (IsGuiThread() || guiThread.load() == std::thread::id()) {
    fn();
    return;
  }
  SentCall call{&fn, false, nullptr, {}};
  {
    std::lock_guard lock(queue.mutex);
    queue.calls.push_back(&call);
  }
  queue.changed.notify_all();
  PostServeToEventLoop();
  std::unique_lock lock(queue.mutex);
  queue.callDone.wait(lock, [&] { return call.done; });
  if (call.error) std::rethrow_exception(call.error);
}

void SendNotifyCall(std::function<void()> fn) {
  SentCallQueue& queue = Queue();
  if (IsGuiThread() || guiThread.load() == std::thread::id()) {
    fn();
    return;
  }
  auto* call = new SentCall{nullptr, false, nullptr, std::move(fn)};
  call->function = &call->notified;
  {
    std::lock_guard lock(queue.mutex);
    queue.calls.push_back(call);
  }
  queue.changed.notify_all();
  PostServeToEventLoop();
}

int ServeSentCalls() {
  SentCallQueue& queue = Queue();
  wakePosted = false;
  int served = 0;
  for (;;) {
    SentCall* call;
    {
      std::lock_guard lock(queue.mutex);
      if (queue.calls.empty()) break;
      call = queue.calls.front();
      queue.calls.pop_front();
    }
    std::exception_ptr error;
    ++sentCallsRunning;
    try {
      (*call->function)();
    } catch (...) {
      error = std::current_exception();
    }
    --sentCallsRunning;
    ++served;
    if (call->notified) {  // nobody to tell, nobody to hand an error to
      delete call;
      continue;
    }
    {
      std::lock_guard lock(queue.mutex);
      call->error = error;
      call->done = true;
    }
    queue.callDone.notify_all();
  }
  return served;
}

void WaitServingSentCalls(const std::function<bool()>& done) {
  ++waitDepth;
  struct EndOfWait {
    ~EndOfWait() {
      if (--waitDepth == 0) Repaints().Release();
    }
  } endOfWait;
  SentCallQueue& queue = Queue();
  auto windowSystemServed = std::chrono::steady_clock::now();
  for (;;) {
    ServeSentCalls();
    // The window manager's liveness ping and the repaint of an uncovered window; at most
    // every few milliseconds, since a busy worker sends many calls.
    const auto now = std::chrono::steady_clock::now();
    if (now - windowSystemServed >= kWindowSystemPeriod) {
      ServeWindowSystem();
      windowSystemServed = now;
    }
    unsigned generation;
    {
      std::lock_guard lock(queue.mutex);
      generation = queue.wakeGeneration;
    }
    if (done()) {
      ServeSentCalls();  // what a finished worker left behind (notify calls)
      return;
    }
    // The time-out covers conditions that change without a wake-up call.
    std::unique_lock lock(queue.mutex);
    queue.changed.wait_for(lock, std::chrono::milliseconds(10), [&] {
      return !queue.calls.empty() || queue.wakeGeneration != generation;
    });
  }
}

void WakeGuiWaiters() {
  SentCallQueue& queue = Queue();
  {
    std::lock_guard lock(queue.mutex);
    ++queue.wakeGeneration;
  }
  queue.changed.notify_all();
}

HWND CreateWindowHandle(const std::string& title, WindowProcedure procedure) {
  return AddWindow(WindowEntry{title, std::move(procedure), detail::TitleLock::Publish(title)});
}

void DestroyWindowHandle(HWND window) {
  std::unique_ptr<detail::TitleLock> released;
  std::lock_guard lock(windowsMutex);
  const auto it = windows.find(window);
  if (it == windows.end()) return;
  released = std::move(it->second.titleLock);
  windows.erase(it);
}

}  // namespace win32

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WindowProcedure procedure = ProcedureOf(window);
  if (!procedure) return 0;
  LRESULT result = 0;
  win32::SendCall([&] { result = procedure(window, message, wParam, lParam); });
  return result;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  const std::string title = text ? text : "";
  std::unique_ptr<win32::detail::TitleLock> replaced;
  std::lock_guard lock(windowsMutex);
  const auto it = windows.find(window);
  if (it == windows.end() || !it->second.procedure) return FALSE;
  it->second.title = title;
  replaced = std::exchange(it->second.titleLock, win32::detail::TitleLock::Publish(title));
  return TRUE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0) return 0;
  std::lock_guard lock(windowsMutex);
  const auto it = windows.find(window);
  const std::string title = it == windows.end() ? std::string() : it->second.title;
  const int count = std::min<int>(static_cast<int>(title.size()), maxCount - 1);
  title.copy(buffer, static_cast<std::size_t>(count));
  buffer[count] = '\0';
  return count;
}

BOOL IsWindow(HWND window) {
  std::lock_guard lock(windowsMutex);
  return windows.count(window) ? TRUE : FALSE;
}

HWND FindWindowA(LPCSTR /*className*/, LPCSTR windowName) {
  if (windowName == nullptr) return nullptr;
  {
    std::lock_guard lock(windowsMutex);
    for (const auto& [window, entry] : windows)
      if (entry.procedure && entry.title == windowName) return window;
  }
  if (!win32::detail::TitleLock::HeldElsewhere(windowName)) return nullptr;
  return AddWindow(WindowEntry{windowName, WindowProcedure(), nullptr});
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC callback) {
  static std::atomic<UINT_PTR> nextAnonymousId{0x7000};
  if (window == nullptr) id = nextAnonymousId++;
  {
    std::lock_guard lock(activeTimersMutex);
    activeTimers[{window, id}] = true;
  }
  RunOnGuiThreadLater([window, id, elapse, callback] {
    QTimer*& timer = timers[{window, id}];
    if (timer == nullptr) {
      timer = new QTimer();
      // Windows' timers keep to about a tick; Qt's default coarse timers may be 5 % late.
      timer->setTimerType(Qt::PreciseTimer);
      QObject::connect(timer, &QTimer::timeout, [window, id, callback] {
        if (callback)
          callback(window, WM_TIMER, id, GetTickCount());
        else
          SendMessageA(window, WM_TIMER, id, 0);
      });
    }
    timer->start(static_cast<int>(elapse));
  });
  return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  {
    std::lock_guard lock(activeTimersMutex);
    if (activeTimers.erase({window, id}) == 0) return FALSE;
  }
  RunOnGuiThreadLater([window, id] {
    const auto it = timers.find({window, id});
    if (it == timers.end()) return;
    it->second->stop();
    it->second->deleteLater();
    timers.erase(it);
  });
  return TRUE;
}
