// The port workers: one thread a run, the view as argument.
#include "PantrelView.h"

DWORD CPantrelView::MainPortThread(LPVOID) {
  return 0;
}

DWORD CPantrelView::HiddenPortThread(CPantrelView*, int) {
  return 0;
}

void CPantrelView::EndPortWorkers() {}

#define PANTREL_DEFINE_PORT_THREAD(N)                             \
  DWORD CPantrelView::PortThread##N(LPVOID view) {                \
    return HiddenPortThread(static_cast<CPantrelView*>(view), N); \
  }
PANTREL_FOR_EACH_HIDDEN_SLOT(PANTREL_DEFINE_PORT_THREAD)
#undef PANTREL_DEFINE_PORT_THREAD
