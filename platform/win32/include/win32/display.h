// Whether the programs' windows can be shown at all. Qt ends the process with an abort when
// the X display it is to use cannot be reached; the programs ask first, before any window.
#pragma once

namespace win32 {

// True when an X display answers, or when Qt is to use another platform (Wayland, offscreen),
// which is left to Qt. Otherwise writes "<program>: no display available (DISPLAY=...)" (or
// "(DISPLAY is not set)") as one line on standard error and returns false.
bool RequireDisplay(const char* program);

}  // namespace win32
