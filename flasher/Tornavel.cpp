#include "Tornavel.h"

#include "Main.h"
#include "windows.h"

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Looking for the running copy and taking the title are one step, so that of two copies
  // started at the same moment only one goes on.
  if (HWND running = win32::ClaimWindowTitle(kTornavelTitle)) {
    MessageBoxA(running, "Программа уже запущена", kTornavelTitle, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  try {
    Application->Initialize();
    Application->SetTitle(kTornavelTitle);
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const Exception& error) {
    Application->ShowException(error);
  }
  return 0;
}
