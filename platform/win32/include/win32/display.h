// Whether the programs' windows can be shown at all. Qt ends the process with an abort when
// none of the platforms it tries can serve, and waits for ever on a display that accepts a
// connection and never answers; the programs ask first, before any window.
#pragma once

#include <string>

namespace win32 {

// True when one of the platforms that Qt will try serves: an X server that answers and has
// the screen that the display name asks for, a Wayland compositor that answers on its socket
// (each only where its plugin is installed), or any other platform (offscreen, vnc), which is
// left to Qt. Qt's own options in the arguments come before the environment, as Qt takes
// them: "-platform", "-platformpluginpath" and the X platform's "-display", each also with
// "--". Each display has a few seconds to answer. Otherwise writes
// "<program>: no display available (...)" as one line on standard error, naming why each
// platform failed ("DISPLAY is not set", "DISPLAY=:1.7 has no screen 7", "WAYLAND_DISPLAY=...",
// "DISPLAY=:5", "DISPLAY=:5 did not answer within 5 s"), and returns false. A display that
// does not answer ends the trial, since Qt would wait for it without end.
bool RequireDisplay(const char* program, int argc, char** argv);

// The desktop that the windows open on, as the last check that served found it:
// "x11 <host>:<display>.<screen>" (":0", ":0.0" and "unix:0" are all "x11 :0.0"),
// "wayland <socket path>", or the platform's name ("offscreen"). Empty before any check.
std::string CheckedDesktop();

}  // namespace win32
