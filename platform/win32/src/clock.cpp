#include "win32/clock.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

double SpeedupFromEnvironment() {
  const char* text = std::getenv("WIN32_CLOCK_SPEEDUP");
  if (text == nullptr) return 1.0;
  const double factor = std::atof(text);
  return factor > 0 ? factor : 1.0;
}

std::atomic<double> speedup{SpeedupFromEnvironment()};
std::atomic<std::uint64_t> slept{0};
const auto processStart = std::chrono::steady_clock::now();

}  // namespace

namespace win32 {

void SetClockSpeedup(double factor) {
  speedup = factor > 0 ? factor : 1.0;
}
double ClockSpeedup() {
  return speedup;
}

DWORD ScaledMilliseconds(DWORD milliseconds) {
  return static_cast<DWORD>(static_cast<double>(milliseconds) / speedup);
}

std::uint64_t SleptMilliseconds() {
  return slept;
}

void PaceSimulation(DWORD milliseconds) {
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(
      static_cast<double>(milliseconds) / ClockSpeedup()));
}

}  // namespace win32

void Sleep(DWORD milliseconds) {
  slept += milliseconds;
  win32::PaceSimulation(milliseconds);
}

DWORD GetTickCount() {
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - processStart;
  return static_cast<DWORD>(static_cast<std::uint64_t>(elapsed.count() * win32::ClockSpeedup()));
}
