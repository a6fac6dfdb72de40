// The view's start-up and its four selection lists (port, model, operation, baud rate), with
// the chip, clock, baud and operation codes derived from them.
#include <cstring>
#include <iterator>

#include "PantrelView.h"
#include "win32/characters.h"

namespace {

constexpr LPCTSTR kSerialCommKey = "Hardware\\DeviceMap\\SerialComm";
constexpr DWORD kRegistryTextSize = 256;

// A list position maps to the code at the same position. For example, position 1 ("115200") gives
// code 4.
constexpr LPCTSTR kBaudTexts[] = {"57600", "115200", "230400", "460800", "921600"};
constexpr int kBaudCodes[] = {5, 4, 3, 2, 1};
constexpr int kBaudCodeOffList = 2;

constexpr LPCTSTR kOperationTexts[] = {"Upgrade Firmware and Clear User Data",
                                       "Upgrade Firmware Only"};
// Position 1 of the operation list means upgrade only (code 7); any other position clears user
// data (code 1).
constexpr int kUpgradeOnlyIndex = 1;
constexpr int kClearUserData = 1;
constexpr int kUpgradeOnly = 7;
constexpr int kClearFlashOnly = 3;
// Progress bar ranges for each operation: 240 steps when user data are cleared, 200 otherwise.
constexpr int kClearUserDataRange = 240;
constexpr int kUpgradeOnlyRange = 200;
constexpr int kVisiblePortFormatMode = 2;

// Chip names by the model file's Chip value; the value is also the chip code. Value 3 has
// no chip of its own.
constexpr LPCTSTR kChipNames[] = {
    "TK6205",  "TK6205B", "TK6218",  nullptr,   "TK6218B", "TK6219",  "TK6217",    "TK6228",
    "TK6227",  "TK6229",  "TK6226",  "TK6226M", "TK6230",  "TK6225",  "TK6268T",   "TK6223",
    "TK6227D", "TK6226D", "TK6223P", "TK6238",  "TK6235",  "TK6235B", "TK6516_MD", "TK6516_AP",
    "TK6268A", "TK6239",  "TK6251T", "TK6253T", "TK6268B", "TK6251",  "TK6253"};
static_assert(std::size(kChipNames) == 31, "chip values 0 to 30");
constexpr LPCTSTR kAutoDetectChipName = "AUTO_DETECT_BBCHIP";
constexpr int kAutoDetectChip = 254;

constexpr int kClockCodeOffList = 2;

constexpr LPCTSTR kWorkDirUnusable =
    "The working directory cannot be used: its path is longer than 259 characters or it no "
    "longer exists. Settings are neither read nor saved; start the program from another "
    "directory.";
constexpr LPCTSTR kModelNameTooLong =
    "Model name \"%s\" is longer than 15 characters; its model file is not read.";

// False for value 3, whose entry is null, and for any value outside 0 to 30.
bool IsListedChip(int chip) {
  return chip >= 0 && chip < static_cast<int>(std::size(kChipNames)) && kChipNames[chip];
}

// For example, Chip 7 gives code 7, while Chip 3 or Chip 40 gives the auto-detect code 254.
int ChipCodeOf(int chip) {
  return IsListedChip(chip) ? chip : kAutoDetectChip;
}

LPCTSTR ChipNameOf(int chip) {
  return IsListedChip(chip) ? kChipNames[chip] : kAutoDetectChipName;
}

// Clocks 1, 3, 4 and 254 pass through unchanged. Any other value, such as 2 or 5, gives 2.
int ClockCodeOf(int clock) {
  switch (clock) {
    case 1:
    case 3:
    case 4:
    case 254:
      return clock;
    default:
      return kClockCodeOffList;
  }
}

// The saved Baudrate is a list position. For example, 4 gives code 1, while -1 or 5 gives code 2.
int BaudCodeOf(int baudrate) {
  const bool listed = baudrate >= 0 && baudrate < static_cast<int>(std::size(kBaudCodes));
  return listed ? kBaudCodes[baudrate] : kBaudCodeOffList;
}

void EmptyComboBox(CComboBox& list) {
  while (list.GetCount() != 0) list.DeleteString(0);
}

}  // namespace

// The order matters. The configuration is loaded before its values are read. The model list is
// loaded before the selected model file. ApplyModelSettings sets m_nFlashType before the set-up
// reload reads it. firstTime=true skips destroying handles that do not exist yet.
void CPantrelView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  GetParentFrame()->RecalcLayout();
  ResizeParentToFit();

  if (!TakeWorkDir()) {
    // Nothing may run in a folder the program cannot use, nor write into it (a download, a
    // debug log): the program ends after the box.
    GetParentFrame()->PostMessage(WM_COMMAND, ID_APP_EXIT);
    return;
  }
  FillPortList();

  // Fills the port list before the configuration is loaded; the saved PORT selection below then
  // replaces its default of 0.
  m_config.Load();
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
    m_nPortState[slot] = m_config.PortState[slot];
  FillBaudList();

  m_nModel = m_config.NameIndex;
  m_bMultiChip = m_config.MultiChip;
  m_nJudgeFlash = m_config.JudgeFlash;
  m_cbPort.SetCurSel(m_config.PORT);

  // Shown to the operator, so with the host's separator; the library takes it as it is.
  m_strDaFile.Format("%s/TK_Unified_DA.bin", m_strWorkDir.GetString());
  m_strScatFile = m_config.DownLoadFileName2;
  m_strBootLoaderFile = m_config.BootLoader;
  m_bDebugLog = m_config.BROMLog;
  m_bCheckEco = 0;
  m_nFormatMode = m_config.FormatType;
  m_strFormatBegin.Empty();
  m_strFormatLength.Empty();

  FillOperationList();
  SetOperation(m_nOperationIndex);

  m_config.LoadModelList();
  EmptyComboBox(m_cbModel);
  for (int i = 0; i < m_config.ModelCount; ++i) m_cbModel.AddString(m_config.ModelName[i]);
  LoadSelectedModelFile();
  ApplyModelSettings();

  // When the engineering library fails to start, the view stays without debug-log settings,
  // enabled controls or download set-up.
  if (ClearsFlash() && !PrepareEngMode()) return;

  if (m_bDebugLog) {
    BromDebugLogOn();
    EngDebugLogOn();
  } else {
    BromDebugLogOff();
    EngDebugLogOff();
  }
  EnableControls(true);
  UpdateData(FALSE);
  ReloadDownloadSetup(m_nFlashType, true);
}

// GetCurrentDirectoryA returns the needed size when the buffer is too small, so a length of at
// least the buffer size means the path did not fit. A path that fits in bytes is still refused at
// 260 or more characters.
bool CPantrelView::TakeWorkDir() {
  char* const buffer = m_config.WorkDir;
  const DWORD length = GetCurrentDirectoryA(sizeof m_config.WorkDir, buffer);
  if (length == 0 || length >= sizeof m_config.WorkDir ||
      win32::CharacterCount(buffer) >= MAX_PATH) {
    // An empty directory keeps every settings file where it belongs: nowhere.
    buffer[0] = '\0';
    m_config.Directory.Empty();
    m_strWorkDir.Empty();
    AfxMessageBox(kWorkDirUnusable, MB_OK);
    return false;
  }
  m_config.Directory = buffer;
  m_strWorkDir = buffer;
  return true;
}

// Offers the data of each value under the SerialComm key, such as a port name. When the key cannot
// be opened, the list stays empty.
void CPantrelView::FillPortList() {
  CStringArray ports;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSerialCommKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    for (DWORD index = 0;; ++index) {
      char name[kRegistryTextSize];
      DWORD nameLength = kRegistryTextSize;
      BYTE data[kRegistryTextSize];
      DWORD dataLength = kRegistryTextSize;
      const LONG result =
          RegEnumValueA(key, index, name, &nameLength, nullptr, nullptr, data, &dataLength);
      if (result == ERROR_NO_MORE_ITEMS) break;
      // A value that did not fit is no port name to offer.
      if (result != ERROR_SUCCESS) continue;
      // Registry string data need not end with a terminator, so the text is bounded by the
      // returned data length.
      ports.Add(CString(reinterpret_cast<LPCTSTR>(data),
                        static_cast<int>(strnlen(reinterpret_cast<LPCTSTR>(data), dataLength))));
    }
    RegCloseKey(key);
  }
  for (INT_PTR i = 0; i < ports.GetSize(); ++i) m_cbPort.AddString(ports[i]);
  m_cbPort.SetCurSel(0);
}

// Keeps the saved list position for the control and derives the library's baud code from it.
void CPantrelView::FillBaudList() {
  m_nBaudrate = m_config.Baudrate;
  EmptyComboBox(m_cbBaudrate);
  for (LPCTSTR text : kBaudTexts) m_cbBaudrate.AddString(text);
  m_nBaudCode = BaudCodeOf(m_config.Baudrate);
}

void CPantrelView::FillOperationList() {
  EmptyComboBox(m_cbOperation);
  for (LPCTSTR text : kOperationTexts) m_cbOperation.AddString(text);
}

// For example, index 1 gives operation 7 with a range of 200, and index 0 gives operation 1 with a
// range of 240. The main format mode is always 2.
void CPantrelView::SetOperation(int operationIndex) {
  m_nOperation = operationIndex == kUpgradeOnlyIndex ? kUpgradeOnly : kClearUserData;
  m_nMainFormatMode = kVisiblePortFormatMode;
  m_nProgressRange = m_nOperation == kClearUserData ? kClearUserDataRange : kUpgradeOnlyRange;
  CProgressCtrl& bar = m_progress[SlotIndex(kFirstSlot)];
  bar.SetRange(0, static_cast<short>(m_nProgressRange));
  bar.SetStep(1);
}

void CPantrelView::ApplyModelSettings() {
  m_nFlashType = m_config.FlashType;
  m_nClock = m_config.Clock;
  m_nChipCode = ChipCodeOf(m_config.Chip);
  m_stChip.SetWindowText(ChipNameOf(m_config.Chip));
  m_nClockCode = ClockCodeOf(m_config.Clock);
}

// True for operations 1 and 3. These need the engineering library prepared.
bool CPantrelView::ClearsFlash() const {
  return m_nOperation == kClearUserData || m_nOperation == kClearFlashOnly;
}

void CPantrelView::LoadSelectedModelFile() {
  const int index = m_config.NameIndex;
  // No name to read past the list; the model then has the values of a missing model file.
  if (index < 0 || index >= m_config.ModelCount) {
    m_config.UseDefaultModelValues();
    return;
  }
  // A non-empty entry marks a name too long to read. That model gets the default values and the
  // operator is told.
  const CString& overlongName = m_config.OverlongModelName[index];
  if (!overlongName.IsEmpty()) {
    CString text;
    text.Format(kModelNameTooLong, overlongName.GetString());
    AfxMessageBox(text, MB_OK);
    m_config.UseDefaultModelValues();
    return;
  }
  m_config.LoadModelFile(m_config.ModelName[index]);
}

// A failed NV-list read is only reported. The engineering library is still started, and only its
// result decides the return value.
bool CPantrelView::PrepareEngMode() {
  if (!m_config.LoadNvList(m_config.FatTypeNum)) {
    CString text;
    text.Format("Read NV List:%d Fail", m_config.FatTypeNum);
    AfxMessageBox(text, MB_OK);
  }
  // The visible port's job reports into the status line.
  m_job.m_hViewWnd = GetSafeHwnd();
  m_job.m_nPortSlot = kFirstSlot;
  if (m_job.InitEng()) return true;
  AfxMessageBox("COM Init_Eng_DLL Fail !", MB_OK);
  return false;
}

void CPantrelView::OnSelendokPort() {
  UpdateData(TRUE);
  m_config.PORT = m_cbPort.GetCurSel();
  m_config.Save();
  ApplyModelSettings();
}

// Refills the list, which empties the selection, so UpdateData(FALSE) puts the chosen position
// back. The baud code is recomputed from it.
void CPantrelView::OnSelchangeBaudrate() {
  UpdateData(TRUE);
  m_config.Baudrate = m_nBaudrate;
  m_config.Save();
  FillBaudList();
  UpdateData(FALSE);
}

// Same order as start-up: save the index, read that model's file, derive the codes, then rebuild
// the download set-up. If the engineering library fails, the set-up is not rebuilt.
void CPantrelView::OnSelchangeModel() {
  UpdateData(TRUE);
  m_config.NameIndex = m_nModel;
  m_config.Save();
  LoadSelectedModelFile();
  ApplyModelSettings();
  if (ClearsFlash() && !PrepareEngMode()) return;
  UpdateData(FALSE);
  EnableControls(true);
  ReloadDownloadSetup(m_nFlashType, false);
}

void CPantrelView::OnSelchangeOperation() {
  UpdateData(TRUE);
  SetOperation(m_nOperationIndex);
  // The download set-up is not reloaded here. A failed engineering start is only told by its box.
  if (ClearsFlash()) PrepareEngMode();
}
