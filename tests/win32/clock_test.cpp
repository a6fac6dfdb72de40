#include "win32/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, CountsTheWaitsAskedForWhateverTheSpeedUp) {
  for (double speedup : {1000.0, 100000.0}) {
    win32::SetClockSpeedup(speedup);
    const std::uint64_t before = win32::SleptMilliseconds();
    Sleep(6000);
    Sleep(120);
    Sleep(0);
    win32::PaceSimulation(500);  // a simulated device's time is no wait of the programs
    EXPECT_EQ(win32::SleptMilliseconds() - before, 6120u) << "speed-up " << speedup;
  }
  win32::SetClockSpeedup(1);
}

}  // namespace
