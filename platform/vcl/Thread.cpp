/*
 * Runs TThread on the win32 thread calls: the thread is created suspended with Run as its entry,
 * Resume starts it, and deleting it goes through EndRun. A thread that was never resumed is marked
 * abandoned and resumed only so that Run returns at once without calling Execute. A thread that
 * was resumed is asked to terminate instead. Either way EndRun waits, and the exit code of Run is
 * ReturnValue, which WaitFor reads back.
 */
#include "Thread.h"

#include "win32/threads.h"
#include "win32/windows_messages.h"

namespace {

std::atomic<bool> creationFails{false};

int SystemPriority(TThreadPriority priority) {
  constexpr int kPriorities[] = {-15, -2, -1, THREAD_PRIORITY_NORMAL, 1, 2, 15};
  // Indexed by the enum's order; the table has one entry for each of the seven priorities.
  return kPriorities[priority];
}

}  // namespace

TThread::TThread(bool createSuspended) {
  if (!createSuspended) throw Exception("TThread: a thread must be created suspended");
  if (!creationFails) {
    handle_ = CreateThread(nullptr, 0, &TThread::Run, this, CREATE_SUSPENDED, nullptr);
  }
  if (!handle_) throw EThread("Thread creation error: the system cannot start another thread");
}

void TThread::SetCreationFailsForTest(bool fails) {
  creationFails = fails;
}

TThread::~TThread() {
  EndRun();
  CloseHandle(handle_);
}

std::uint32_t TThread::Run(void* self) {
  auto* thread = static_cast<TThread*>(self);
  if (thread->abandoned_) return 0;
  try {
    thread->Execute();
  } catch (...) {
    // As in the design's class library: the run ends, its exit code is ReturnValue.
  }
  return static_cast<std::uint32_t>(thread->returnValue_);
}

void TThread::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  ResumeThread(handle_);
}

void TThread::SetPriority(TThreadPriority priority) {
  priority_ = priority;
  SetThreadPriority(handle_, SystemPriority(priority));
}

unsigned TThread::WaitFor() {
  Wait();
  DWORD code = 0;
  GetExitCodeThread(handle_, &code);
  return code;
}

void TThread::EndRun() {
  if (ended_) return;
  ended_ = true;
  if (suspended_) {
    abandoned_ = true;
    Resume();
  } else {
    Terminate();
  }
  Wait();
}

void TThread::Wait() {
  if (win32::IsGuiThread()) {
    win32::WaitForThreadServingSentCalls(handle_);
  } else {
    WaitForSingleObject(handle_, INFINITE);
  }
}
