#include "win32/windows_messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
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
// Titles claimed before their window exists; the first window that takes the title keeps it.
std::map<std::string, std::unique_ptr<win32::detail::TitleLock>> claimedTitles;

// windowsMutex held.
HWND OwnWindowTitled(const std::string& title) {
  for (const auto& [window, entry] : windows)
    if (entry.procedure && entry.title == title) return window;
  return nullptr;
}

// The lock of a title that a window takes: this process's claim, or a new lock. windowsMutex
// held.
std::unique_ptr<win32::detail::TitleLock> TakeTitle(const std::string& title) {
  if (const auto claimed = claimedTitles.find(title); claimed != claimedTitles.end()) {
    std::unique_ptr<win32::detail::TitleLock> lock = std::move(claimed->second);
    claimedTitles.erase(claimed);
    return lock;
  }
  return win32::detail::TitleLock::Take(title).lock;
}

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

// --- timers -----------------------------------------------------------------------------------

// What the latest SetTimer and KillTimer of each timer asked for, whatever thread called them,
// is one setting under one lock; the GUI thread makes its Qt timers follow the settings and
// delivers a tick only while its timer's setting stands. So a set and a kill reach the GUI
// thread in the order they were made, and after a kill that answered TRUE nothing ticks.
using TimerKey = std::pair<HWND, UINT_PTR>;

struct TimerSetting {
  UINT elapse;
  TIMERPROC callback;
  unsigned long long generation;  // each SetTimer makes a new one
};

std::mutex timerSettingsMutex;
std::map<TimerKey, TimerSetting> timerSettings;
unsigned long long lastTimerGeneration = 0;

std::optional<TimerSetting> SettingOf(const TimerKey& key) {
  std::lock_guard lock(timerSettingsMutex);
  const auto setting = timerSettings.find(key);
  if (setting == timerSettings.end()) return std::nullopt;
  return setting->second;
}

template <typename Match>
void ForgetTimerSettings(Match match) {
  std::lock_guard lock(timerSettingsMutex);
  std::erase_if(timerSettings, [&](const auto& setting) { return match(setting.first); });
}

// The GUI thread's side. Every timer is one Qt timer of one object of the GUI thread, so that
// a kill frees it at once, also from the timer's own tick, and nothing of it waits for a later
// turn of the event loop (which may never come once the loop has ended).
struct Timer {
  int qtTimer;
  unsigned long long generation;
};

std::map<TimerKey, Timer> timers;

class TimerHost : public QObject {
 public:
  ~TimerHost() override { timers.clear(); }  // its Qt timers go with it

 protected:
  void timerEvent(QTimerEvent* event) override;
};

QPointer<TimerHost> timerHost;

template <typename Match>
void FollowTimerSettings(Match match);

// The timers' object, made on first use; it goes with the Qt application, and the timers
// still set when the event loop ends are killed then.
TimerHost& Host() {
  if (!timerHost) {
    QCoreApplication* app = QCoreApplication::instance();
    timerHost = new TimerHost;
    timerHost->setParent(app);
    QObject::connect(app, &QCoreApplication::aboutToQuit, timerHost, [] {
      const auto every = [](const TimerKey&) { return true; };
      ForgetTimerSettings(every);
      FollowTimerSettings(every);
    });
  }
  return *timerHost;
}

// Starts, restarts or stops the timer's Qt timer as its setting now says.
void FollowTimerSetting(const TimerKey& key) {
  std::optional<TimerSetting> setting = SettingOf(key);
  if (setting && key.first != nullptr && !IsWindow(key.first)) {  // the window went first
    ForgetTimerSettings([&](const TimerKey& other) { return other == key; });
    setting.reset();
  }
  const auto timer = timers.find(key);
  const bool running = timer != timers.end();
  if (running && setting && timer->second.generation == setting->generation) return;
  if (running) {
    if (timerHost) timerHost->killTimer(timer->second.qtTimer);
    timers.erase(timer);
  }
  if (!setting) return;
  // Windows' timers keep to about a tick; Qt's default coarse timers may be 5 % late.
  const int qtTimer =
      Host().startTimer(std::chrono::milliseconds(setting->elapse), Qt::PreciseTimer);
  timers.emplace(key, Timer{qtTimer, setting->generation});
}

template <typename Match>
void FollowTimerSettings(Match match) {
  std::vector<TimerKey> matching;
  for (const auto& [key, timer] : timers)
    if (match(key)) matching.push_back(key);
  for (const TimerKey& key : matching) FollowTimerSetting(key);
}

void TimerHost::timerEvent(QTimerEvent* event) {
  const auto timer = std::find_if(timers.begin(), timers.end(), [&](const auto& entry) {
    return entry.second.qtTimer == event->timerId();
  });
  if (timer == timers.end()) return;
  const TimerKey key = timer->first;
  const std::optional<TimerSetting> setting = SettingOf(key);
  if (!setting || setting->generation != timer->second.generation) {
    FollowTimerSetting(key);  // killed or set again on another thread, not yet followed here
    return;
  }
  const auto [window, id] = key;
  if (setting->callback)
    setting->callback(window, WM_TIMER, id, GetTickCount());
  else
    SendMessageA(window, WM_TIMER, id, 0);
}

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

// --- input for windows that have closed ------------------------------------------------------

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Close:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

// A window that has closed takes nothing more that the user gave it: input queued while the
// GUI thread was busy (a click during a download, after the close request) goes with the
// window, as a destroyed window's queued messages do. Only the window system's own events
// are dropped; the program itself may still send a hidden window whatever it likes.
class InputOfClosedWindows : public QObject {
 public:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!event->spontaneous() || !IsInput(event->type())) return false;
    if (const auto* window = qobject_cast<const QWindow*>(receiver)) return !window->isVisible();
    if (const auto* widget = qobject_cast<const QWidget*>(receiver))
      return !widget->window()->isVisible();
    return false;
  }
};

}  // namespace

namespace win32 {

void BindGuiThread() {
  guiThread = std::this_thread::get_id();
  if (QCoreApplication* app = QCoreApplication::instance()) {
    static InputOfClosedWindows* const inputOfClosedWindows = new InputOfClosedWindows;
    app->installEventFilter(inputOfClosedWindows);
  }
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

HWND ClaimWindowTitle(const std::string& title) {
  {
    std::lock_guard lock(windowsMutex);
    if (HWND own = OwnWindowTitled(title)) return own;
    if (claimedTitles.contains(title)) return nullptr;
    detail::TitleLock::Claim claim = detail::TitleLock::Take(title);
    if (!claim.heldElsewhere) {
      if (claim.lock) claimedTitles.emplace(title, std::move(claim.lock));
      return nullptr;
    }
  }
  return AddWindow(WindowEntry{title, WindowProcedure(), nullptr});
}

HWND CreateWindowHandle(const std::string& title, WindowProcedure procedure) {
  std::unique_ptr<detail::TitleLock> titleLock;
  {
    std::lock_guard lock(windowsMutex);
    titleLock = TakeTitle(title);
  }
  return AddWindow(WindowEntry{title, std::move(procedure), std::move(titleLock)});
}

void DestroyWindowHandle(HWND window) {
  {
    std::unique_ptr<detail::TitleLock> released;
    std::lock_guard lock(windowsMutex);
    const auto it = windows.find(window);
    if (it == windows.end()) return;
    released = std::move(it->second.titleLock);
    windows.erase(it);
  }
  const auto ofTheWindow = [window](const TimerKey& key) { return key.first == window; };
  ForgetTimerSettings(ofTheWindow);
  SendNotifyCall([ofTheWindow] { FollowTimerSettings(ofTheWindow); });
}

void PublishNativeWindow(HWND window, std::uint64_t nativeWindow) {
  std::lock_guard lock(windowsMutex);
  const auto it = windows.find(window);
  if (it != windows.end() && it->second.titleLock) it->second.titleLock->Publish(nativeWindow);
}

std::uint64_t NativeWindowOfAnotherProcess(HWND window) {
  std::string title;
  {
    std::lock_guard lock(windowsMutex);
    const auto it = windows.find(window);
    if (it == windows.end() || it->second.procedure) return 0;
    title = it->second.title;
  }
  return detail::TitleLock::PublishedWindow(title);
}

int TimerCount() {
  return static_cast<int>(timers.size());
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
  replaced = std::exchange(it->second.titleLock, TakeTitle(title));
  if (replaced && replaced->Published() && it->second.titleLock)
    it->second.titleLock->Publish(replaced->Published());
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
    if (HWND own = OwnWindowTitled(windowName)) return own;
    if (claimedTitles.contains(windowName)) return nullptr;  // this process's, no window yet
  }
  if (!win32::detail::TitleLock::HeldElsewhere(windowName)) return nullptr;
  return AddWindow(WindowEntry{windowName, WindowProcedure(), nullptr});
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC callback) {
  static std::atomic<UINT_PTR> nextAnonymousId{0x7000};
  if (window == nullptr) id = nextAnonymousId++;
  {
    std::lock_guard lock(timerSettingsMutex);
    timerSettings[{window, id}] = TimerSetting{elapse, callback, ++lastTimerGeneration};
  }
  // Among the sent calls: a GUI thread that waits for the worker has set it when the wait ends.
  win32::SendNotifyCall([window, id] { FollowTimerSetting({window, id}); });
  return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  {
    std::lock_guard lock(timerSettingsMutex);
    if (timerSettings.erase({window, id}) == 0) return FALSE;
  }
  win32::SendNotifyCall([window, id] { FollowTimerSetting({window, id}); });
  return TRUE;
}
