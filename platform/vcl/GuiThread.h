// Runs a control's access on the GUI thread and waits for it: inline on the GUI thread,
// a sent call from any other (the Windows API layer's one mechanism, checked there).
#pragma once

#include <source_location>

#include "win32/gui_thread.h"

namespace vcl {

using win32::OnGuiThread;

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
