// The port workers: one thread a run, the view as argument. The visible port downloads on the
// COM port its Port list names; a hidden port runs its operation on COM<N>, for the
// backup-and-restore operations as stages that resume where the last run stopped.
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "PantrelView.h"

namespace {

constexpr UINT kTimerPeriodMs = 1000;
constexpr int kPortTextLimit = 127;

enum Operation {
  kClearUserData = 1,
  kBackupAndRestore = 2,
  kClearOnly = 3,
  kFactoryReset = 5,
  kBackupAndRestoreNoClear = 6,
  kDownloadOnly = 7
};
// Port states of a hidden port.
enum PortState { kNoStageDone = 0, kBackedUp = 1, kDownloaded = 2 };

bool IsBackupAndRestore(int operation) {
  return operation == kBackupAndRestore || operation == kBackupAndRestoreNoClear;
}

bool NeedsEngHandle(int operation) {
  return operation == kClearUserData || operation == kClearOnly || IsBackupAndRestore(operation);
}

}  // namespace

bool CPantrelView::ComNumberOfPortText(CString text, int32_t& comNumber) {
  text = text.Left(kPortTextLimit);
  text.MakeUpper();
  if (text.Find("COM") < 0) return false;
  errno = 0;
  const long number = std::strtol(text.GetString() + 3, nullptr, 10);
  if (errno == ERANGE || !CDownloadJob::FitsPortField(number)) return false;
  comNumber = static_cast<int32_t>(number);
  return true;
}

DWORD CPantrelView::MainPortThread(LPVOID view) {
  static_cast<CPantrelView*>(view)->RunVisiblePort();
  return 0;
}

DWORD CPantrelView::HiddenPortThread(CPantrelView* view, int slot) {
  view->RunHiddenPort(slot);
  return 0;
}

#define PANTREL_DEFINE_PORT_THREAD(N)                             \
  DWORD CPantrelView::PortThread##N(LPVOID view) {                \
    return HiddenPortThread(static_cast<CPantrelView*>(view), N); \
  }
PANTREL_FOR_EACH_HIDDEN_SLOT(PANTREL_DEFINE_PORT_THREAD)
#undef PANTREL_DEFINE_PORT_THREAD

void CPantrelView::TakeRunSettings(int slot) {
  PortRunSettings& settings = m_runSettings[SlotIndex(slot)];
  const bool visible = slot == kFirstSlot;
  settings.chipCode = m_nChipCode;
  settings.clockCode = m_nClockCode;
  settings.baudCode = m_nBaudCode;
  settings.flashType = m_nFlashType;
  settings.operation = m_nOperation;
  settings.formatMode = visible ? m_nMainFormatMode : m_nFormatMode;
  settings.formatBegin = m_strFormatBegin;
  settings.formatLength = m_strFormatLength;
  settings.checkEco = visible ? FALSE : m_bCheckEco;
  settings.workDir = m_strWorkDir;
  settings.stopGeneration = g_stopRequests.Generation();
}

void CPantrelView::StartWorker(int slot) {
  ForgetEndedWorkers();
  TakeRunSettings(slot);
  const int index = SlotIndex(slot);
  m_hThread[index] = CreateThread(nullptr, 0, SlotRow(slot).worker, this, 0, &m_dwThreadId[index]);
  if (m_hThread[index] != nullptr) m_workerThreads.push_back(m_hThread[index]);
}

void CPantrelView::ForgetEndedWorkers() {
  std::erase_if(m_workerThreads, [this](HANDLE thread) {
    if (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) return false;
    for (HANDLE& kept : m_hThread)
      if (kept == thread) kept = nullptr;
    CloseHandle(thread);
    return true;
  });
}

bool CPantrelView::AnyPortWorkerRunning() {
  ForgetEndedWorkers();
  return !m_workerThreads.empty();
}

void CPantrelView::EndPortWorkers() {
  ForgetEndedWorkers();
  if (m_workerThreads.empty()) return;
  g_stopRequests.RequestStop();
  EngCancel();
  // The workers finish what is left of their runs without the fixed waits, so that the
  // program ends soon after its window.
  const win32::WaitsEnding waitsEnding;
  for (HANDLE thread : m_workerThreads) win32::WaitForThreadServingSentCalls(thread);
  ForgetEndedWorkers();
}

CString CPantrelView::CalDataFolder(const CString& workDir, int slot) {
  CString folder;
  folder.Format("%s\\CalData\\Port%d\\", workDir.GetString(), slot);
  return folder;
}

void CPantrelView::FillJob(CDownloadJob& job, int slot, int32_t comNumber) const {
  const PortRunSettings& settings = m_runSettings[SlotIndex(slot)];
  job.m_nPortSlot = slot;
  job.m_nComNumber = comNumber;
  job.m_nChipCode = settings.chipCode;
  job.m_nClockCode = settings.clockCode;
  job.m_nBaudCode = settings.baudCode;
  job.m_nFlashType = settings.flashType;
  job.m_nOperation = settings.operation;
  job.m_nFormatMode = settings.formatMode;
  job.m_strBeginText = settings.formatBegin;
  job.m_strLengthText = settings.formatLength;
  job.m_bCheckEco = settings.checkEco;
  job.m_hViewWnd = GetSafeHwnd();
  job.m_strCalFolder = CalDataFolder(settings.workDir, slot);
  job.m_strCalFile.Format("%s\\BR.ini", settings.workDir.GetString());
  if (settings.operation == kClearUserData || settings.operation == kClearOnly) {
    const CNvKeepList keepList = m_config.CopyNvList();
    static_assert(sizeof job.m_szNvNames == sizeof keepList.Name);
    std::memcpy(job.m_szNvNames, keepList.Name, sizeof job.m_szNvNames);
    job.m_nNvCount = keepList.Count;
  }
}

void CPantrelView::StartSlotTimer(int slot) {
  m_bTimerOn[slot] = 1;
  m_nSeconds[slot] = 0;
  SetTimer(slot, kTimerPeriodMs);
}

void CPantrelView::StopSlotTimer(int slot) {
  KillTimer(slot);
  m_bTimerOn[slot] = 0;
  m_nSeconds[slot] = 0;
}

bool CPantrelView::SetPortState(int slot, int state) {
  if (!m_config.WritePortState(slot, state)) return false;
  m_nPortState[slot] = state;
  return true;
}

void CPantrelView::RunVisiblePort() {
  constexpr int slot = kFirstSlot;
  constexpr int index = 0;
  m_job.m_nPortSlot = slot;
  // A sent call: it returns only after "&Start" has finished, so the form's running state is
  // set before anything below can give the idle state back.
  CString portText;
  m_cbPort.GetWindowText(portText);
  int32_t comNumber = 0;
  if (!ComNumberOfPortText(portText, comNumber)) {
    m_edStatus.SetWindowText("COM Port Number Error .");
    EnableControls(true);
    return;
  }
  m_edStatus.SetWindowText("");
  m_stResult[index].SetWindowText("");
  m_progress[index].SetPos(0);
  m_stPicture[index].SetBitmap(m_bmpIdle);
  FillJob(m_job, slot, comNumber);
  m_job.BeginRun(m_runSettings[index].stopGeneration);
  StartSlotTimer(slot);
  const int32_t result = m_job.Download();
  if (result == 1)
    m_stPicture[index].SetBitmap(m_bmpPass[index]);
  else
    m_stPicture[index].SetBitmap(result == -1 ? m_bmpIdle : m_bmpFail[index]);
  // A run the operator stopped leaves the label empty.
  if (result == 1)
    m_stResult[index].SetWindowText("PASS");
  else if (!m_job.IsStopRequested())
    m_stResult[index].SetWindowText("FAIL");
  StopSlotTimer(slot);
  EnableControls(true);
}

void CPantrelView::ShowHiddenResult(int slot, const CBitmap& picture, LPCTSTR result) {
  const int index = SlotIndex(slot);
  m_stPicture[index].SetBitmap(picture);
  m_stResult[index].SetWindowText(result);
}

void CPantrelView::GiveHiddenButtonsBack(int slot, bool clearButton) {
  // Last of every end: a new run of the port may start as soon as the button is enabled.
  const int index = SlotIndex(slot);
  m_btnStart[index].EnableWindow(TRUE);
  if (clearButton) m_btnClear[index].EnableWindow(TRUE);
}

void CPantrelView::EndHiddenRun(int slot, int operation, bool passed, const CBitmap& picture) {
  ShowHiddenResult(slot, picture, passed ? "PASS" : "FAIL");
  StopSlotTimer(slot);
  GiveHiddenButtonsBack(slot, !passed && IsBackupAndRestore(operation));
}

void CPantrelView::EndSingleStep(int slot, int operation, int32_t result) {
  const int index = SlotIndex(slot);
  if (result == 1)
    EndHiddenRun(slot, operation, true, m_bmpPass[index]);
  else
    EndHiddenRun(slot, operation, false, result == -1 ? m_bmpIdle : m_bmpFail[index]);
}

bool CPantrelView::RecordStage(CDownloadJob& job, int slot, int state) {
  if (SetPortState(slot, state)) return true;
  // A later run resumes from what the file holds: had the next stage run, a crash after it
  // would repeat this stage over its good result.
  job.PostStatus("Save PortState Fail !");
  EndHiddenRun(slot, job.m_nOperation, false, m_bmpFail[SlotIndex(slot)]);
  return false;
}

void CPantrelView::RunHiddenPort(int slot) {
  const int index = SlotIndex(slot);
  const auto job = std::make_unique<CDownloadJob>();
  m_stPicture[index].SetBitmap(m_bmpIdle);
  FillJob(*job, slot, slot);
  m_stResult[index].SetWindowText("");
  m_progress[index].SetPos(0);
  job->BeginRun(m_runSettings[index].stopGeneration);
  StartSlotTimer(slot);
  const int operation = job->m_nOperation;
  if (NeedsEngHandle(operation) && !job->InitEng()) {
    EndHiddenRun(slot, operation, false, m_bmpFail[index]);
    return;
  }
  switch (operation) {
    case kClearUserData:
    case kFactoryReset:
    case kDownloadOnly:
      job->PostStatus("");
      EndSingleStep(slot, operation, job->Download());
      break;
    case kClearOnly:
      job->PostStatus("");
      EndSingleStep(slot, operation, job->ClearFlash() ? 1 : 0);
      break;
    case kBackupAndRestore:
    case kBackupAndRestoreNoClear:
      RunBackupAndRestore(*job, slot);
      break;
    default:
      // No operation of this code: the run ends as a failure, the port ready again.
      EndHiddenRun(slot, operation, false, m_bmpFail[index]);
      break;
  }
}

void CPantrelView::RunBackupAndRestore(CDownloadJob& job, int slot) {
  const int index = SlotIndex(slot);
  const int operation = job.m_nOperation;
  int state = m_nPortState[slot];
  if (state != kNoStageDone && state != kBackedUp && state != kDownloaded) {
    EndHiddenRun(slot, operation, false, m_bmpFail[index]);
    return;
  }
  if (state == kNoStageDone) {
    if (!job.BackupCalData()) {
      EndHiddenRun(slot, operation, false, m_bmpFail[index]);
      return;
    }
    if (!RecordStage(job, slot, state = kBackedUp)) return;
    job.PostStatus("Backup CalData Finish");
  }
  if (state == kBackedUp) {
    job.PostStatus("Backup CalData Finish");
    const int32_t result = job.Download();
    if (result != 1) {
      EndHiddenRun(slot, operation, false, result == -1 ? m_bmpIdle : m_bmpFail[index]);
      return;
    }
    if (!RecordStage(job, slot, state = kDownloaded)) return;
    job.PostStatus("Download & Format Finish");
  }
  job.PostStatus("Download & Format Finish");
  if (!job.RestoreCalData()) {
    EndHiddenRun(slot, operation, false, m_bmpFail[index]);
    return;
  }
  job.PostStatus("Restore CalData Finish");
  ShowHiddenResult(slot, m_bmpPass[index], "PASS");
  StopSlotTimer(slot);
  job.PostStatus("Complete OK!");
  // Written before the buttons come back, so that the next run starts from the first stage;
  // a refused write turns the PASS into FAIL.
  if (!RecordStage(job, slot, kNoStageDone)) return;
  GiveHiddenButtonsBack(slot, true);
}
