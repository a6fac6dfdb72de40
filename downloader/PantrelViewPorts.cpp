// "All Start" and the per-port start and Clear handlers of the hidden layout.
#include "PantrelView.h"

namespace {

// What every hidden port's run depends on; a start disables them for all ports.
constexpr int kSharedRunControls[] = {IDC_BAUDRATE,     IDC_CLOCK,           IDC_CHECK_ECO,
                                      IDC_CRYSTAL_AFC,  IDC_POLLING_ALL,     IDC_OPERATION,
                                      IDC_FORMAT_BEGIN, IDC_FORMAT_LENGTH,   IDC_DA_SET,
                                      IDC_SET_SCAT,     IDC_SET_BL,          IDC_DATABASE,
                                      IDC_DATABASE2,    IDC_BROWSE_DATABASE, IDC_BROWSE_DATABASE2,
                                      IDC_SCAT_FILE,    IDC_ROM_LIST,        IDC_BOOT_LOADER_FILE,
                                      IDC_FORMAT_AUTO,  IDC_FORMAT_MANUAL,   IDC_MOBILE_TYPE};
static_assert(std::size(kSharedRunControls) == 21);

// The files directly in folder (a path that ends in a backslash), not its subfolders; a file
// that will not go stays.
void DeleteFilesIn(const CString& folder) {
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA(folder + "*", &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      DeleteFileA(folder + found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

void CPantrelView::OnAllStart() {
  OnStart();
  for (int slot = kFirstSlot + 1; slot <= kLastSlot; ++slot) (this->*SlotRow(slot).startHandler)();
  Invalidate(TRUE);
  UpdateWindow();
}

void CPantrelView::StartHiddenPort(int slot) {
  SaveBeforeStart();
  m_config.RunIni.WriteBool("RUN", "PollAll", m_bPollingAll != 0);
  const int index = SlotIndex(slot);
  if (!m_btnStart[index].IsWindowEnabled()) return;
  StartWorker(slot);
  m_btnStart[index].EnableWindow(FALSE);
  m_btnClear[index].EnableWindow(FALSE);
  for (const int id : kSharedRunControls)
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(FALSE);
}

void CPantrelView::ClearPort(int slot) {
  CButton& clearButton = m_btnClear[SlotIndex(slot)];
  clearButton.EnableWindow(FALSE);
  CString question;
  question.Format("COM%d重新升级，前一次保留的校准数据会被清除，确认操作?", slot);
  if (MessageBox(question, "确认操作", MB_YESNO) == IDYES) {
    // The data kept are the previous module's. When the file refuses the reset, the port's next
    // run backs up afresh and fails on its own refused write; after a restart the old state
    // comes back from the file, so the data go now, and a restore finds none.
    m_nPortState[slot] = 0;
    if (!m_config.WritePortState(slot, 0)) {
      DeleteFilesIn(CalDataFolder(m_strWorkDir, slot));
      AfxMessageBox("Save PortState Fail !", MB_OK);
    }
  }
  clearButton.EnableWindow(TRUE);
}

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
