/*
 * Tests the win32 clock: SleptMilliseconds adds up the time each Sleep asked for, whatever the
 * speed-up, and PaceSimulation adds nothing. While a WaitsEnding exists, Sleep calls already in
 * progress and new ones return early but are still counted in full. Once it is gone, Sleep waits
 * again.
 */
#include "win32/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

TEST(Clock, CountsTheWaitsAskedForWhateverTheSpeedUp) {
  for (double speedup : {1000.0, 100000.0}) {
    win32::SetClockSpeedup(speedup);
    const std::uint64_t before = win32::SleptMilliseconds();
    // 6000 + 120 + 0 = 6120 milliseconds are counted, although at these speed-ups the real wait is
    // much shorter.
    Sleep(6000);
    Sleep(120);
    Sleep(0);
    win32::PaceSimulation(500);  // a simulated device's time is no wait of the programs
    EXPECT_EQ(win32::SleptMilliseconds() - before, 6120u) << "speed-up " << speedup;
  }
  // Puts the speed-up back to 1, so later tests wait in real time.
  win32::SetClockSpeedup(1);
}

TEST(Clock, EndingWaitsEndsSleepsInProgressAndLaterOnesUntilItGoes) {
  using namespace std::chrono_literals;
  constexpr DWORD kTenMinutes = 600000;
  const std::uint64_t before = win32::SleptMilliseconds();
  auto sleeping = std::async(std::launch::async, [] { Sleep(kTenMinutes); });
  while (win32::SleptMilliseconds() == before) std::this_thread::sleep_for(1ms);
  {
    const win32::WaitsEnding ending;
    EXPECT_EQ(sleeping.wait_for(60s), std::future_status::ready);
    auto later = std::async(std::launch::async, [] { Sleep(kTenMinutes); });
    EXPECT_EQ(later.wait_for(60s), std::future_status::ready);
  }
  // Both ten-minute sleeps ended early, but together they still count 2 × 600000.
  EXPECT_EQ(win32::SleptMilliseconds() - before, 2u * kTenMinutes) << "still as asked for";

  const auto start = std::chrono::steady_clock::now();
  Sleep(200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms) << "waits again once it went";
}

}  // namespace
