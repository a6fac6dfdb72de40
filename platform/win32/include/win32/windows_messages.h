// Window handles, the sent-message rule and timers.
//
// Every window belongs to the GUI thread (the thread that called win32::BindGuiThread).
// SendMessageA and win32::SendCall from another thread queue the call for the GUI thread and
// block until it has run; on the GUI thread they run at once. The GUI thread serves the queue
// from its Qt event loop and, through win32::WaitServingSentCalls, while it waits for a
// worker: then it serves sent calls and the window system's own traffic (the window manager's
// ping, repaints of uncovered windows), while input, close requests, timer ticks and the
// repaints that changes only scheduled wait until the wait has ended. Qt's own bookkeeping
// events (layout, polish) may run; nothing the layers post to the GUI thread runs a handler.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "win32/call_site.h"
#include "win32/types.h"

constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;

using WindowProcedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

namespace win32 {

// Makes the calling thread the GUI thread. A QCoreApplication must exist on it. From then on
// the window system's input for a window that is no longer shown is dropped, also what was
// queued before the window closed, as with a destroyed window's messages.
void BindGuiThread();
bool IsGuiThread();
// Guards a direct call into a widget: off the GUI thread it aborts, naming the call, in builds
// with the check (test and sanitizer builds); otherwise it does nothing.
void RequireGuiThread(const CallSite& call);

// Runs fn on the GUI thread and returns when it has run (the sent-message rule).
void SendCall(const std::function<void()>& fn);
// Queues fn for the GUI thread among the sent calls, in order with them, and returns at once
// (SendNotifyMessage); on the GUI thread it runs at once. An exception of fn is dropped. A wait
// of the GUI thread for a worker has run all of the worker's calls when it returns.
void SendNotifyCall(std::function<void()> fn);
// Runs the calls queued so far; GUI thread only. Returns how many ran.
int ServeSentCalls();
// GUI thread: blocks until done() holds, meanwhile serving sent calls and the window system
// (no input, no close request, no timer tick).
// done() is checked after each served call and whenever win32::WakeGuiWaiters is called.
void WaitServingSentCalls(const std::function<bool()>& done);
// Tells a waiting GUI thread to look at its condition again.
void WakeGuiWaiters();

// How many timers the GUI thread holds, set and not yet killed and freed; GUI thread only.
int TimerCount();

// A top-level window with a title is visible to FindWindowA, also from other processes.
HWND CreateWindowHandle(const std::string& title, WindowProcedure procedure);
// Looks for a window titled so and, when there is none, claims the title for a window still
// to be made, in one step: of two processes that claim at the same moment, one gets the title
// and the other that one's window. Returns the window found, or nullptr when the title is now
// this process's (or cannot be published at all). Other processes see the claim as a window;
// the first window of this process with the title keeps it, and it ends with that window (or
// with the process).
HWND ClaimWindowTitle(const std::string& title);
void DestroyWindowHandle(HWND window);
// The window system's id of a top-level window of this process, published with its title, so
// that another process can place a window of its own over it.
void PublishNativeWindow(HWND window, std::uint64_t nativeWindow);
// The id that a window of another process published, 0 when none or for a window of this
// process.
std::uint64_t NativeWindowOfAnotherProcess(HWND window);

}  // namespace win32

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetWindowTextA(HWND window, LPCSTR text);
int GetWindowTextA(HWND window, LPSTR buffer, int maxCount);
BOOL IsWindow(HWND window);
// Exact title, any class. A window of another process yields a handle that is only good as
// an owner and for IsWindow.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);

// Callable from any thread; ticks arrive on the GUI thread as WM_TIMER (or through the
// callback). Returns the timer id, 0 on failure. The sets and kills of one timer count in the
// order they were made, whichever threads make them: once KillTimer has answered TRUE no tick
// of that setting follows. The GUI thread starts a worker's timer among the sent calls; a
// window's timers end with the window, and every timer ends with the event loop.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC callback);
BOOL KillTimer(HWND window, UINT_PTR id);
