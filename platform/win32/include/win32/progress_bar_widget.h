// Shows a progress bar's numbers on a Qt bar. GUI thread only.
#pragma once

#include <QProgressBar>

#include "win32/progress_bar.h"

namespace win32 {

inline void ShowProgress(QProgressBar* bar, const ProgressBarState& state) {
  if (state.max > state.min) {
    bar->setRange(state.min, state.max);
    bar->setValue(state.position);
  } else {
    // An empty range would make Qt show a busy indicator; Windows shows an empty bar.
    bar->setRange(0, 1);
    bar->setValue(0);
  }
}

}  // namespace win32
