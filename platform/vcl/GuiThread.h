// Runs a control's access on the GUI thread and waits for it: inline on the GUI thread,
// a sent call from any other.
#pragma once

#include <type_traits>

#include "win32/windows_messages.h"

namespace vcl {

template <class F>
auto OnGuiThread(F&& access) -> std::invoke_result_t<F&> {
  using Result = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<Result>) {
    win32::SendCall(access);
  } else {
    Result result{};
    win32::SendCall([&] { result = access(); });
    return result;
  }
}

}  // namespace vcl
