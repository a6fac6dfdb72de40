// The flasher's main window, made once in the scratch folder, for the targets that read its
// files.
#pragma once

#include "Main.h"

namespace fuzzing {
TForm1& FlasherWindow();
// Destroys the window while the Qt application still stands; the next FlasherWindow makes a
// new one.
void CloseFlasherWindow();
}  // namespace fuzzing
