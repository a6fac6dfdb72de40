// Waits on the library clock (the shared clock, which tests may speed up), watching the caller's
// stop word and a cancel condition all along.
#pragma once

#include <cstdint>
#include <functional>

namespace vendor_sim::detail {

// The stop word's value that asks a running call to end.
constexpr std::int32_t kStopRequest = 9876;

bool StopRequested(const std::int32_t* stopWord);

enum class WaitEnd { Elapsed, Stopped, Cancelled };

// Waits milliseconds of the library clock in short slices. A null stop word never stops.
WaitEnd PacedWait(std::uint32_t milliseconds, const std::int32_t* stopWord,
                  const std::function<bool()>& cancelled = {});

}  // namespace vendor_sim::detail
