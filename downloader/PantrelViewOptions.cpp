// The option handlers and the save that runs before a hidden port starts.
#include "PantrelView.h"

void CPantrelView::SaveBeforeStart() {}

void CPantrelView::OnDebugLog() {}

void CPantrelView::OnCheckEco() {}

void CPantrelView::OnPollingAll() {}

void CPantrelView::OnPolling() {}

void CPantrelView::OnFormatAuto() {}

void CPantrelView::OnFormatManual() {}

void CPantrelView::OnBrowseDatabase() {}

void CPantrelView::OnBrowseDatabase2() {}

void CPantrelView::OnCrystalAfc() {}

void CPantrelView::OnMultiChip() {}

void CPantrelView::OnJudgeFlash() {}
