// Run control of the visible port: "&Start" and "S&top".
#include "PantrelView.h"

void CPantrelView::OnStart() {
  if (!m_btnStart[SlotIndex(kFirstSlot)].IsWindowEnabled()) return;
  // The module gets the scatter file the form shows, typed or chosen with "Set Scat".
  const bool typedScatterFile = TakeTypedScatterFile();
  ReloadDownloadSetup(m_nFlashType, false);
  if (typedScatterFile) KeepScatterFile();
  StartWorker(kFirstSlot);
  EnableControls(false);
}

void CPantrelView::OnStop() {
  m_edStatus.SetWindowText("Stop Download !");
  g_stopRequests.RequestStop();
  EngCancel();
}
