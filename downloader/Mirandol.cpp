// mirandol's entry point: the resources first, then the framework runs the application.
#include <afx.h>

#include "PantrelResources.h"
#include "win32/menu_start.h"

int main(int argc, char** argv) {
  if (!win32::EnterMenuWorkingFolder("mirandol", argc, argv)) return 1;
  RegisterPantrelResources();
  return AfxWinMain(argc, argv);
}
