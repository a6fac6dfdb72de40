// Runs a window's access on the GUI thread and waits for it: inline on the GUI thread, a sent
// call from any other. Returns what the access returns. The access is checked to run on the
// GUI thread (see win32::RequireGuiThread), which also catches a program that never bound one.
#pragma once

#include <type_traits>

#include "win32/call_site.h"
#include "win32/windows_messages.h"

namespace win32 {

template <class F>
auto OnGuiThread(F&& access, CallSite call = CallSite::current()) -> std::invoke_result_t<F&> {
  using Result = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<Result>) {
    SendCall([&] {
      RequireGuiThread(call);
      access();
    });
  } else {
    Result result{};
    SendCall([&] {
      RequireGuiThread(call);
      result = access();
    });
    return result;
  }
}

}  // namespace win32
