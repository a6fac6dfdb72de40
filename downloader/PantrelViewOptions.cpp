// The option handlers and the save that runs before a hidden port starts. Each option goes
// to RunConfig.ini at once.
#include <algorithm>

#include "PantrelView.h"

// Saves every option to RunConfig.ini, then recomputes the flash type, clock, chip and clock codes
// from the saved model values, so a change reaches the next download set-up.
void CPantrelView::SaveOptionsAndReapplyModel() {
  m_config.Save();
  ApplyModelSettings();
}

void CPantrelView::OnCheckEco() {
  // Reads the form's controls into the member variables first; without it the old checkbox value
  // would be copied and saved.
  UpdateData(TRUE);
  m_config.CheckECOVer = m_bCheckEco;
  SaveOptionsAndReapplyModel();
}

void CPantrelView::OnCrystalAfc() {
  UpdateData(TRUE);
  m_config.CrystalAFC = m_bCrystalAfc;
  SaveOptionsAndReapplyModel();
}

void CPantrelView::OnMultiChip() {
  UpdateData(TRUE);
  m_config.MultiChip = m_bMultiChip;
  SaveOptionsAndReapplyModel();
}

void CPantrelView::OnJudgeFlash() {
  UpdateData(TRUE);
  m_config.JudgeFlash = m_nJudgeFlash;
  SaveOptionsAndReapplyModel();
}

// Only reads the per-port checkboxes back; nothing is saved here.
void CPantrelView::OnPolling() {
  UpdateData(TRUE);
}

void CPantrelView::OnPollingAll() {
  UpdateData(TRUE);
  // Gives every per-port polling flag the "all" value, then writes the flags back so each checkbox
  // shows it.
  std::fill(std::begin(m_bPolling), std::end(m_bPolling), m_bPollingAll);
  UpdateData(FALSE);
}

// path is the shown field and setting its configuration value; on Cancel neither changes and
// nothing is saved.
void CPantrelView::BrowseDatabase(CString& path, CString& setting) {
  CFileDialog dialog(TRUE, "*", path, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, nullptr);
  if (dialog.DoModal() != IDOK) return;
  path = dialog.GetPathName();
  UpdateData(FALSE);
  setting = path;
  m_config.Save();
}

void CPantrelView::OnBrowseDatabase() {
  BrowseDatabase(m_strDatabase, m_config.Database);
}

void CPantrelView::OnBrowseDatabase2() {
  BrowseDatabase(m_strDatabase2, m_config.Database2);
}

// Also writes FormatType straight to the RUN section. The begin and length fields can be edited
// only in manual mode.
void CPantrelView::ChooseFormatMode(bool manual) {
  UpdateData(TRUE);
  m_config.FormatType = m_nFormatMode;
  m_config.RunIni.WriteInt("RUN", "FormatType", m_nFormatMode);
  m_edFormatBegin.EnableWindow(manual);
  m_edFormatLength.EnableWindow(manual);
}

void CPantrelView::OnFormatAuto() {
  ChooseFormatMode(false);
}

void CPantrelView::OnFormatManual() {
  ChooseFormatMode(true);
}

void CPantrelView::OnDebugLog() {
  UpdateData(TRUE);
  m_config.BROMLog = m_bDebugLog;
  m_config.Save();
  // Debug logging is switched in both libraries together, the download one and the engineering
  // one.
  if (m_bDebugLog != 0) {
    BromDebugLogOn();
    EngDebugLogOn();
  } else {
    BromDebugLogOff();
    EngDebugLogOff();
  }
}

void CPantrelView::SaveBeforeStart() {
  UpdateData(TRUE);
  // In memory only: the save below does not write these two.
  m_config.FormatBeginAddress = m_strFormatBegin;
  m_config.FormatLength = m_strFormatLength;
  m_config.Save();
}
