/*
 * Waits a span of the library clock in slices of at most ten milliseconds, checking the caller's
 * stop word and cancel condition before each slice. A caller can therefore end a wait within one
 * slice.
 */
#include "paced_wait.h"

#include <win32/clock.h>

#include <algorithm>

namespace vendor_sim::detail {

namespace {
constexpr std::uint32_t kSliceMs = 10;
}

bool StopRequested(const std::int32_t* stopWord) {
  // The acquire load lets another thread write the stop word while a call is running.
  return stopWord != nullptr && __atomic_load_n(stopWord, __ATOMIC_ACQUIRE) == kStopRequest;
}

WaitEnd PacedWait(std::uint32_t milliseconds, const std::int32_t* stopWord,
                  const std::function<bool()>& cancelled) {
  std::uint32_t left = milliseconds;
  for (;;) {
    // Stop and cancel are checked before the zero test, so a wait of 0 ms still reports a pending
    // stop.
    if (StopRequested(stopWord)) return WaitEnd::Stopped;
    if (cancelled && cancelled()) return WaitEnd::Cancelled;
    if (left == 0) return WaitEnd::Elapsed;
    // For example, 25 ms passes as slices of 10, 10 and 5.
    const std::uint32_t slice = std::min(left, kSliceMs);
    win32::PaceSimulation(slice);
    left -= slice;
  }
}

}  // namespace vendor_sim::detail
