// The form view: every control of template 101, the values the handlers and the port workers
// share, the pictures, the visible port's job and the settings.
#pragma once

#include <afx.h>
#include <brom.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "DownloadJob.h"
#include "Resource.h"
#include "RunConfig.h"

// Sent by nobody in this program: wParam a NUL-terminated text for the hidden label 1200.
constexpr UINT WM_STATUS_TEXT = 2025;

// The hidden ports' slots, for the handler and worker families that exist once per slot.
#define PANTREL_FOR_EACH_HIDDEN_SLOT(X) \
  X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19) X(20)
#define PANTREL_FOR_EACH_SLOT(X) X(3) PANTREL_FOR_EACH_HIDDEN_SLOT(X)

class CPantrelView : public CFormView {
 protected:
  CPantrelView();
  DECLARE_DYNCREATE(CPantrelView)

 public:
  enum { IDD = IDD_PANTREL_FORM };

  static constexpr int kFirstSlot = 3;  // the visible port
  static constexpr int kLastSlot = 20;
  static constexpr int kSlotCount = kLastSlot - kFirstSlot + 1;
  static constexpr int kSlotArraySize = 30;  // arrays indexed by the slot itself
  static constexpr int kRomTableSize = 20;
  static constexpr int kPollingCount = 18;

  // One row of the per-port control table; the slot's timer id is the slot.
  struct SlotControls {
    int slot;
    int picture;
    int resultLabel;
    int progressBar;
    int secondsLabel;
    int startButton;
    int clearButton;
    UINT passBitmap;
    UINT failBitmap;
    void (CPantrelView::*startHandler)();
    void (CPantrelView::*clearHandler)();
    LPTHREAD_START_ROUTINE worker;
  };
  static const SlotControls kSlots[kSlotCount];
  static const SlotControls& SlotRow(int slot) { return kSlots[slot - kFirstSlot]; }
  static int SlotIndex(int slot) { return slot - kFirstSlot; }
  // The "Polling" check box of entry i of m_bPolling: 1070 to 1078, then 1123 to 1131.
  static int PollingId(int index);

  ~CPantrelView() override;

  BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
              UINT id, CCreateContext* context = nullptr) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void OnInitialUpdate() override;

  // ---- Values exchanged with the controls ----
  CString m_strDaFile;
  CString m_strScatFile;
  int m_nClock = -1;
  int m_bCheckEco = 1;
  int m_bPolling[kPollingCount] = {};
  int m_bPollingAll = 0;
  CString m_strBootLoaderFile;
  CString m_strDatabase;
  int m_nFormatMode = -1;  // 0 "Auto", 1 "Manual"
  CString m_strFormatBegin;
  CString m_strFormatLength;
  int m_nFormatTimes = 0;
  CString m_strDatabase2;
  int m_bCrystalAfc = 0;
  int m_nBaudrate = -1;
  CString m_strStatusText;
  int m_bMultiChip = 0;
  int m_nJudgeFlash = 0;  // 0 "Read Info", 1 "Check Flash", 2 "No Check"
  int m_nOperationIndex = 0;
  int m_bDebugLog = 0;
  int m_nFlashType = -1;  // 0 NOR, 1 NAND
  int m_nModel = -1;

  // ---- Run-time values ----
  // Only the GUI thread writes these; the per-slot entries that workers write while the
  // timer reads them are atomic.
  CString m_strRomFile;
  int m_nMainFormatMode = 0;
  int m_nProgressRange = 0;
  int m_nOperation = 0;
  int m_nChipCode = 0;
  int m_nClockCode = 0;
  int m_nBaudCode = 0;
  CString m_strWorkDir;
  BromRomInfo m_romInfo[kRomTableSize] = {};
  uint16_t m_nRomCount = 0;
  DWORD m_dwThreadId[kSlotCount] = {};
  HANDLE m_hThread[kSlotCount] = {};
  std::atomic<int> m_nPortState[kSlotArraySize] = {};
  int m_nPrevPercent[kSlotArraySize] = {};
  int m_nPercent[kSlotArraySize] = {};
  std::atomic<int> m_nSeconds[kSlotArraySize] = {};
  std::atomic<BYTE> m_bTimerOn[kSlotArraySize] = {};

  // ---- Pictures ----
  CBitmap m_bmpPass[kSlotCount];  // index slot - 3
  CBitmap m_bmpFail[kSlotCount];
  CBitmap m_bmpIdle;

  // ---- Control objects ----
  CComboBox m_cbModel;       // 1209
  CStatic m_stChip;          // 1208
  CComboBox m_cbOperation;   // 1083
  CComboBox m_cbPort;        // 1199
  CComboBox m_cbBaudrate;    // 1179
  CButton m_chkDebugLog;     // 1206
  CEdit m_edScatFile;        // 1032
  CButton m_btnSetScat;      // 1042
  CListBox m_lbRomList;      // 1177
  CStatic m_stBootLoader;    // 1211
  CEdit m_edBootLoader;      // 1046
  CButton m_btnSetBl;        // 1048
  CEdit m_edStatus;          // 1181
  CButton m_btnStop;         // 1043
  CButton m_btnAllStart;     // 1020
  CButton m_btnDaSet;        // 1022
  CComboBox m_cbClock;       // 1066
  CButton m_chkCheckEco;     // 1069
  CButton m_chkPollingAll;   // 1079
  CButton m_rbFormatAuto;    // 1084
  CButton m_rbFormatManual;  // 1085
  CEdit m_edFormatBegin;     // 1086
  CEdit m_edFormatLength;    // 1087
  CEdit m_edFormatTimes;     // 1150
  CEdit m_edDatabase;        // 1155
  CButton m_btnDatabase;     // 1156
  CEdit m_edDatabase2;       // 1175
  CButton m_btnDatabase2;    // 1176
  CButton m_chkCrystalAfc;   // 1178
  CComboBox m_cbMobileType;  // 1180
  CStatic m_stStatusText;    // 1200
  // The per-port control table's cells, index slot - 3.
  CStatic m_stPicture[kSlotCount];
  CStatic m_stResult[kSlotCount];
  CProgressCtrl m_progress[kSlotCount];
  CStatic m_stSeconds[kSlotCount];
  CButton m_btnStart[kSlotCount];
  CButton m_btnClear[kSlotCount];

  // ---- The visible port's job and the settings (the last member) ----
  CDownloadJob m_job;
  CRunConfig m_config;

  // ---- Start-up and selection lists ----
  void FillPortList();
  void FillBaudList();
  void FillOperationList();
  void SetOperation(int operationIndex);
  void ApplyModelSettings();
  afx_msg void OnSelendokPort();
  afx_msg void OnSelchangeModel();
  afx_msg void OnSelchangeOperation();
  afx_msg void OnSelchangeBaudrate();

 private:
  // The working directory into the settings buffer, the settings' directory text and
  // m_strWorkDir; false, with all three empty and the operator told, when it cannot be had.
  bool TakeWorkDir();
  // The model file of the model that NameIndex selects; a model without a usable name gets
  // the values of a missing model file.
  void LoadSelectedModelFile();
  // Operations 1 and 3 clear the flash after the download.
  bool ClearsFlash() const;
  // The keep-list and the engineering-mode handle of the visible port's job; false when
  // there is no handle.
  bool PrepareEngMode();

 public:
  // ---- Download set-up ----
  void ReloadDownloadSetup(int flashType, bool firstTime);
  bool LoadDaFile();
  bool LoadScatterFile();
  bool SetRomFile(CString path, int romIndex);
  bool LoadBootLoader();
  afx_msg void OnDaSet();
  afx_msg void OnSetScat();
  afx_msg void OnSetBl();
  afx_msg void OnRomFile();
  afx_msg void OnDblclkRomList();
  afx_msg void OnSelchangeRomList();
  // The path of ROM entry 0 to 19 as the form keeps it: entries 0 to 9 in the settings,
  // which save three of them, the others in the view.
  CString& RomPath(int entry);
  // A path edit's text becomes the view's path; true when it is not the one the settings
  // keep (the operator typed another).
  static bool TakeTypedPath(CEdit& edit, CString& path, const CString& kept);
  // Saves the scatter path and the ROM paths of its last load, as a chosen file is saved.
  void KeepScatterFile();
  // Saves the boot loader's path, as a chosen file is saved.
  void KeepBootLoader();

 private:
  // A box of the set-up; clearing the flash alone needs no set-up, so it shows none.
  void ShowSetupError(LPCTSTR text);
  // The file-open dialog of a file choice, starting from path; the chosen file goes into
  // path and its control. False on Cancel.
  bool ChooseFileInto(CString& path, LPCTSTR defaultExtension, LPCTSTR filter);

  CString m_strRomPathAboveSettings[kRomTableSize - CRunConfig::kRomFileCount];

 public:
  // ---- Status display ----
  afx_msg LRESULT OnPortStatus(WPARAM text, LPARAM slot);
  afx_msg LRESULT OnStatusText(WPARAM text, LPARAM unused);
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor);
  afx_msg void OnTimer(UINT_PTR id);
  void EnableControls(bool enable);

 private:
  // Advances the bar by unit steps, as the platform's bar does them.
  static void StepProgress(CProgressCtrl& bar, int steps);

 public:
  // ---- Port workers ----
  // Thread routines; the argument is the view.
  static DWORD MainPortThread(LPVOID view);
#define PANTREL_DECLARE_PORT_THREAD(N) static DWORD PortThread##N(LPVOID view);
  PANTREL_FOR_EACH_HIDDEN_SLOT(PANTREL_DECLARE_PORT_THREAD)  // PortThread4 to PortThread20
#undef PANTREL_DECLARE_PORT_THREAD
  // The one routine behind PortThread4 to PortThread20.
  static DWORD HiddenPortThread(CPantrelView* view, int slot);
  // The COM number of a Port text: the decimal number from its fourth character on (blanks
  // and one sign allowed, no digits giving 0). False when the text names no COM port or a
  // number that the flashing library's port field cannot hold.
  static bool ComNumberOfPortText(CString text, int32_t& comNumber);
  // True while a worker started by the view has not yet ended (GUI thread).
  bool AnyPortWorkerRunning();
  // The folder in which the engineering-mode library keeps a port's calibration data between
  // the stages of a run: "<workDir>\CalData\Port<N>\".
  static CString CalDataFolder(const CString& workDir, int slot);

 private:
  // What a run takes from the form, copied on the GUI thread when the run is started: a
  // later exchange on the GUI thread then never changes a value under the worker.
  struct PortRunSettings {
    int chipCode = 0;
    int clockCode = 0;
    int baudCode = 0;
    int flashType = 0;
    int operation = 0;
    int formatMode = 0;
    CString formatBegin;
    CString formatLength;
    BOOL checkEco = FALSE;
    CString workDir;
    uint32_t stopGeneration = 0;  // g_stopRequests.Generation() at the start
  };
  PortRunSettings m_runSettings[kSlotCount];  // index slot - 3
  // Every worker started and not yet seen ended (GUI thread only).
  std::vector<HANDLE> m_workerThreads;

  void TakeRunSettings(int slot);
  // Takes the settings and starts the slot's worker; its handle and id go to m_hThread and
  // m_dwThreadId.
  void StartWorker(int slot);
  void ForgetEndedWorkers();
  void FillJob(CDownloadJob& job, int slot, int32_t comNumber) const;
  void StartSlotTimer(int slot);
  void StopSlotTimer(int slot);
  // PortState<N> in RunConfig.ini, then the view's state. False when the file did not take
  // it: the view keeps the state that the file still holds.
  [[nodiscard]] bool SetPortState(int slot, int state);
  void RunVisiblePort();
  void RunHiddenPort(int slot);
  void RunBackupAndRestore(CDownloadJob& job, int slot);
  void ShowHiddenResult(int slot, const CBitmap& picture, LPCTSTR result);
  void GiveHiddenButtonsBack(int slot, bool clearButton);
  void EndHiddenRun(int slot, int operation, bool passed, const CBitmap& picture);
  void EndSingleStep(int slot, int operation, int32_t result);
  // The port's state after a stage of the backup-and-restore run; false, with the run ended
  // as failed, when RunConfig.ini did not take it.
  [[nodiscard]] bool RecordStage(CDownloadJob& job, int slot, int state);

 public:
  // Ends every running worker before the view goes (the destructor's first step): presses
  // Stop for every run, cancels engineering mode and waits, serving sent calls.
  void EndPortWorkers();

  // ---- Per-port start and Clear ----
  afx_msg void OnAllStart();
#define PANTREL_DECLARE_START_HANDLER(N) afx_msg void OnComPort##N();
  PANTREL_FOR_EACH_HIDDEN_SLOT(PANTREL_DECLARE_START_HANDLER)  // OnComPort4 to OnComPort20
#undef PANTREL_DECLARE_START_HANDLER
#define PANTREL_DECLARE_CLEAR_HANDLER(N) afx_msg void OnClearPort##N();
  PANTREL_FOR_EACH_SLOT(PANTREL_DECLARE_CLEAR_HANDLER)  // OnClearPort3 to OnClearPort20
#undef PANTREL_DECLARE_CLEAR_HANDLER
  // The routines behind OnComPort<N> and OnClearPort<N>.
  void StartHiddenPort(int slot);
  void ClearPort(int slot);

  // ---- Option handlers ----
  void SaveBeforeStart();
  afx_msg void OnDebugLog();
  afx_msg void OnCheckEco();
  afx_msg void OnPollingAll();
  afx_msg void OnPolling();
  afx_msg void OnFormatAuto();
  afx_msg void OnFormatManual();
  afx_msg void OnBrowseDatabase();
  afx_msg void OnBrowseDatabase2();
  afx_msg void OnCrystalAfc();
  afx_msg void OnMultiChip();
  afx_msg void OnJudgeFlash();

 private:
  void SaveOptionsAndReapplyModel();
  void BrowseDatabase(CString& path, CString& setting);
  void ChooseFormatMode(bool manual);

 public:
  // ---- Run control ----
  afx_msg void OnStart();
  afx_msg void OnStop();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnPreparePrinting(CPrintInfo* info) override;
  void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
  void OnPrint(CDC* dc, CPrintInfo* info) override;
  void OnEndPrinting(CDC* dc, CPrintInfo* info) override;

  // The notices of the hidden Clock and Mobile Type lists lead here and do nothing.
  afx_msg void OnUnusedListNotice();

  DECLARE_MESSAGE_MAP()
};
