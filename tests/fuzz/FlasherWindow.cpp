#include "FlasherWindow.h"

#include <stdlib.h>

#include "FuzzTarget.h"
#include "windows.h"

namespace fuzzing {

TForm1& FlasherWindow() {
  static TForm1* const window = [] {
    // The window's title stays within this process, for the single-instance rule of others.
    ::setenv("WIN32_WINDOW_DIR", (ScratchFolder() + "/windows").c_str(), 1);
    EnsureGuiThread();
    win32::SetMessageBoxHandler([](const win32::MessageBoxRequest&) { return IDOK; });
    auto* made = new TForm1(Application);
    // Its files in the scratch folder; the current folder stays, since the fuzzer reads its
    // corpus through it.
    made->WorkDir = (ScratchFolder() + "\\").c_str();
    return made;
  }();
  return *window;
}

}  // namespace fuzzing
