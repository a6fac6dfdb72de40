// The program's entry: the single-instance rule, the application and its main window.
#pragma once

#include "win32/types.h"

// Returns 0 on every path.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
