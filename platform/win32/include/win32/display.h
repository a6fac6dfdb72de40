// Whether the programs' windows can be shown at all. Qt ends the process with an abort when
// none of the platforms it tries can serve; the programs ask first, before any window.
#pragma once

namespace win32 {

// True when one of the platforms that Qt will try serves: an X server that has the screen
// DISPLAY names, a Wayland compositor that accepts a connection (each only where its plugin
// is installed), or any other platform (offscreen, vnc), which is left to Qt. Otherwise writes
// "<program>: no display available (...)" as one line on standard error, naming why each
// platform failed ("DISPLAY is not set", "DISPLAY=:1.7 has no screen 7", "WAYLAND_DISPLAY=...",
// "DISPLAY=:5"), and returns false.
bool RequireDisplay(const char* program);

}  // namespace win32
