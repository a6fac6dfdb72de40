/*
 * Emulates Windows threads on top of std::thread. CreateThread registers a shared ThreadObject in
 * the handle table and starts a detached thread in RunThread, which blocks while suspendCount is
 * above zero, runs the start routine, then records its exit code and sets finished. The other
 * calls look the object up by handle and read or change its fields under its mutex. Every change
 * is announced on its condition variable changed, on which RunThread and the waiters block. Thread
 * ids come from one atomic counter that is shared with GetCurrentThreadId.
 */
#include "threads.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

#include "handles.h"
#include "win32/windows_messages.h"

namespace {

std::atomic<DWORD> nextThreadId{1000};
// This stays 0 until RunThread sets it or GetCurrentThreadId assigns one.
thread_local DWORD currentThreadId = 0;

std::shared_ptr<win32::detail::ThreadObject> ThreadFor(HANDLE handle) {
  return win32::detail::LookupHandleOf<std::shared_ptr<win32::detail::ThreadObject>>(handle)
      .value_or(nullptr);
}

// The shared_ptr is taken by value, so the object outlives the closing of its handle.
void RunThread(std::shared_ptr<win32::detail::ThreadObject> thread, LPTHREAD_START_ROUTINE start,
               LPVOID parameter) {
  {
    std::unique_lock lock(thread->mutex);
    // The id is set before the suspension wait, so it is valid as soon as the routine runs.
    currentThreadId = thread->id;
    thread->changed.wait(lock, [&] { return thread->suspendCount == 0; });
  }
  // The routine runs without the lock, so other calls can query and resume while it works.
  const DWORD exitCode = start(parameter);
  {
    std::lock_guard lock(thread->mutex);
    thread->exitCode = exitCode;
    thread->finished = true;
  }
  // Notification happens after unlocking; WaitForSingleObject waiters wake here, and
  // win32::WakeGuiWaiters is called as well.
  thread->changed.notify_all();
  win32::WakeGuiWaiters();
}

}  // namespace

HANDLE CreateThread(void* /*security*/, std::size_t /*stackSize*/, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId) {
  if (start == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto thread = std::make_shared<win32::detail::ThreadObject>();
  // CREATE_SUSPENDED starts the count at 1, so the new thread waits in RunThread until
  // ResumeThread lowers it to 0.
  thread->suspendCount = (creationFlags & CREATE_SUSPENDED) ? 1 : 0;
  thread->id = nextThreadId++;
  if (threadId) *threadId = thread->id;
  // The handle exists before the thread starts, so the failure path below must remove it again.
  HANDLE handle = win32::detail::AddHandle(thread);
  try {
    // Like a Windows thread, it lives on when its handle is closed.
    std::thread(RunThread, thread, start, parameter).detach();
  } catch (const std::system_error&) {  // the system has no thread to spare
    win32::detail::RemoveHandle(handle);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return handle;
}

DWORD ResumeThread(HANDLE handle) {
  const auto thread = ThreadFor(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0xFFFFFFFFu;
  }
  DWORD previous;
  {
    std::lock_guard lock(thread->mutex);
    // The count before the call is returned: a thread created suspended gives 1 and is released,
    // while a running thread gives 0 and is left unchanged.
    previous = thread->suspendCount;
    if (thread->suspendCount > 0) --thread->suspendCount;
  }
  thread->changed.notify_all();
  return previous;
}

BOOL SetThreadPriority(HANDLE handle, int priority) {
  const auto thread = ThreadFor(handle);
  if (!thread) return FALSE;
  std::lock_guard lock(thread->mutex);
  thread->priority = priority;  // recorded only: every thread runs at normal priority here
  return TRUE;
}

int GetThreadPriority(HANDLE handle) {
  const auto thread = ThreadFor(handle);
  if (!thread) return 0x7FFFFFFF;
  std::lock_guard lock(thread->mutex);
  return thread->priority;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
  const auto thread = ThreadFor(handle);
  if (!thread || exitCode == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(thread->mutex);
  *exitCode = thread->exitCode;
  return TRUE;
}

DWORD GetCurrentThreadId() {
  // Threads not started by CreateThread draw an id lazily from the same counter, so their ids
  // cannot clash with those of created threads.
  if (currentThreadId == 0) currentThreadId = nextThreadId++;
  return currentThreadId;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  const auto thread = ThreadFor(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  std::unique_lock lock(thread->mutex);
  const auto finished = [&] { return thread->finished; };
  if (milliseconds == INFINITE) {
    thread->changed.wait(lock, finished);
    return WAIT_OBJECT_0;
  }
  // wait_for returns the predicate's final value, so a thread that finishes just as the timeout
  // expires still yields WAIT_OBJECT_0.
  return thread->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), finished)
             ? WAIT_OBJECT_0
             : WAIT_TIMEOUT;
}

namespace win32 {

DWORD WaitForThreadServingSentCalls(HANDLE handle) {
  const auto thread = ThreadFor(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // Instead of blocking on changed, the check is handed to WaitServingSentCalls; each call of the
  // predicate takes the thread's mutex to read finished.
  WaitServingSentCalls([&] {
    std::lock_guard lock(thread->mutex);
    return thread->finished;
  });
  return WAIT_OBJECT_0;
}

}  // namespace win32
