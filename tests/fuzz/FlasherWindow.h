// The flasher's main window, made once in the scratch folder, for the targets that read its
// files.
#pragma once

#include "Main.h"

namespace fuzzing {
TForm1& FlasherWindow();
}
