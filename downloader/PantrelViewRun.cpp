// Run control of the visible port: "&Start" and "S&top".
#include "PantrelView.h"

void CPantrelView::OnStart() {
  if (!m_btnStart[SlotIndex(kFirstSlot)].IsWindowEnabled()) return;
  // The module gets the scatter file and boot loader the form shows, typed or chosen.
  const bool typedScatterFile =
      TakeTypedPath(m_edScatFile, m_strScatFile, m_config.DownLoadFileName2);
  const bool typedBootLoader =
      TakeTypedPath(m_edBootLoader, m_strBootLoaderFile, m_config.BootLoader);
  ReloadDownloadSetup(m_nFlashType, false);
  if (typedScatterFile) KeepScatterFile();
  if (typedBootLoader) KeepBootLoader();
  StartWorker(kFirstSlot);
  EnableControls(false);
}

void CPantrelView::OnStop() {
  m_edStatus.SetWindowText("Stop Download !");
  g_stopRequests.RequestStop();
  EngCancel();
}
