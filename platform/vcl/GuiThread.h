// Runs a control's access on the GUI thread and waits for it: inline on the GUI thread,
// a sent call from any other. The access is checked to run on the GUI thread (see
// win32::RequireGuiThread), which also catches a program that never bound one.
#pragma once

#include <source_location>
#include <type_traits>

#include "win32/windows_messages.h"

namespace vcl {

template <class F>
auto OnGuiThread(F&& access, std::source_location call = std::source_location::current())
    -> std::invoke_result_t<F&> {
  using Result = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<Result>) {
    win32::SendCall([&] {
      win32::RequireGuiThread(call.function_name());
      access();
    });
  } else {
    Result result{};
    win32::SendCall([&] {
      win32::RequireGuiThread(call.function_name());
      result = access();
    });
    return result;
  }
}

// Runs a control's change on the GUI thread without waiting for it (a notify call): the
// change keeps its place among the other calls to the controls.
template <class F>
void OnGuiThreadWithoutWaiting(F change,
                               std::source_location call = std::source_location::current()) {
  win32::SendNotifyCall([change = std::move(change), name = call.function_name()] {
    win32::RequireGuiThread(name);
    change();
  });
}

// For the calls that touch widgets without OnGuiThread: constructors, destructors, modal
// loops and the like.
inline void RequireGuiThread(std::source_location call = std::source_location::current()) {
  win32::RequireGuiThread(call.function_name());
}

}  // namespace vcl
