// The download set-up: download agent, scatter file, ROM images and boot loader in the
// flashing library's two handles, and the buttons that choose those files.
#include "PantrelView.h"

void CPantrelView::ReloadDownloadSetup(int, bool) {}

bool CPantrelView::LoadDaFile() {
  return false;
}

bool CPantrelView::LoadScatterFile() {
  return false;
}

bool CPantrelView::SetRomFile(CString, int) {
  return false;
}

bool CPantrelView::LoadBootLoader() {
  return false;
}

void CPantrelView::OnDaSet() {}

void CPantrelView::OnSetScat() {}

void CPantrelView::OnSetBl() {}

void CPantrelView::OnRomFile() {}

void CPantrelView::OnDblclkRomList() {}

void CPantrelView::OnSelchangeRomList() {}
