// The thread object behind a thread handle.
#pragma once

#include <condition_variable>
#include <mutex>

#include "win32/threads.h"

namespace win32::detail {

struct ThreadObject {
  std::mutex mutex;
  std::condition_variable changed;
  DWORD suspendCount = 0;
  bool finished = false;
  DWORD exitCode = STILL_ACTIVE;
  DWORD id = 0;
  int priority = THREAD_PRIORITY_NORMAL;
};

}  // namespace win32::detail
