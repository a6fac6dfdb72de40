#include "FlasherWindow.h"

#include <stdlib.h>

#include "FuzzTarget.h"
#include "windows.h"

namespace fuzzing {

namespace {
TForm1* window = nullptr;
}

TForm1& FlasherWindow() {
  if (window == nullptr) {
    // The window's title stays within this process, for the single-instance rule of others.
    ::setenv("WIN32_WINDOW_DIR", (ScratchFolder() + "/windows").c_str(), 1);
    EnsureGuiThread();
    win32::SetMessageBoxHandler([](const win32::MessageBoxRequest&) { return IDOK; });
    window = new TForm1(Application);
    // Its files in the scratch folder; the current folder stays, since the fuzzer reads its
    // corpus through it.
    window->WorkDir = (ScratchFolder() + "\\").c_str();
  }
  return *window;
}

void CloseFlasherWindow() {
  delete window;
  window = nullptr;
}

}  // namespace fuzzing
