// The status display: status line and progress, result colours, seconds, control states.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SetupFixture.h"
#include "VendorGlobals.h"

namespace {

using Texts = std::vector<std::string>;

// Every test starts the application, so the default operation with range 240 is in force. Status
// without a slot targets slot 3, whose values sit at index 3.
class StatusDisplay : public SetupFixture {
 protected:
  void SetUp() override {
    SetupFixture::SetUp();
    ASSERT_TRUE(StartApplication());
  }

  // Selects the row and calls the change handler as the list would, so the operation code and the
  // bar range follow the choice.
  void SetOperationIndex(int index) {
    View()->m_cbOperation.SetCurSel(index);
    View()->OnSelchangeOperation();
  }

  // The percent texts of one stage, 0 to 100 in steps of 10.
  void Percents(const std::string& stage) {
    // Sends eleven texts, 0% to 100%. From a fresh stage the bar advances by 100.
    for (int percent = 0; percent <= 100; percent += 10)
      Status(stage + " Percent: " + std::to_string(percent) + "%");
  }
};

// Each milestone sets a fixed position in the 240 range: 208, 216, 224, 232 and 240, with the
// backup milestone at 100. Text that matches none leaves the bar in place, and every text reaches
// the status line.
TEST_F(StatusDisplay, MilestonesOfTheClearingRun) {
  ASSERT_EQ(View()->m_nProgressRange, 240);
  const std::vector<std::pair<std::string, int>> steps = {
      {"DA Percent: 0%", 0},
      {"Init the Flash", 208},
      {"Clear the Flash", 216},
      {"Disconnect with Target", 224},
      {"Clearing the Flash Accomplish", 232},
      {"Reset to Factory Default Finish", 232},
      {"Backup CalData Finish", 100},
      {"Please Click Restore and Restart Mobile", 240},  // 350 fills the bar
      {"Mission Accomplish. PASS.", 240},
      {"Restore CalData Finish", 240},
      {"no milestone here", 240},
  };
  for (const auto& [text, position] : steps) {
    Status(text);
    EXPECT_EQ(BarPosition(), position) << text;
    EXPECT_EQ(ItemText(IDC_STATUS_EDIT), text);
  }
}

// The DA stage and then the Download stage each add 100 (0 → 100 → 200). The flash milestones sit
// above 200.
TEST_F(StatusDisplay, PercentTextsFillTheBarToTheDownloadsEnd) {
  Percents("DA");
  EXPECT_EQ(BarPosition(), 100);
  Percents("Download");
  EXPECT_EQ(BarPosition(), 200);
  Status("Init the Flash");
  EXPECT_EQ(BarPosition(), 208);
  Status("Mission Accomplish. PASS.");
  EXPECT_EQ(BarPosition(), 240);
}

// With range 200, every flash milestone lands at the end. The "DA Percent: 0%" before each one
// brings the bar back so each milestone is checked from a low position.
TEST_F(StatusDisplay, UpgradeOnlyPutsEveryStageAtTheEnd) {
  SetOperationIndex(1);
  ASSERT_EQ(View()->m_nProgressRange, 200);
  for (const char* text : {"Init the Flash", "Clear the Flash", "Disconnect with Target",
                           "Reset to Factory Default Finish", "Clearing the Flash Accomplish"}) {
    Status("DA Percent: 0%");
    Status(text);
    EXPECT_EQ(BarPosition(), 200) << text;
  }
  Status("Download & Format Finish");
  EXPECT_EQ(BarPosition(), 200);
}

// The bar moves by the rise over the previous percent and never down. At 10 and 40 it follows; 25
// only lowers the previous value; 30 then adds 30−25=5 to reach 45; a repeated 30 adds nothing.
TEST_F(StatusDisplay, PercentsStepOnlyUpwards) {
  const std::vector<std::pair<int, int>> steps = {{10, 10}, {40, 40}, {25, 40}, {30, 45}, {30, 45}};
  for (const auto& [percent, position] : steps) {
    Status("Download Percent: " + std::to_string(percent) + "%");
    EXPECT_EQ(BarPosition(), position) << percent;
    EXPECT_EQ(View()->m_nPercent[3], percent);
    EXPECT_EQ(View()->m_nPrevPercent[3], percent);
  }
  Status("Format Percent:   7x");  // blanks skipped, digits up to the first other character
  EXPECT_EQ(View()->m_nPercent[3], 7);
  Status("Format Percent: none");
  // Text without digits parses as 0, and both stored values drop to 0.
  EXPECT_EQ(View()->m_nPercent[3], 0);
  EXPECT_EQ(View()->m_nPrevPercent[3], 0);
}

TEST_F(StatusDisplay, StepsPastTheRangeWrapLikeThePlatformsBar) {
  Status("Download Percent: 250%");
  EXPECT_EQ(BarPosition(), 10);  // 240, then wrapped by 10
  // Brings the previous percent back to 0, so the next text steps by its full value.
  Status("Download Percent: 0%");
  // A wild value ends where as many unit steps would, without taking them one by one.
  Status("Download Percent: 2147483647%");
  EXPECT_EQ(BarPosition(), 137);  // 10 + 2147483647 % 240
}

// Slot 5 is hidden. Its percents are stored, but its milestones, the bar and the status line
// ignore it, and slot 3's previous percent stays 50.
TEST_F(StatusDisplay, HiddenSlotsKeepOnlyTheirPercents) {
  Status("Download Percent: 50%");
  const int position = BarPosition();
  const std::string line = ItemText(IDC_STATUS_EDIT);
  Status("Download Percent: 80%", 5);
  Status("Mission Accomplish. PASS.", 5);
  EXPECT_EQ(View()->m_nPercent[5], 80);
  EXPECT_EQ(View()->m_nPrevPercent[5], 80);
  EXPECT_EQ(View()->m_nPrevPercent[3], 50);
  EXPECT_EQ(BarPosition(), position);
  EXPECT_EQ(ItemText(IDC_STATUS_EDIT), line);
}

// The status line takes 255 characters, whatever letters; a longer text is cut between two
// of them, never inside one.
TEST_F(StatusDisplay, TakesTheFirst255CharactersOfALongText) {
  // "ж" takes two bytes in UTF-8. The 54-character ASCII prefix leaves room for 201 letters, which
  // is 402 bytes.
  const std::string prefix = "Path is longer than the 255 bytes the library takes: /";
  std::string russian;
  for (int i = 0; i < 300; ++i) russian += "ж";
  Status(prefix + russian);
  EXPECT_EQ(ItemText(IDC_STATUS_EDIT), prefix + russian.substr(0, 2 * (255 - prefix.size())));
}

TEST_F(StatusDisplay, SlotsOutsideTheFormAreIgnored) {
  Status("Download Percent: 50%");
  // None of these values is a shown or hidden slot of the form, so the 50% bar and its line stay.
  for (int slot : {-1, 0, 2, 21, 29, 30, 1000}) Status("Download Percent: 90%", slot);
  EXPECT_EQ(BarPosition(), 50);
  EXPECT_EQ(ItemText(IDC_STATUS_EDIT), "Download Percent: 50%");
}

// During a stop request the line keeps "Stop Download !", but the bar still follows percents, and
// "DA Percent: 0%" resets it to 0. Once the stop word is cleared, texts reach the line again.
TEST_F(StatusDisplay, StopLeavesTheStatusLineAloneButNotTheBar) {
  Status("Download Percent: 50%");
  View()->m_edStatus.SetWindowText("Stop Download !");
  g_stopWord.Set(CStopWord::kStopRequest);
  Status("Download Percent: 70%");
  EXPECT_EQ(BarPosition(), 70);
  Status("DA Percent: 0%");
  EXPECT_EQ(BarPosition(), 0);
  EXPECT_EQ(ItemText(IDC_STATUS_EDIT), "Stop Download !");
  g_stopWord.Set(0);
  Status("DA Percent: 10%");
  EXPECT_EQ(ItemText(IDC_STATUS_EDIT), "DA Percent: 10%");
}

TEST_F(StatusDisplay, BackupAndRestoreKeepsTheBarAtTheAgentsStart) {
  Status("Download Percent: 50%");
  // Operation 2 keeps the bar where it is when the DA stage restarts.
  View()->m_nOperation = 2;
  Status("DA Percent: 0%");
  EXPECT_EQ(BarPosition(), 50);
}

TEST_F(StatusDisplay, LongTextIsShownCutTo255Characters) {
  Status(std::string(300, 'a') + "Mission Accomplish. PASS.");
  EXPECT_EQ(ItemText(IDC_STATUS_EDIT), std::string(255, 'a'));
  // The text is cut before milestones are looked for, so the bar stays at 0.
  EXPECT_EQ(BarPosition(), 0);  // the milestone lay beyond the cut
}

TEST_F(StatusDisplay, HiddenLabelShowsItsText) {
  const char* text = "Detected";
  // The text travels in wParam. The handler copies it into the hidden label and m_strStatusText.
  View()->SendMessage(WM_STATUS_TEXT, reinterpret_cast<WPARAM>(text), 0);
  EXPECT_EQ(ItemText(IDC_STATUS_TEXT), "Detected");
  EXPECT_EQ(View()->m_strStatusText, "Detected");
}

struct ColourCase {
  const char* text;
  std::optional<COLORREF> colour;  // none: the default
};

// The default text colour is taken from the status edit. Exactly "PASS" turns green and any text
// containing "FAIL" turns red, even with PASS in it. Empty and lower-case texts keep the default.
TEST_F(StatusDisplay, ResultLabelsArePassGreenAndFailRed) {
  CDC reference;
  View()->OnCtlColor(&reference, Item(IDC_STATUS_EDIT), CTLCOLOR_STATIC);
  const COLORREF defaultColour = reference.GetTextColor();
  const std::vector<ColourCase> cases = {{"PASS", RGB(0, 128, 0)},
                                         {"FAIL", RGB(255, 0, 0)},
                                         {"PASS or FAIL", RGB(255, 0, 0)},
                                         {"", std::nullopt},
                                         {"pass", std::nullopt}};
  for (int id : {IDC_RESULT, 1023, 1096, 1104}) {
    for (const ColourCase& c : cases) {
      Item(id)->SetWindowText(c.text);
      CDC dc;
      View()->OnCtlColor(&dc, Item(id), CTLCOLOR_STATIC);
      EXPECT_EQ(dc.GetTextColor(), c.colour.value_or(defaultColour)) << id << " " << c.text;
    }
  }
  // Other labels keep their colours whatever they say.
  Item(IDC_SECONDS)->SetWindowText("PASS");
  CDC seconds;
  View()->OnCtlColor(&seconds, Item(IDC_SECONDS), CTLCOLOR_STATIC);
  EXPECT_EQ(seconds.GetTextColor(), defaultColour);
}

TEST_F(StatusDisplay, ProgressBarsHaveAGreenBackground) {
  // Each of the four bar ids gets the same green background.
  for (int id : {IDC_PROGRESS, 1010, 1068, 1095}) {
    CDC dc;
    View()->OnCtlColor(&dc, Item(id), CTLCOLOR_STATIC);
    EXPECT_EQ(dc.GetBkColor(), RGB(0, 128, 0)) << id;
  }
}

// Each tick shows the count and then increments it: from 0 the ticks show "0 S" and then "1 S",
// leaving 2. With the timer off, nothing changes. Slot 20's label is 1115.
TEST_F(StatusDisplay, TimerCountsTheSecondsOfARunningSlot) {
  CPantrelView* view = View();
  view->m_nSeconds[3] = 0;
  view->m_bTimerOn[3] = 1;
  view->OnTimer(3);
  EXPECT_EQ(ItemText(IDC_SECONDS), "0 S");
  view->OnTimer(3);
  EXPECT_EQ(ItemText(IDC_SECONDS), "1 S");
  EXPECT_EQ(view->m_nSeconds[3], 2);

  view->m_bTimerOn[3] = 0;
  view->OnTimer(3);
  EXPECT_EQ(ItemText(IDC_SECONDS), "1 S");
  view->m_nSeconds[20] = 5;
  view->m_bTimerOn[20] = 1;
  view->OnTimer(20);
  EXPECT_EQ(ItemText(1115), "5 S");
  // None of these ids is a slot, so slot 20's count stays at 6.
  for (UINT_PTR id : {0, 2, 21, 29, 1000}) view->OnTimer(id);  // no slot: nothing
  EXPECT_EQ(view->m_nSeconds[20], 6);
}

TEST_F(StatusDisplay, EnableControlsSwitchesTheRunControls) {
  const int runControls[] = {IDC_START,    IDC_DA_SET,   IDC_SET_SCAT,   IDC_SCAT_FILE,
                             IDC_ROM_LIST, IDC_PORT,     IDC_MODEL_NAME, IDC_DEBUG_LOG,
                             IDC_BAUDRATE, IDC_OPERATION};
  // Disabling switches off every run control and switches Stop on. With NOR the boot-loader button
  // stays hidden.
  View()->EnableControls(false);
  for (int id : runControls) EXPECT_FALSE(ItemEnabled(id)) << id;
  EXPECT_TRUE(ItemEnabled(IDC_STOP));
  EXPECT_FALSE(ItemShown(IDC_SET_BL));

  // The visible port's worker switches the form back from its own thread.
  View()->m_nFlashType = 1;
  std::atomic<bool> done = false;
  std::thread worker([&] {
    View()->EnableControls(true);
    done = true;
  });
  // The test thread keeps processing events until the worker reports done, then joins it.
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  for (int id : runControls) EXPECT_TRUE(ItemEnabled(id)) << id;
  EXPECT_FALSE(ItemEnabled(IDC_STOP));
  for (int id : {IDC_SET_BL, IDC_BOOT_LOADER_FILE, IDC_BOOT_LOADER_LABEL})
    EXPECT_TRUE(ItemShown(id));
  EXPECT_TRUE(ItemEnabled(IDC_SET_BL));

  // Disabling leaves the NAND boot-loader controls shown but disabled. Re-enabling with NOR then
  // hides them without enabling them.
  View()->EnableControls(false);
  EXPECT_FALSE(ItemEnabled(IDC_SET_BL));
  EXPECT_FALSE(ItemEnabled(IDC_BOOT_LOADER_FILE));
  View()->m_nFlashType = 0;
  View()->EnableControls(true);
  for (int id : {IDC_SET_BL, IDC_BOOT_LOADER_FILE, IDC_BOOT_LOADER_LABEL})
    EXPECT_FALSE(ItemShown(id));
  // Hidden, they keep the state they had.
  EXPECT_FALSE(ItemEnabled(IDC_SET_BL));
}

}  // namespace
