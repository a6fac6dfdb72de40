// Runs a control's access on the GUI thread and waits for it: inline on the GUI thread,
// a sent call from any other (the Windows API layer's one mechanism, checked there).
#pragma once

#include "win32/call_site.h"
#include "win32/gui_thread.h"

namespace vcl {

using win32::OnGuiThread;

// Runs a control's change on the GUI thread without waiting for it (a notify call): the
// change keeps its place among the other calls to the controls.
template <class F>
void OnGuiThreadWithoutWaiting(F change, win32::CallSite call = win32::CallSite::current()) {
  win32::SendNotifyCall([change = std::move(change), call] {
    win32::RequireGuiThread(call);
    change();
  });
}

// For the calls that touch widgets without OnGuiThread: constructors, destructors, modal
// loops and the like.
inline void RequireGuiThread(win32::CallSite call = win32::CallSite::current()) {
  win32::RequireGuiThread(call);
}

}  // namespace vcl
