// Sleep and the programs' fixed waits run on one clock. Tests may speed it up, either with
// win32::SetClockSpeedup or, for a whole program, with the environment variable
// WIN32_CLOCK_SPEEDUP (a factor, for example 50). The default is real time. The clock adds up
// the waits that Sleep was asked for, in milliseconds before any speed-up, so that a test can
// see a missing or changed wait however fast the clock runs. While a program closes, its
// waits end at once (WaitsEnding), and they still count as asked for.
#pragma once

#include <cstdint>

#include "win32/types.h"

void Sleep(DWORD milliseconds);
DWORD GetTickCount();

namespace win32 {
void SetClockSpeedup(double factor);
double ClockSpeedup();
// Milliseconds of design time as real milliseconds on the current clock.
DWORD ScaledMilliseconds(DWORD milliseconds);

// The total of every Sleep of the process so far, as asked for.
std::uint64_t SleptMilliseconds();
// Sleeps like Sleep without adding to the total: the pacing of simulated devices, which is
// not a wait of the programs.
void PaceSimulation(DWORD milliseconds);

// For a closing program whose workers are to finish their remaining steps without waiting:
// while one of these lives, every Sleep in progress ends at once and every later one returns
// at once. The pacing of simulated devices goes on in its own time.
class WaitsEnding {
 public:
  WaitsEnding();
  ~WaitsEnding();
  WaitsEnding(const WaitsEnding&) = delete;
  WaitsEnding& operator=(const WaitsEnding&) = delete;
};
}  // namespace win32
