// Sleep and the programs' fixed waits run on one clock. Tests may speed it up, either with
// win32::SetClockSpeedup or, for a whole program, with the environment variable
// WIN32_CLOCK_SPEEDUP (a factor, for example 50). The default is real time.
#pragma once

#include "win32/types.h"

void Sleep(DWORD milliseconds);
DWORD GetTickCount();

namespace win32 {
void SetClockSpeedup(double factor);
double ClockSpeedup();
// Milliseconds of design time as real milliseconds on the current clock.
DWORD ScaledMilliseconds(DWORD milliseconds);
}  // namespace win32
