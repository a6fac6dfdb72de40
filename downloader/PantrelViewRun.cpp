// Run control of the visible port: "&Start" and "S&top".
#include "PantrelView.h"

void CPantrelView::OnStart() {
  if (!m_btnStart[SlotIndex(kFirstSlot)].IsWindowEnabled()) return;
  ReloadDownloadSetup(m_nFlashType, false);
  StartWorker(kFirstSlot);
  EnableControls(false);
}

void CPantrelView::OnStop() {
  m_edStatus.SetWindowText("Stop Download !");
  g_stopRequests.RequestStop();
  EngCancel();
}
