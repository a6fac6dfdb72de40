// mirandol's entry point: the resources first, then the framework runs the application.
#include <afx.h>

#include "PantrelResources.h"

int main(int argc, char** argv) {
  RegisterPantrelResources();
  return AfxWinMain(argc, argv);
}
