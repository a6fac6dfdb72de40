/*
 * A clock whose pace can be sped up by a factor, taken from WIN32_CLOCK_SPEEDUP or set with
 * SetClockSpeedup. Sleep, PaceSimulation and ScaledMilliseconds divide a wait by the factor, and
 * GetTickCount multiplies the real elapsed time by it. Sleep also adds the asked milliseconds to
 * the total that SleptMilliseconds reports. While any WaitsEnding lives, Sleep returns at once,
 * and making one wakes every thread already sleeping.
 */
#include "win32/clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// A missing, unreadable (atof gives 0) or non-positive value keeps real time.
double SpeedupFromEnvironment() {
  const char* text = std::getenv("WIN32_CLOCK_SPEEDUP");
  if (text == nullptr) return 1.0;
  const double factor = std::atof(text);
  return factor > 0 ? factor : 1.0;
}

std::atomic<double> speedup{SpeedupFromEnvironment()};
std::atomic<std::uint64_t> slept{0};
const auto processStart = std::chrono::steady_clock::now();

// Raised by every live WaitsEnding; Sleep waits on the condition so that a raise ends it.
std::mutex endingLock;
std::condition_variable endingRaised;
int endingCount = 0;

// Kept in double: factor 4 turns 1 ms into 0.25 ms rather than 0.
std::chrono::duration<double, std::milli> RealDuration(DWORD milliseconds) {
  return std::chrono::duration<double, std::milli>(static_cast<double>(milliseconds) /
                                                   win32::ClockSpeedup());
}

}  // namespace

namespace win32 {

void SetClockSpeedup(double factor) {
  speedup = factor > 0 ? factor : 1.0;
}
double ClockSpeedup() {
  return speedup;
}

// Truncates: 10 ms at factor 4 gives 2.
DWORD ScaledMilliseconds(DWORD milliseconds) {
  return static_cast<DWORD>(static_cast<double>(milliseconds) / speedup);
}

std::uint64_t SleptMilliseconds() {
  return slept;
}

void PaceSimulation(DWORD milliseconds) {
  std::this_thread::sleep_for(RealDuration(milliseconds));
}

WaitsEnding::WaitsEnding() {
  {
    std::lock_guard lock(endingLock);
    ++endingCount;
  }
  // Sleepers check the count again under the lock, so notifying after it is released loses no
  // raise.
  endingRaised.notify_all();
}

WaitsEnding::~WaitsEnding() {
  std::lock_guard lock(endingLock);
  --endingCount;
}

}  // namespace win32

void Sleep(DWORD milliseconds) {
  // Counts the asked time, also when a WaitsEnding ends the sleep early.
  slept += milliseconds;
  const auto deadline =
      std::chrono::steady_clock::now() +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(RealDuration(milliseconds));
  std::unique_lock lock(endingLock);
  endingRaised.wait_until(lock, deadline, [] { return endingCount > 0; });
}

DWORD GetTickCount() {
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - processStart;
  // Two real seconds at factor 4 give 8000; the DWORD cast wraps past 2^32.
  return static_cast<DWORD>(static_cast<std::uint64_t>(elapsed.count() * win32::ClockSpeedup()));
}
