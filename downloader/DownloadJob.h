// The per-port job: everything one port's run needs to talk to the flashing and the
// engineering-mode library, and the vendor-library sequences of a run. Every text it reports
// reaches the view as WM_PORT_STATUS.
#pragma once

#include <afx.h>
#include <brom.h>
#include <engdll.h>

#include <cstdint>
#include <vector>

#include "LibraryText.h"
#include "VendorGlobals.h"
#include "win32/characters.h"

// Sent, never posted: wParam the address of a NUL-terminated text that lives only for the
// call, lParam the port slot (3 to 20).
constexpr UINT WM_PORT_STATUS = 2024;

class CDownloadJob {
 public:
  static constexpr int kMaxNvNames = 200;
  // 4 characters of UTF-8 and the NUL
  static constexpr int kNvNameSize = static_cast<int>(win32::CharacterBufferSize(4));

  // The COM numbers that the flashing library's 8-bit port field holds.
  static constexpr int32_t kMaxComNumber = 255;

  CDownloadJob();
  CDownloadJob(const CDownloadJob&) = delete;
  CDownloadJob& operator=(const CDownloadJob&) = delete;
  virtual ~CDownloadJob();

  // Before the first operation of a run: the run starts unstopped unless "S&top" was pressed
  // after the starter took stopGeneration (g_stopRequests.Generation()). From then on a stop
  // holds for every operation of the run.
  void BeginRun(uint32_t stopGeneration);
  // The operator stopped this run.
  bool IsStopRequested() const { return m_stopWord.IsStopRequested(); }
  static bool FitsPortField(long long comNumber) {
    return comNumber >= 0 && comNumber <= kMaxComNumber;
  }

  // Waits until the view has handled the text.
  LRESULT PostStatus(LPCTSTR text);
  // Formats into 256 bytes, as every status text of the job is.
  void PostStatusFormat(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));

  // 1 passed, 0 failed or stopped by the operator, -1 the flashing library reported 1011.
  int32_t Download();
  // True when the text holds a hexadecimal number after "0x"; *result is written only then.
  static bool ParseHex(CString text, uint32_t* result);

  bool EnterEng(int32_t chipCode, int32_t clockCode);
  bool LeaveEng();
  void ReportEngError(int32_t code);
  bool ClearFlash();
  bool BackupCalData();
  bool RestoreCalData();
  bool ResetFactoryDefault(int32_t chipCode, int32_t clockCode);
  bool InitEng();

  int32_t m_nPortSlot = 0;
  uint32_t m_nFormatLength = 0;
  uint32_t m_nFormatBegin = 0;
  CString m_strBeginText;
  CString m_strLengthText;
  int32_t m_nFormatMode = 0;  // 0 the flash type's default area, 1 the two texts' area, 2 none
  int32_t m_nOperation = 0;
  int32_t m_nFlashType = 0;  // 0 NOR, 1 NAND
  BOOL m_bCheckEco = FALSE;
  HWND m_hViewWnd = nullptr;
  int32_t m_nComNumber = 0;
  int32_t m_nChipCode = 0;
  int32_t m_nClockCode = 0;
  int32_t m_nBaudCode = 0;
  CString m_strCalFolder;  // "<dir>\CalData\Port<N>\"
  CString m_strCalFile;    // "<dir>\BR.ini"
  EngHandle m_hEng = 0;
  EngConnectRequest m_connectRequest = {};
  EngConnectReport m_connectReport = {};
  int32_t m_nLastEngResult = 0;
  char m_szNvNames[kMaxNvNames][kNvNameSize] = {};
  int32_t m_nNvCount = 0;
  bool m_bKept = false;
  int32_t m_nLastDownloadResult = 0;  // 8000 while the library runs the download

 private:
  // What this job's library calls watch; "S&top" reaches it through g_stopRequests.
  CStopWord m_stopWord;

  // Every sequence starts by setting the stop word: this job's own, unless its run was
  // stopped, and then the view's.
  void StartSequence(int32_t stopWordValue);
  // Texts of the form "...%s(%d)" with the library's text for the code.
  void PostEngError(LPCTSTR format, int32_t code);
  void PostBromError(int32_t code, const BromBootResult& bootResult);
  // Reports the code and raises the sequences' failure signal.
  [[noreturn]] void RaiseEngFailure(LPCTSTR format, int32_t code, int32_t signal);

  bool SelectFormatArea();
  BromPortRecord MakePortRecord() const;
  BromBootRecord MakeBootRecord(BromBootResult& bootResult, const uint32_t& bootFlags);
  BromDownloadRecord MakeDownloadRecord();

  void FillConnectRequest(const uint32_t* table, int32_t chipCode, int32_t clockCode,
                          bool jobContexts);
  bool IsKept(const CString& fileName) const;
  void ListFiles(std::vector<CString>& names);
  void DeleteUnkeptFiles(const std::vector<CString>& names);
  // Decides which form of the calibration calls the module takes.
  bool HasImeiSlotQuery();
  void CheckCalResult(int32_t code);
  // The calibration file and folder in the library's buffers, for one backup or restore.
  struct CalDataPaths {
    char file[kLibraryTextSize];
    char folder[kLibraryTextSize];
  };
  // False, after a text that names it, when a path does not fit the library's buffer.
  bool CopyCalDataPaths(CalDataPaths& paths);
  EngCalDataRequest MakeCalDataRequest(const CalDataPaths& paths, EngProgressCallback onProgress);
  bool ResetStepDone(int32_t code);
};

// Callbacks of the flashing library; the context is the job (the after-boot hook's: see there).
int32_t OnDaStart(void* context);
int32_t OnDaProgress(uint32_t percent, uint32_t, uint32_t, void* context);
int32_t OnDownloadStart(void* context);
int32_t OnDownloadProgress(uint32_t percent, uint32_t, uint32_t, void* context);
int32_t OnFormatStart(uint32_t nandFlash, uint32_t beginAddress, uint32_t length, void* context);
int32_t OnFormatProgress(uint32_t percent, void* context);
// The context is the address of byte 4 of the call's BromBootResult.
int32_t OnAfterBoot(uint32_t target, uint32_t port, void* context);

// Callbacks of the engineering-mode library.
int32_t OnEngConnect(uint32_t stage, uint32_t percent, void* context);
void OnBackupProgress(uint32_t total, uint32_t done, void* context);
void OnRestoreProgress(uint32_t total, uint32_t done, void* context);
void NoOpCallback(uint32_t value);
