// "All Start" and the per-port start and Clear handlers of the hidden layout.
#include "PantrelView.h"

void CPantrelView::OnAllStart() {}

void CPantrelView::StartHiddenPort(int) {}

void CPantrelView::ClearPort(int) {}

#define PANTREL_DEFINE_START_HANDLER(N) \
  void CPantrelView::OnComPort##N() {   \
    StartHiddenPort(N);                 \
  }
PANTREL_FOR_EACH_HIDDEN_SLOT(PANTREL_DEFINE_START_HANDLER)
#undef PANTREL_DEFINE_START_HANDLER

#define PANTREL_DEFINE_CLEAR_HANDLER(N) \
  void CPantrelView::OnClearPort##N() { \
    ClearPort(N);                       \
  }
PANTREL_FOR_EACH_SLOT(PANTREL_DEFINE_CLEAR_HANDLER)
#undef PANTREL_DEFINE_CLEAR_HANDLER
