// How a run shows on the form: the status line and the visible port's progress bar, the
// hidden status label, the result colours, the seconds labels, and the idle and running
// states of the controls.
#include <win32/gui_thread.h>

#include <climits>
#include <cstring>

#include "PantrelView.h"
#include "VendorGlobals.h"
#include "win32/characters.h"

namespace {

constexpr std::size_t kStatusTextCharacters = 255;
constexpr int kBackupAndRestore = 2;
constexpr int kNandFlash = 1;
constexpr LPCTSTR kPercentTag = "Percent:";
constexpr LPCTSTR kDaStartText = "DA Percent: 0%";
constexpr COLORREF kPassColour = RGB(0, 128, 0);
constexpr COLORREF kFailColour = RGB(255, 0, 0);

// Where a milestone text puts the visible port's bar: an absolute position, a stage of the
// part of the range above the download's end, or the range's end.
struct Milestone {
  enum Kind { kAt, kStage, kRangeEnd };
  LPCTSTR text;
  Kind kind;
  double value;  // the position for kAt, the share above the download's end for kStage
};

constexpr int kDownloadEnd = 200;
constexpr Milestone kMilestones[] = {
    {"Backup CalData Finish", Milestone::kAt, 100},
    {"Download & Format Finish", Milestone::kAt, 400},
    {"Please Click Restore and Restart Mobile", Milestone::kAt, 350},
    {"Restore CalData Finish", Milestone::kAt, 500},
    {"Init the Flash", Milestone::kStage, 0.2},
    {"Clear the Flash", Milestone::kStage, 0.4},
    {"Disconnect with Target", Milestone::kStage, 0.6},
    {"Reset to Factory Default Finish", Milestone::kStage, 0.8},
    {"Clearing the Flash Accomplish", Milestone::kStage, 0.8},
    {"Mission Accomplish. PASS.", Milestone::kRangeEnd, 0},
};

int MilestonePosition(const Milestone& milestone, int range) {
  switch (milestone.kind) {
    case Milestone::kAt:
      return static_cast<int>(milestone.value);
    case Milestone::kStage:
      return static_cast<int>(static_cast<double>(range - kDownloadEnd) * milestone.value +
                              kDownloadEnd);
    case Milestone::kRangeEnd:
      break;
  }
  return range;
}

// The number after the tag: blanks skipped, then decimal digits; none reads as 0.
int ReadPercent(const char* text) {
  while (*text == ' ') ++text;
  int value = 0;
  for (; *text >= '0' && *text <= '9'; ++text)
    value = value < INT_MAX / 10 ? value * 10 + (*text - '0') : INT_MAX;
  return value;
}

}  // namespace

LRESULT CPantrelView::OnPortStatus(WPARAM textParam, LPARAM slotParam) {
  // Only the slots of the form have entries to keep.
  if (slotParam < kFirstSlot || slotParam > kLastSlot) return 0;
  const int slot = static_cast<int>(slotParam);
  // Taken up to 255 characters, cut between two of them.
  char text[win32::CharacterBufferSize(kStatusTextCharacters)] = {};
  if (const auto* sent = reinterpret_cast<LPCTSTR>(textParam))
    std::memcpy(text, sent, win32::CharacterPrefixSize(sent, kStatusTextCharacters));

  const bool visiblePort = slot == kFirstSlot;
  CProgressCtrl& bar = m_progress[SlotIndex(kFirstSlot)];
  if (visiblePort) {
    if (std::strstr(text, kDaStartText) && m_nOperation != kBackupAndRestore) bar.SetPos(0);
    // After "S&top" the status line keeps saying so.
    if (!g_stopWord.IsStopRequested()) m_edStatus.SetWindowText(text);
  }

  if (const char* tag = std::strstr(text, kPercentTag)) {
    const int value = ReadPercent(tag + std::strlen(kPercentTag));
    m_nPercent[slot] = value;
    if (value == 0) m_nPrevPercent[slot] = 0;
    const int steps = value - m_nPrevPercent[slot];
    m_nPrevPercent[slot] = value;
    if (steps > 0 && visiblePort) StepProgress(bar, steps);
  }
  if (!visiblePort) return 0;

  for (const Milestone& milestone : kMilestones) {
    if (!std::strstr(text, milestone.text)) continue;
    bar.SetPos(MilestonePosition(milestone, m_nProgressRange));
    break;
  }
  return 0;
}

void CPantrelView::StepProgress(CProgressCtrl& bar, int steps) {
  // Unit steps wrap around the range, so whole rounds beyond the first change nothing: a
  // wild percent value costs no more than one round.
  int lower = 0;
  int upper = 0;
  bar.GetRange(lower, upper);
  const int span = upper - lower;
  if (span > 0 && steps > span) steps = (steps - 1) % span + 1;
  for (int i = 0; i < steps; ++i) bar.StepIt();
}

LRESULT CPantrelView::OnStatusText(WPARAM textParam, LPARAM) {
  m_strStatusText.Format(
      "%s", reinterpret_cast<LPCTSTR>(textParam) ? reinterpret_cast<LPCTSTR>(textParam) : "");
  m_stStatusText.SetWindowText(m_strStatusText);
  return 0;
}

HBRUSH CPantrelView::OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
  const HBRUSH brush = CFormView::OnCtlColor(dc, control, ctlColor);
  if (control == nullptr) return brush;
  const int id = control->GetDlgCtrlID();
  for (const SlotControls& row : kSlots) {
    if (id == row.resultLabel) {
      CString text;
      control->GetWindowText(text);
      if (text.Find("PASS") >= 0) dc->SetTextColor(kPassColour);
      if (text.Find("FAIL") >= 0) dc->SetTextColor(kFailColour);
    } else if (id == row.progressBar) {
      dc->SetBkColor(kPassColour);
    }
  }
  return brush;
}

void CPantrelView::OnTimer(UINT_PTR id) {
  CFormView::OnTimer(id);
  if (id < kFirstSlot || id > kLastSlot) return;
  const int slot = static_cast<int>(id);
  if (m_bTimerOn[slot] == 0) return;
  const int seconds = m_nSeconds[slot]++;
  CString text;
  text.Format("%d S", seconds);
  m_stSeconds[SlotIndex(slot)].SetWindowText(text);
}

void CPantrelView::EnableControls(bool enable) {
  // The visible port's worker calls this at the end of its run; the flash type is read, and
  // the form switched, on the GUI thread between two of its handlers.
  win32::OnGuiThread([this, enable] {
    const BOOL enabled = enable ? TRUE : FALSE;
    m_btnStop.EnableWindow(!enabled);
    CWnd* const runControls[] = {&m_btnStart[SlotIndex(kFirstSlot)],
                                 &m_btnDaSet,
                                 &m_btnSetScat,
                                 &m_edScatFile,
                                 &m_lbRomList,
                                 &m_cbPort,
                                 &m_cbModel,
                                 &m_chkDebugLog,
                                 &m_cbBaudrate,
                                 &m_cbOperation};
    for (CWnd* control : runControls) control->EnableWindow(enabled);
    const bool nand = m_nFlashType == kNandFlash;
    CWnd* const bootLoaderControls[] = {&m_btnSetBl, &m_edBootLoader, &m_stBootLoader};
    for (CWnd* control : bootLoaderControls) control->ShowWindow(nand ? SW_SHOW : SW_HIDE);
    if (nand) {
      m_btnSetBl.EnableWindow(enabled);
      m_edBootLoader.EnableWindow(enabled);
    }
  });
}
