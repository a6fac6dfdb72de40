/*
 * Builds the form view's fixed parts. The kSlots table gives each port slot from 3 to 20 its
 * control ids, pictures, handlers and worker, and the message map routes every slot's Start and
 * Clear buttons through that table. Construction loads each slot's pictures, teardown ends the
 * workers before the flashing library's handles go, and the exchange binds controls and values.
 * Per-slot arrays are indexed slot - 3 through SlotIndex, and SlotRow indexes the table the same
 * way, so its rows must stay in slot order.
 */
#include "PantrelView.h"

#include "VendorGlobals.h"

// Lets the document template's RUNTIME_CLASS create the view through its protected default
// constructor.
IMPLEMENT_DYNCREATE(CPantrelView, CFormView)

// clang-format off
const CPantrelView::SlotControls CPantrelView::kSlots[kSlotCount] = {
  // slot picture result progress seconds start clear  PASS FAIL
  {3,  1132, 1025, 1012, 1059, 1002, 1157, 136, 167, &CPantrelView::OnStart,     &CPantrelView::OnClearPort3,  &CPantrelView::MainPortThread},
  {4,  1133, 1026, 1013, 1060, 1003, 1158, 137, 168, &CPantrelView::OnComPort4,  &CPantrelView::OnClearPort4,  &CPantrelView::PortThread4},
  {5,  1134, 1027, 1014, 1061, 1004, 1159, 138, 169, &CPantrelView::OnComPort5,  &CPantrelView::OnClearPort5,  &CPantrelView::PortThread5},
  {6,  1135, 1028, 1015, 1062, 1005, 1160, 139, 170, &CPantrelView::OnComPort6,  &CPantrelView::OnClearPort6,  &CPantrelView::PortThread6},
  {7,  1136, 1029, 1016, 1063, 1006, 1161, 140, 171, &CPantrelView::OnComPort7,  &CPantrelView::OnClearPort7,  &CPantrelView::PortThread7},
  {8,  1137, 1030, 1017, 1064, 1007, 1162, 141, 172, &CPantrelView::OnComPort8,  &CPantrelView::OnClearPort8,  &CPantrelView::PortThread8},
  {9,  1138, 1031, 1018, 1065, 1008, 1163, 142, 154, &CPantrelView::OnComPort9,  &CPantrelView::OnClearPort9,  &CPantrelView::PortThread9},
  {10, 1139, 1023, 1010, 1057, 1000, 1164, 135, 156, &CPantrelView::OnComPort10, &CPantrelView::OnClearPort10, &CPantrelView::PortThread10},
  {11, 1140, 1024, 1011, 1058, 1001, 1165, 145, 157, &CPantrelView::OnComPort11, &CPantrelView::OnClearPort11, &CPantrelView::PortThread11},
  {12, 1141, 1098, 1089, 1116, 1049, 1166, 146, 158, &CPantrelView::OnComPort12, &CPantrelView::OnClearPort12, &CPantrelView::PortThread12},
  {13, 1142, 1099, 1090, 1117, 1050, 1167, 147, 159, &CPantrelView::OnComPort13, &CPantrelView::OnClearPort13, &CPantrelView::PortThread13},
  {14, 1143, 1100, 1091, 1118, 1051, 1168, 148, 160, &CPantrelView::OnComPort14, &CPantrelView::OnClearPort14, &CPantrelView::PortThread14},
  {15, 1144, 1101, 1092, 1119, 1052, 1169, 149, 161, &CPantrelView::OnComPort15, &CPantrelView::OnClearPort15, &CPantrelView::PortThread15},
  {16, 1145, 1102, 1093, 1120, 1055, 1170, 150, 162, &CPantrelView::OnComPort16, &CPantrelView::OnClearPort16, &CPantrelView::PortThread16},
  {17, 1146, 1103, 1094, 1121, 1056, 1171, 151, 163, &CPantrelView::OnComPort17, &CPantrelView::OnClearPort17, &CPantrelView::PortThread17},
  {18, 1147, 1104, 1095, 1122, 1080, 1172, 152, 164, &CPantrelView::OnComPort18, &CPantrelView::OnClearPort18, &CPantrelView::PortThread18},
  {19, 1148, 1096, 1068, 1114, 1009, 1173, 153, 165, &CPantrelView::OnComPort19, &CPantrelView::OnClearPort19, &CPantrelView::PortThread19},
  {20, 1149, 1097, 1088, 1115, 1019, 1174, 144, 166, &CPantrelView::OnComPort20, &CPantrelView::OnClearPort20, &CPantrelView::PortThread20},
};
// clang-format on

// clang-format off
BEGIN_MESSAGE_MAP(CPantrelView, CFormView)
  for (const SlotControls& row : kSlots) {
    // Each row of kSlots sends clicks on its Start and Clear ids to the handlers named in that
    // row.
    ON_CONTROL_PTR(BN_CLICKED, row.startButton, row.startHandler)  // OnStart, OnComPort<N>
    ON_CONTROL_PTR(BN_CLICKED, row.clearButton, row.clearHandler)  // OnClearPort<N>
  }
  ON_BN_CLICKED(IDC_STOP, OnStop)
  ON_BN_CLICKED(IDC_ALL_START, OnAllStart)
  ON_CBN_SELCHANGE(IDC_MODEL_NAME, OnSelchangeModel)
  ON_CBN_SELCHANGE(IDC_OPERATION, OnSelchangeOperation)
  ON_CBN_SELENDOK(IDC_PORT, OnSelendokPort)
  ON_CBN_SELCHANGE(IDC_BAUDRATE, OnSelchangeBaudrate)
  ON_BN_CLICKED(IDC_DA_SET, OnDaSet)
  ON_BN_CLICKED(IDC_SET_SCAT, OnSetScat)
  ON_BN_CLICKED(IDC_SET_BL, OnSetBl)
  ON_COMMAND(ID_ROM_FILE, OnRomFile)
  ON_LBN_DBLCLK(IDC_ROM_LIST, OnDblclkRomList)
  ON_LBN_SELCHANGE(IDC_ROM_LIST, OnSelchangeRomList)
  ON_BN_CLICKED(IDC_DEBUG_LOG, OnDebugLog)
  ON_BN_CLICKED(IDC_CHECK_ECO, OnCheckEco)
  ON_BN_CLICKED(IDC_POLLING_ALL, OnPollingAll)
  for (int id = IDC_POLLING_FIRST; id <= IDC_POLLING_LAST; ++id) {
    ON_BN_CLICKED(id, OnPolling)
  }
  ON_BN_CLICKED(IDC_FORMAT_AUTO, OnFormatAuto)
  ON_BN_CLICKED(IDC_FORMAT_MANUAL, OnFormatManual)
  ON_BN_CLICKED(IDC_BROWSE_DATABASE, OnBrowseDatabase)
  ON_BN_CLICKED(IDC_BROWSE_DATABASE2, OnBrowseDatabase2)
  ON_BN_CLICKED(IDC_CRYSTAL_AFC, OnCrystalAfc)
  ON_BN_CLICKED(IDC_MULTI_CHIP, OnMultiChip)
  for (int id = IDC_READ_INFO; id <= IDC_NO_CHECK; ++id) {
    ON_BN_CLICKED(id, OnJudgeFlash)
  }
  ON_CBN_SELCHANGE(IDC_CLOCK, OnUnusedListNotice)
  ON_CBN_EDITCHANGE(IDC_MOBILE_TYPE, OnUnusedListNotice)
  ON_CBN_SELCHANGE(IDC_MOBILE_TYPE, OnUnusedListNotice)
  ON_WM_CTLCOLOR()
  ON_WM_TIMER()
  ON_MESSAGE(WM_PORT_STATUS, OnPortStatus)
  ON_MESSAGE(WM_STATUS_TEXT, OnStatusText)
  ON_CONTROL_PTR(0, ID_FILE_PRINT, &CView::OnFilePrint)
  ON_CONTROL_PTR(0, ID_FILE_PRINT_DIRECT, &CView::OnFilePrint)
  ON_CONTROL_PTR(0, ID_FILE_PRINT_PREVIEW, &CView::OnFilePrintPreview)
END_MESSAGE_MAP()
// clang-format on

CPantrelView::CPantrelView() : CFormView(CPantrelView::IDD) {
  // A bitmap that cannot be loaded leaves its picture empty.
  m_bmpIdle.LoadBitmap(IDB_IDLE);
  // SlotIndex maps slot 3 to entry 0 and slot 20 to entry 17 of the picture arrays.
  for (const SlotControls& row : kSlots) m_bmpPass[SlotIndex(row.slot)].LoadBitmap(row.passBitmap);
  for (const SlotControls& row : kSlots) m_bmpFail[SlotIndex(row.slot)].LoadBitmap(row.failBitmap);
}

CPantrelView::~CPantrelView() {
  // No worker may reach the view once it goes.
  EndPortWorkers();
  // The handles go also when the set-up never made them; destroying none does no harm.
  BromDebugLogOff();
  // exchange(0) takes the handle and leaves 0 behind, so the global never holds a destroyed
  // handle; the destroy call gets the local's address.
  BromDlHandle dl = g_hDlHandle.exchange(0);
  BromDestroyDlHandle(&dl);
  BromDaHandle da = g_hDaHandle.exchange(0);
  BromDestroyDaHandle(&da);
}

int CPantrelView::PollingId(int index) {
  // The first row's size, nine if its ids run from 1070 to 1078. Index 8 then gives
  // IDC_POLLING_FIRST + 8, index 9 gives IDC_POLLING2_FIRST, and index 17 gives IDC_POLLING2_FIRST
  // + 8.
  constexpr int kFirstRow = IDC_POLLING_LAST - IDC_POLLING_FIRST + 1;
  return index < kFirstRow ? IDC_POLLING_FIRST + index : IDC_POLLING2_FIRST + index - kFirstRow;
}

// DDX_Control binds each control object to its window on its first run; the value exchanges below
// copy to or from the controls as dx directs.
void CPantrelView::DoDataExchange(CDataExchange* dx) {
  CFormView::DoDataExchange(dx);
  DDX_Control(dx, IDC_MODEL_NAME, m_cbModel);
  DDX_Control(dx, IDC_BB_CHIP, m_stChip);
  DDX_Control(dx, IDC_OPERATION, m_cbOperation);
  DDX_Control(dx, IDC_PORT, m_cbPort);
  DDX_Control(dx, IDC_BAUDRATE, m_cbBaudrate);
  DDX_Control(dx, IDC_DEBUG_LOG, m_chkDebugLog);
  DDX_Control(dx, IDC_SCAT_FILE, m_edScatFile);
  DDX_Control(dx, IDC_SET_SCAT, m_btnSetScat);
  DDX_Control(dx, IDC_ROM_LIST, m_lbRomList);
  DDX_Control(dx, IDC_BOOT_LOADER_LABEL, m_stBootLoader);
  DDX_Control(dx, IDC_BOOT_LOADER_FILE, m_edBootLoader);
  DDX_Control(dx, IDC_SET_BL, m_btnSetBl);
  DDX_Control(dx, IDC_STATUS_EDIT, m_edStatus);
  DDX_Control(dx, IDC_STOP, m_btnStop);
  DDX_Control(dx, IDC_ALL_START, m_btnAllStart);
  DDX_Control(dx, IDC_DA_SET, m_btnDaSet);
  DDX_Control(dx, IDC_CLOCK, m_cbClock);
  DDX_Control(dx, IDC_CHECK_ECO, m_chkCheckEco);
  DDX_Control(dx, IDC_POLLING_ALL, m_chkPollingAll);
  DDX_Control(dx, IDC_FORMAT_AUTO, m_rbFormatAuto);
  DDX_Control(dx, IDC_FORMAT_MANUAL, m_rbFormatManual);
  DDX_Control(dx, IDC_FORMAT_BEGIN, m_edFormatBegin);
  DDX_Control(dx, IDC_FORMAT_LENGTH, m_edFormatLength);
  DDX_Control(dx, IDC_FORMAT_TIMES, m_edFormatTimes);
  DDX_Control(dx, IDC_DATABASE, m_edDatabase);
  DDX_Control(dx, IDC_BROWSE_DATABASE, m_btnDatabase);
  DDX_Control(dx, IDC_DATABASE2, m_edDatabase2);
  DDX_Control(dx, IDC_BROWSE_DATABASE2, m_btnDatabase2);
  DDX_Control(dx, IDC_CRYSTAL_AFC, m_chkCrystalAfc);
  DDX_Control(dx, IDC_MOBILE_TYPE, m_cbMobileType);
  DDX_Control(dx, IDC_STATUS_TEXT, m_stStatusText);
  // Each slot's six cells bind to entry slot - 3 of their arrays, using the ids in its kSlots row.
  for (const SlotControls& row : kSlots) {
    const int index = SlotIndex(row.slot);
    DDX_Control(dx, row.picture, m_stPicture[index]);
    DDX_Control(dx, row.resultLabel, m_stResult[index]);
    DDX_Control(dx, row.progressBar, m_progress[index]);
    DDX_Control(dx, row.secondsLabel, m_stSeconds[index]);
    DDX_Control(dx, row.startButton, m_btnStart[index]);
    DDX_Control(dx, row.clearButton, m_btnClear[index]);
  }

  // The values, in the form's exchange order (the first "Polling" row has 1078 before 1077).
  DDX_Text(dx, IDC_DA_FILE, m_strDaFile);
  DDX_Text(dx, IDC_SCAT_FILE, m_strScatFile);
  // DDX_CBIndex exchanges the selected index, which is -1 when nothing is selected, as the initial
  // m_nClock is.
  DDX_CBIndex(dx, IDC_CLOCK, m_nClock);
  DDX_Check(dx, IDC_CHECK_ECO, m_bCheckEco);
  for (int index : {0, 1, 2, 3, 4, 5, 6, 8, 7}) DDX_Check(dx, PollingId(index), m_bPolling[index]);
  DDX_Check(dx, IDC_POLLING_ALL, m_bPollingAll);
  DDX_Text(dx, IDC_BOOT_LOADER_FILE, m_strBootLoaderFile);
  DDX_Text(dx, IDC_DATABASE, m_strDatabase);
  // An m_nFormatMode of -1 leaves both format radios unchecked; DDX_Radio walks the group from
  // IDC_FORMAT_AUTO to the next item marked WS_GROUP.
  DDX_Radio(dx, IDC_FORMAT_AUTO, m_nFormatMode);
  DDX_Text(dx, IDC_FORMAT_BEGIN, m_strFormatBegin);
  DDX_Text(dx, IDC_FORMAT_LENGTH, m_strFormatLength);
  // The second row of Polling boxes, entries 9 to 17, comes later in the exchange order.
  for (int index = 9; index < kPollingCount; ++index)
    DDX_Check(dx, PollingId(index), m_bPolling[index]);
  // A numeric exchange: when reading back from the form, text in Format Times that is not a number
  // stops the exchange with a message box.
  DDX_Text(dx, IDC_FORMAT_TIMES, m_nFormatTimes);
  DDX_Text(dx, IDC_DATABASE2, m_strDatabase2);
  DDX_Check(dx, IDC_CRYSTAL_AFC, m_bCrystalAfc);
  DDX_CBIndex(dx, IDC_BAUDRATE, m_nBaudrate);
  DDX_Text(dx, IDC_STATUS_TEXT, m_strStatusText);
  DDX_Check(dx, IDC_MULTI_CHIP, m_bMultiChip);
  DDX_Radio(dx, IDC_READ_INFO, m_nJudgeFlash);
  DDX_CBIndex(dx, IDC_OPERATION, m_nOperationIndex);
  DDX_Check(dx, IDC_DEBUG_LOG, m_bDebugLog);
  DDX_CBIndex(dx, IDC_FLASH_TYPE, m_nFlashType);
  DDX_CBIndex(dx, IDC_MODEL_NAME, m_nModel);
}

// Passes straight to CFormView::Create, which builds the form from IDD_PANTREL_FORM.
BOOL CPantrelView::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id, CCreateContext* context) {
  return CFormView::Create(className, windowName, style, rect, parent, id, context);
}

BOOL CPantrelView::PreCreateWindow(CREATESTRUCT& cs) {
  return CFormView::PreCreateWindow(cs);
}

// Nothing offers printing but the command line; its pages stay empty.
BOOL CPantrelView::OnPreparePrinting(CPrintInfo* info) {
  // DoPreparePrinting shows the print dialog, or takes the default printer for a direct print;
  // FALSE cancels the job.
  return DoPreparePrinting(info);
}
void CPantrelView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CPantrelView::OnPrint(CDC*, CPrintInfo*) {}
void CPantrelView::OnEndPrinting(CDC*, CPrintInfo*) {}

void CPantrelView::OnUnusedListNotice() {}
