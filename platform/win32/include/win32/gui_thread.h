// Runs a window's access on the GUI thread and waits for it: inline on the GUI thread, a sent
// call from any other. Returns what the access returns.
#pragma once

#include <type_traits>

#include "win32/windows_messages.h"

namespace win32 {

template <class F>
auto OnGuiThread(F&& access) -> std::invoke_result_t<F&> {
  using Result = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<Result>) {
    SendCall(access);
  } else {
    Result result{};
    SendCall([&] { result = access(); });
    return result;
  }
}

}  // namespace win32
