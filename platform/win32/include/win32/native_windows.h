// The window system's side of the window handles: the id of a top-level widget published with
// its window's title, and a box of this process kept over a window of another process.
#pragma once

#include "win32/types.h"

class QWidget;

namespace win32 {

// Publishes the widget's window-system id with the window's title whenever the widget gets
// one (when it is shown, or made anew), for as long as both exist.
void FollowNativeWindow(HWND window, QWidget* widget);
// Makes a top-level widget without a parent widget a transient of owner, a window of another
// process that published its id on the same X display, so that the window manager keeps it
// over that window. Nothing otherwise.
void PlaceOverWindowOfAnotherProcess(QWidget* widget, HWND owner);

}  // namespace win32
