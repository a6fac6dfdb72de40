// The job's download and format through the flashing library, with its records, callbacks and
// the engineering-mode step that follows a good download.
#include <cstring>

#include "DownloadJob.h"
#include "VendorGlobals.h"

namespace {

constexpr int32_t kDownloadRunning = 8000;
constexpr DWORD kWaitBeforeEngStepMs = 600;
constexpr DWORD kWaitBeforePassMs = 6000;
constexpr uint32_t kNoTimeLimit = 0x0FFFFFFF;
constexpr uint32_t kBootFlags = 0x7FF;
constexpr uint16_t kSkipFormatDelayMs = 1500;

enum FormatMode { kDefaultArea = 0, kGivenArea = 1, kNoArea = 2 };
enum FlashType { kNorFlash = 0, kNandFlash = 1 };
enum Operation { kClearUserData = 1, kBackupAndRestore = 2, kFactoryReset = 5 };

// Begin and length of a format area; the default table below gives, for NAND (type 1), begin
// 0x02000000 and length 0x06000000.
struct FormatArea {
  uint32_t begin;
  uint32_t length;
};
// Indexed by flash type.
constexpr FormatArea kDefaultFormatArea[] = {{0x00E00000, 0x00200000}, {0x02000000, 0x06000000}};

// Only the low 8 bits of the percent are shown, so 300 would read 44; the '%' goes in as the %c
// argument, so the formats need no escaped percent sign.
void ReportPercent(LPCTSTR format, uint32_t percent, void* context) {
  static_cast<CDownloadJob*>(context)->PostStatusFormat(
      format, static_cast<int>(static_cast<uint8_t>(percent)), '%');
}

}  // namespace

int32_t OnDaStart(void* context) {
  ReportPercent("DA Percent: %d%c", 0, context);
  return 0;
}

int32_t OnDaProgress(uint32_t percent, uint32_t, uint32_t, void* context) {
  ReportPercent("DA Percent: %d%c", percent, context);
  return 0;
}

int32_t OnDownloadStart(void* context) {
  ReportPercent("Download Percent: %d%c", 0, context);
  return 0;
}

int32_t OnDownloadProgress(uint32_t percent, uint32_t, uint32_t, void* context) {
  ReportPercent("Download Percent: %d%c", percent, context);
  return 0;
}

int32_t OnFormatStart(uint32_t nandFlash, uint32_t beginAddress, uint32_t length, void* context) {
  static_cast<CDownloadJob*>(context)->PostStatusFormat(
      "Format %s Flash: begin_addr(0x%08X), length(0x%08X). ", nandFlash ? "NAND" : "NOR",
      beginAddress, length);
  return 0;
}

int32_t OnFormatProgress(uint32_t percent, void* context) {
  ReportPercent("Format Percent: %d%c", percent, context);
  return 0;
}

// The context points at byte 4 of the BromBootResult, so offset 72 reads the four bytes at byte 76
// of it, and memcpy takes them whatever their alignment. The three target words are written only
// when that value is 4, and the hook returns 0 either way.
int32_t OnAfterBoot(uint32_t target, uint32_t port, void* context) {
  struct TargetWord {
    uint32_t address;
    uint32_t value;
  };
  static constexpr TargetWord kWrites[] = {{0x80120128, 12}, {0x80120014, 2}, {0x801200A8, 2}};
  uint32_t hwVersion;
  std::memcpy(&hwVersion, static_cast<const uint8_t*>(context) + 72, sizeof hwVersion);
  if (hwVersion != 4) return 0;
  for (const TargetWord& write : kWrites)
    BromWriteTargetWord(target, port, write.address, &write.value, 1);
  return 0;
}

// Lower-cases the text, then reads every character after the first "0x" as a hex digit: "Begin
// 0X1F" gives 31, "0x1G" fails, and a bare "0x" gives 0 and true. Text before the prefix is
// ignored.
bool CDownloadJob::ParseHex(CString text, uint32_t* result) {
  std::string lower(text.GetString(), text.GetLength());
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const std::size_t prefix = lower.find("0x");
  if (prefix == std::string::npos) return false;
  uint32_t value = 0;
  for (std::size_t i = prefix + 2; i < lower.size(); ++i) {
    const char c = lower[i];
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<uint32_t>(c - 'a' + 10);
    else
      return false;
    value = value * 16 + digit;  // wraps: digits beyond the eighth from the end add nothing
  }
  *result = value;
  return true;
}

// Fills m_nFormatBegin and m_nFormatLength for the format mode. In the given-area mode a good
// begin text is written even when the length text then fails. In the no-area mode both keep their
// old values, which MakeDownloadRecord then replaces with 0.
bool CDownloadJob::SelectFormatArea() {
  switch (m_nFormatMode) {
    case kDefaultArea:
      if (m_nFlashType != kNorFlash && m_nFlashType != kNandFlash) return false;
      m_nFormatBegin = kDefaultFormatArea[m_nFlashType].begin;
      m_nFormatLength = kDefaultFormatArea[m_nFlashType].length;
      return true;
    case kGivenArea:
      return ParseHex(m_strBeginText, &m_nFormatBegin) &&
             ParseHex(m_strLengthText, &m_nFormatLength);
    case kNoArea:
      return true;
    default:
      return false;
  }
}

// The COM number is cut to 8 bits here, which is why Download checks it with FitsPortField before
// building this record.
BromPortRecord CDownloadJob::MakePortRecord() const {
  BromPortRecord port{};
  port.comNumber = static_cast<uint8_t>(m_nComNumber);
  port.baudCode = m_nBaudCode;
  port.readTimeoutMs = kNoTimeLimit;
  port.writeTimeoutMs = kNoTimeLimit;
  return port;
}

// The record keeps the addresses of bootResult and bootFlags, so both must outlive the library
// call that reads it.
BromBootRecord CDownloadJob::MakeBootRecord(BromBootResult& bootResult, const uint32_t& bootFlags) {
  BromBootRecord boot{};
  boot.chipCode = m_nChipCode;
  boot.clockCode = m_nClockCode;
  boot.bootTimeoutMs = kNoTimeLimit;
  boot.bootMode = 2;
  boot.onAfterBoot = OnAfterBoot;
  boot.afterBootContext = reinterpret_cast<uint8_t*>(&bootResult) + 4;
  boot.afterBootEnable = 1;
  boot.daHandle = g_hDaHandle;
  boot.onDaStart = OnDaStart;
  boot.daStartContext = this;
  boot.onDaProgress = OnDaProgress;
  boot.daProgressContext = this;
  boot.spareContext = this;
  boot.daOption = 8;
  boot.bootFlags = &bootFlags;
  return boot;
}

// The format fields follow the mode. With an area, format is on and begin and length are passed;
// with none, both are 0, the area is skipped and a 1500 ms delay is set. Two of the spare contexts
// are set only for NAND.
BromDownloadRecord CDownloadJob::MakeDownloadRecord() {
  const bool nand = m_nFlashType == kNandFlash;
  const bool area = m_nFormatMode != kNoArea;
  BromDownloadRecord download{};
  download.dlHandle = g_hDlHandle;
  download.onDownloadStart = OnDownloadStart;
  download.downloadStartContext = this;
  download.onDownloadProgress = OnDownloadProgress;
  download.downloadProgressContext = this;
  download.spareContext1 = nand ? this : nullptr;
  download.spareContext2 = nand ? this : nullptr;
  download.spareContext3 = this;
  download.formatEnable = area;
  download.formatAutoArea = m_nFormatMode == kDefaultArea;
  download.nandFlash = nand;
  download.formatBegin = area ? m_nFormatBegin : 0;
  download.formatLength = area ? m_nFormatLength : 0;
  download.onFormatStart = OnFormatStart;
  download.formatStartContext = this;
  download.onFormatProgress = OnFormatProgress;
  download.formatProgressContext = this;
  download.checkEco = m_bCheckEco != 0;
  download.skipFormatArea = !area;
  download.skipFormatDelayMs = area ? 0 : kSkipFormatDelayMs;
  return download;
}

// Codes from BROM_ERROR_BOOT upward also show the MSP error code that the boot left in the result.
void CDownloadJob::PostBromError(int32_t code, const BromBootResult& bootResult) {
  if (code >= BROM_ERROR_BOOT)
    PostStatusFormat("Error: %s(%d) \n\nMSP Error Code: 0x%02X", BromErrorText(code), code,
                     bootResult.mspErrorCode);
  else
    PostStatusFormat("Error: %s(%d)", BromErrorText(code), code);
}

// Selects the format area and checks the port, then runs the library's boot and download. On
// success it runs the engineering step that m_nOperation chooses, and it finally waits and reports
// the pass or the library's error.
int32_t CDownloadJob::Download() {
  StartSequence(0);
  // A refused format area returns with 8000 still held here.
  m_nLastDownloadResult = kDownloadRunning;
  if (!SelectFormatArea()) return 0;
  // The port record holds 8 bits: a larger number would boot the module on another port.
  if (!FitsPortField(m_nComNumber)) {
    PostStatus("COM Port Number Error .");
    return 0;
  }

  const uint32_t bootFlags = kBootFlags;
  const BromPortRecord port = MakePortRecord();
  BromBootResult bootResult{};
  // Declared outside the block so that the chip and clock codes it holds reach the engineering
  // step after the handles are released.
  BromBootRecord boot;
  {
    // A reload of the set-up must not destroy the handles while the library uses them.
    const auto handles = UseSetupHandles();
    boot = MakeBootRecord(bootResult, bootFlags);
    const BromDownloadRecord download = MakeDownloadRecord();
    BromDownloadResult downloadResult{};
    m_nLastDownloadResult = BromDownloadJob(&port, &boot, &bootResult, &download, &downloadResult,
                                            m_stopWord.Address());
  }

  // A stopped run goes no further, also after a good library result.
  if (IsStopRequested()) return 0;
  if (m_nLastDownloadResult == BROM_OK) {
    switch (m_nOperation) {
      case kFactoryReset:
        Sleep(kWaitBeforeEngStepMs);
        if (!ResetFactoryDefault(boot.chipCode, boot.clockCode)) return 0;
        break;
      case kClearUserData:
        Sleep(kWaitBeforeEngStepMs);
        if (!ClearFlash()) return 0;
        break;
      case kBackupAndRestore:
        PostStatus("Restore CalData...");
        break;
      default:
        break;
    }
  }
  // Checked again because the engineering step takes time, during which S&top may be pressed.
  if (IsStopRequested()) return 0;
  if (m_nLastDownloadResult == BROM_OK) {
    Sleep(kWaitBeforePassMs);
    PostStatus("Mission Accomplish. PASS.");
    return 1;
  }
  PostBromError(m_nLastDownloadResult, bootResult);
  // Only a DA chip mismatch gives -1; every other error gives 0.
  return m_nLastDownloadResult == BROM_ERROR_DA_CHIP_MISMATCH ? -1 : 0;
}
