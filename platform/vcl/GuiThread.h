// Runs a control's access on the GUI thread and waits for it: inline on the GUI thread,
// a sent call from any other (the Windows API layer's one mechanism).
#pragma once

#include "win32/gui_thread.h"

namespace vcl {

using win32::OnGuiThread;

}  // namespace vcl
