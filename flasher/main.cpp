// tornavel: the Qt application and the GUI thread, then the program's own entry.
#include <QApplication>

#include "Tornavel.h"
#include "vcl.h"
#include "win32/display.h"
#include "win32/menu_start.h"
#include "windows.h"

int main(int argc, char** argv) {
  if (!win32::EnterMenuWorkingFolder("tornavel", argc, argv)) return 1;
  if (!win32::RequireDisplay("tornavel", argc, argv)) return 1;
  QApplication qtApplication(argc, argv);
  win32::TranslateStandardDialogs();
  win32::BindGuiThread();
  const int exitCode = WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
  Application->DestroyComponents();  // the windows go before the Qt application
  return exitCode;
}
