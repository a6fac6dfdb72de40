// The job's engineering-mode sequences: connect and leave, clear the flash against the NV
// keep-list, back up and restore the calibration data, factory reset, and the library handle.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "DownloadJob.h"
#include "LibraryText.h"
#include "VendorGlobals.h"

namespace {

// Raised inside a sequence once its failure has been reported; each sequence catches it
// itself. The code is never looked at.
struct EngFailure {
  int32_t code;
};

constexpr uint32_t kConnectTimeoutMs = 40000;
constexpr uint32_t kFunctionQueryTimeoutMs = 500;
constexpr uint32_t kFactoryResetTimeoutMs = 40000;
constexpr uint32_t kAfterBackupTimeoutMs = 1000;
constexpr uint32_t kAfterBackupSettleMs = 1500;
constexpr DWORD kSettleAfterConnectMs = 500;
constexpr DWORD kWaitAfterDeleteMs = 120;
// The request holds one table word more than the tables; it gets the tables' filler.
constexpr uint32_t kTableFiller = 255;

// The listing, the deletes and every step of the factory reset also take "done after a
// retry".
bool IsDoneOrRetried(int32_t code) {
  return code == ENG_OK || code == ENG_WARNING_RETRIED;
}

// Both counts are cut to 8 bits, and a percent is sent only when the number of items left is a
// multiple of 3. With 10 items, done 4 reports 40%, while done 5 reports nothing.
void ReportCalProgress(LPCTSTR format, uint32_t total, uint32_t done, void* context) {
  const int totalItems = static_cast<uint8_t>(total);
  const int doneItems = static_cast<uint8_t>(done);
  // A total of 0 has no percent to show.
  if (totalItems == 0 || (totalItems - doneItems) % 3 != 0) return;
  static_cast<CDownloadJob*>(context)->PostStatusFormat(format, doneItems * 100 / totalItems, '%');
}

}  // namespace

// Reports nothing: ignores the stage and percent and returns 0.
int32_t OnEngConnect(uint32_t, uint32_t, void*) {
  return 0;
}

void OnBackupProgress(uint32_t total, uint32_t done, void* context) {
  ReportCalProgress("Backup Percent: %d%c", total, done, context);
}

void OnRestoreProgress(uint32_t total, uint32_t done, void* context) {
  ReportCalProgress("Restore Percent: %d%c", total, done, context);
}

void NoOpCallback(uint32_t) {}

void CDownloadJob::PostEngError(LPCTSTR format, int32_t code) {
  PostStatusFormat(format, EngErrorText(code), code);
}

// Posts the library's text for the code, then throws; the signal travels in the EngFailure, and
// the calling sequence's catch ends it.
void CDownloadJob::RaiseEngFailure(LPCTSTR format, int32_t code, int32_t signal) {
  PostEngError(format, code);
  throw EngFailure{signal};
}

// Rebuilds m_connectRequest from zero, copies kEngTableSize words from the table and sets the
// extra word to 255. With jobContexts false, as the factory reset asks, the spare and two
// auxiliary contexts stay null while the connect context is still the job.
void CDownloadJob::FillConnectRequest(const uint32_t* table, int32_t chipCode, int32_t clockCode,
                                      bool jobContexts) {
  void* const job = jobContexts ? this : nullptr;
  EngConnectRequest& request = m_connectRequest;
  request = {};
  request.comNumber = static_cast<uint32_t>(m_nComNumber);
  std::copy_n(table, kEngTableSize, request.table);
  request.table[kEngTableSize] = kTableFiller;
  request.connectMode = 1;
  request.chipCode = chipCode;
  request.clockCode = clockCode;
  request.handshakeTimeoutMs = 0x0FFFFFFF;
  request.syncMode = 1;
  request.spareContext = job;
  request.onConnect = OnEngConnect;
  request.connectContext = this;
  request.reportMode = 1;
  request.auxContext1 = job;
  request.auxContext2 = job;
  request.timeoutMs = kConnectTimeoutMs;
}

// On a failed connect it leaves the module again. Since LeaveEng overwrites m_nLastEngResult, the
// second text reports the disconnect's code, not the connect's.
bool CDownloadJob::EnterEng(int32_t chipCode, int32_t clockCode) {
  StartSequence(0);
  PostStatus("Enter Eng Mode Init...");
  FillConnectRequest(g_engConnectTable, chipCode, clockCode, true);
  PostStatus("Enter Eng Mode Start...");
  m_nLastEngResult = EngConnect(m_hEng, &m_connectRequest, m_stopWord.Address(), &m_connectReport);
  if (m_nLastEngResult == ENG_OK) return true;
  PostEngError("EngErr: %s(%d)", m_nLastEngResult);
  LeaveEng();
  PostEngError("EngErr: %s(%d)", m_nLastEngResult);
  return false;
}

// A partial disconnect counts as left. Any other failure is posted, and the EngFailure that
// ReportEngError throws is swallowed, so catch blocks can call this without a second exception.
bool CDownloadJob::LeaveEng() {
  m_nLastEngResult = EngDisconnect(m_hEng);
  if (m_nLastEngResult == ENG_OK || m_nLastEngResult == ENG_WARNING_PARTIAL) return true;
  try {
    ReportEngError(m_nLastEngResult);
  } catch (const EngFailure&) {
  }
  return false;
}

// Posts the text even for ENG_OK, but throws only for codes other than ENG_OK and
// ENG_WARNING_PARTIAL, so a partial result is reported and the sequence goes on.
void CDownloadJob::ReportEngError(int32_t code) {
  PostEngError("EngErr:%s(%d)", code);
  if (code != ENG_OK && code != ENG_WARNING_PARTIAL) throw EngFailure{code};
}

// A file is kept when any NV name occurs anywhere in its name, so the name "AB" keeps "XABY.dat".
// The count is clamped to 0..200, and each name is read up to its NUL or at most kNvNameSize
// bytes.
bool CDownloadJob::IsKept(const CString& fileName) const {
  const std::string_view name(fileName.GetString(), fileName.GetLength());
  const int count = std::clamp(m_nNvCount, 0, kMaxNvNames);
  for (int i = 0; i < count; ++i) {
    const std::string_view nvName(m_szNvNames[i], strnlen(m_szNvNames[i], kNvNameSize));
    if (name.find(nvName) != std::string_view::npos) return true;
  }
  return false;
}

void CDownloadJob::ListFiles(std::vector<CString>& names) {
  PostStatus("Init the Flash");
  EngFindHandle find = 0;
  uint16_t status = 0;
  // Lists drive Z: first and falls back to C: only when that drive or path is missing.
  m_nLastEngResult = EngFindFirst(m_hEng, "Z:\\", "*.*", 1, &find, &status);
  if (m_nLastEngResult == ENG_ERROR_NO_SUCH_DRIVE || m_nLastEngResult == ENG_ERROR_PATH_NOT_FOUND)
    m_nLastEngResult = EngFindFirst(m_hEng, "C:\\", "*.*", 1, &find, &status);
  if (!IsDoneOrRetried(m_nLastEngResult)) RaiseEngFailure("EngErr1: %s(%d)", m_nLastEngResult, 1);
  do {
    char name[kLibraryTextSize] = {};
    uint32_t fileSize = 0;
    m_nLastEngResult = EngFindName(find, name, sizeof name, &fileSize);
    if (!IsDoneOrRetried(m_nLastEngResult)) RaiseEngFailure("EngErr2: %s(%d)", m_nLastEngResult, 2);
    // A name that fills the buffer to its end did not fit it; cut, it would name another file.
    if (std::memchr(name, '\0', sizeof name) == nullptr)
      RaiseEngFailure("EngErr2: %s(%d)", ENG_ERROR_TEXT_TOO_LONG, 2);
    names.emplace_back(name);
    m_nLastEngResult = EngFindNext(find);
  } while (IsDoneOrRetried(m_nLastEngResult));
  m_nLastEngResult = EngFindClose(&find);
  if (!IsDoneOrRetried(m_nLastEngResult)) RaiseEngFailure("EngErr3: %s(%d)", m_nLastEngResult, 2);
}

// Deletes every listed file that IsKept rejects, pausing 120 ms after each. The failure for a
// listing without any kept file is raised only after its deletes.
void CDownloadJob::DeleteUnkeptFiles(const std::vector<CString>& names) {
  PostStatus("Clearing the Flash, Please Wait......");
  m_bKept = false;
  for (const CString& name : names) {
    if (IsKept(name)) {
      m_bKept = true;
      continue;
    }
    uint16_t status = 0;
    m_nLastEngResult = EngDeleteFile(m_hEng, name, &status);
    if (!IsDoneOrRetried(m_nLastEngResult)) RaiseEngFailure("EngErr4: %s(%d)", m_nLastEngResult, 1);
    Sleep(kWaitAfterDeleteMs);
  }
  if (!m_bKept) {
    PostStatus("No NV Files Match This List, Fail !");
    throw EngFailure{1};
  }
}

// Connects, lists, deletes and disconnects. Any EngFailure raised on the way ends in LeaveEng and
// false; a failed EnterEng is routed there too, so in that case the module is left a second time.
bool CDownloadJob::ClearFlash() {
  StartSequence(0);
  // Without a keep-list nothing could be kept: refuse before touching the module rather than
  // delete its NV files.
  if (m_nNvCount <= 0) {
    PostStatus("No NV Files Match This List, Fail !");
    return false;
  }
  try {
    if (!EnterEng(m_nChipCode, m_nClockCode)) throw EngFailure{0};
    std::vector<CString> names;
    ListFiles(names);
    DeleteUnkeptFiles(names);
    PostStatus("Disconnect with Target");
    if (!LeaveEng()) return false;
    PostStatus("Clearing the Flash Accomplish");
    return true;
  } catch (const EngFailure&) {
    LeaveEng();
    return false;
  }
}

// Any code other than ENG_OK selects the Alt forms of the backup and restore calls.
bool CDownloadJob::HasImeiSlotQuery() {
  m_nLastEngResult = EngQueryFunction(m_hEng, kFunctionQueryTimeoutMs, "ENG_MISC_QueryImeiSlot");
  return m_nLastEngResult == ENG_OK;
}

// ENG_OK passes silently; ENG_WARNING_PARTIAL is posted and the sequence continues; any other code
// is posted and thrown.
void CDownloadJob::CheckCalResult(int32_t code) {
  m_nLastEngResult = code;
  if (code != ENG_OK) ReportEngError(code);
}

// Copies the file path first, then the folder, and stops at the first one that does not fit, after
// naming it in a status text.
bool CDownloadJob::CopyCalDataPaths(CalDataPaths& paths) {
  for (const auto& [path, buffer] :
       {std::pair{&m_strCalFile, &paths.file}, std::pair{&m_strCalFolder, &paths.folder}}) {
    if (!CopyLibraryText(*path, *buffer)) {
      PostStatus(PathTooLongText(*path));
      return false;
    }
  }
  return true;
}

EngCalDataRequest CDownloadJob::MakeCalDataRequest(const CalDataPaths& paths,
                                                   EngProgressCallback onProgress) {
  // The request points into paths, so paths must outlive every library call that uses the request.
  return EngCalDataRequest{paths.file, paths.folder, onProgress, this};
}

// EnterEng sets the sequence's stop word. The folder is then set, the backup runs in the form that
// HasImeiSlotQuery picked, and the after-backup step gets a 1000 ms timeout and the 1500 ms settle
// value by address. The catch (...) also ends in LeaveEng for exceptions other than EngFailure.
bool CDownloadJob::BackupCalData() {
  // Refused before the module is entered: the library takes no path that does not fit.
  CalDataPaths paths;
  if (!CopyCalDataPaths(paths)) return false;
  try {
    PostStatus("Enter Eng Mode...");
    if (!EnterEng(m_nChipCode, m_nClockCode)) throw EngFailure{0};
    Sleep(kSettleAfterConnectMs);
    const bool imeiSlotQuery = HasImeiSlotQuery();
    const EngCalDataRequest request = MakeCalDataRequest(paths, OnBackupProgress);
    CheckCalResult(EngCalDataFolder(m_hEng, request.folder));
    CheckCalResult(imeiSlotQuery ? EngBackupCalData(m_hEng, &request, m_stopWord.Address())
                                 : EngBackupCalDataAlt(m_hEng, &request, m_stopWord.Address()));
    const uint32_t settleMs = kAfterBackupSettleMs;
    CheckCalResult(EngAfterBackup(m_hEng, kAfterBackupTimeoutMs, &settleMs));
    return LeaveEng();
  } catch (...) {
    LeaveEng();
    return false;
  }
}

// The same frame as the backup, except that the restore runs before the folder call, the reverse
// of the backup's order.
bool CDownloadJob::RestoreCalData() {
  CalDataPaths paths;
  if (!CopyCalDataPaths(paths)) return false;
  try {
    if (!EnterEng(m_nChipCode, m_nClockCode)) throw EngFailure{0};
    PostStatus("Enter Eng Mode Finish");
    Sleep(kSettleAfterConnectMs);
    const bool imeiSlotQuery = HasImeiSlotQuery();
    const EngCalDataRequest request = MakeCalDataRequest(paths, OnRestoreProgress);
    CheckCalResult(imeiSlotQuery ? EngRestoreCalData(m_hEng, &request, m_stopWord.Address())
                                 : EngRestoreCalDataAlt(m_hEng, &request, m_stopWord.Address()));
    CheckCalResult(EngCalDataFolder(m_hEng, request.folder));
    return LeaveEng();
  } catch (...) {
    LeaveEng();
    return false;
  }
}

// Keeps the code in m_nLastEngResult and posts it unless it is done or retried.
bool CDownloadJob::ResetStepDone(int32_t code) {
  m_nLastEngResult = code;
  if (IsDoneOrRetried(code)) return true;
  PostEngError("EngErr: %s(%d)", code);
  return false;
}

// Runs without exceptions, each step returning false on its own failure. Its stop word is the
// factory-reset value, and it gets its own handle and connects with the reset table and no job
// contexts.
bool CDownloadJob::ResetFactoryDefault(int32_t chipCode, int32_t clockCode) {
  StartSequence(CStopWord::kFactoryReset);
  PostStatus("Reset to Factory Default Init...");
  if (!ResetStepDone(EngInitLibrary(NoOpCallback))) return false;
  // This writes the shared reset table itself, so the 5 stays for every later reset, whatever that
  // reset's chip code.
  if (chipCode == 0 || chipCode == 1) g_engResetTable[0] = 5;
  uint32_t table[kEngTableSize];
  for (int i = 0; i < kEngTableSize; ++i) table[i] = g_engResetTable[i];
  FillConnectRequest(table, chipCode, clockCode, false);
  PostStatus("Reset to Factory Default Start...");
  if (!ResetStepDone(EngGetHandle(&m_hEng))) return false;
  if (m_hEng == 0) {
    PostStatus("NULL Eng Handle!");
    return false;
  }
  if (!ResetStepDone(EngConnect(m_hEng, &m_connectRequest, m_stopWord.Address(), &m_connectReport)))
    return false;
  Sleep(kSettleAfterConnectMs);
  m_nLastEngResult = EngFactoryReset(m_hEng, kFactoryResetTimeoutMs);
  // Here ENG_WARNING_RETRIED is not accepted, and the disconnect's result is ignored so that the
  // reset's code is the one reported.
  if (m_nLastEngResult != ENG_OK) {
    EngDisconnect(m_hEng);
    PostEngError("EngErr: %s(%d)", m_nLastEngResult);
    return false;
  }
  PostStatus("Disconnect with Target...");
  if (!ResetStepDone(EngDisconnect(m_hEng))) return false;
  PostStatus("Reset to Factory Default Finish!");
  return true;
}

// Gets the handle and registers the no-op callback; a zero handle that comes with ENG_OK is
// refused.
bool CDownloadJob::InitEng() {
  m_nLastEngResult = EngGetHandle(&m_hEng);
  if (m_nLastEngResult != ENG_OK) {
    PostEngError("EngErr: %s(%d)", m_nLastEngResult);
    return false;
  }
  if (m_hEng == 0) {
    PostStatus("NULL Eng Handle!");
    return false;
  }
  m_nLastEngResult = EngRegisterCallback(m_hEng, NoOpCallback);
  if (m_nLastEngResult != ENG_OK) {
    PostEngError("EngErr: %s(%d)", m_nLastEngResult);
    return false;
  }
  return true;
}
