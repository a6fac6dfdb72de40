// The option handlers: each option reaches RunConfig.ini at once, the format radios switch
// the two edits, and the debug-log box switches both libraries.
#include <gmock/gmock.h>

#include "RunFixture.h"

using ::testing::ElementsAre;

namespace {

// Every test here starts from a running window, with the demo folder already filled by RunFixture.
class OptionsTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    Start();
  }

  // Removes the first "FormatType=" line together with its line end, so that two snapshots can be
  // compared on every other key. For example, "A=1\nFormatType=0\nB=2\n" becomes "A=1\nB=2\n".
  static std::string WithoutFormatType(std::string text) {
    const std::size_t at = text.find("FormatType=");
    if (at != std::string::npos) text.erase(at, text.find('\n', at) - at + 1);
    return text;
  }

  // Keeps, in call order, only the calls whose name contains "DebugLog", so the ElementsAre checks
  // see just the switches.
  static std::vector<std::string> LogSwitches(const std::vector<vendor_sim::CallRecord>& calls) {
    std::vector<std::string> switches;
    for (const vendor_sim::CallRecord& call : calls)
      if (call.call.find("DebugLog") != std::string::npos) switches.push_back(call.call);
    return switches;
  }
};

TEST_F(OptionsTest, TheFormatRadiosSwitchTheEditsAndWriteOnlyFormatType) {
  // Mode 1 comes first and mode 0 second, so each handler switches away from the state the other
  // one left. The snapshot is retaken in each round.
  for (const int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    const std::string before = RunConfigText();
    // The member is pushed into the radios with UpdateData(FALSE), as a click would leave them,
    // before the handler reads them back.
    View()->m_nFormatMode = mode;
    View()->UpdateData(FALSE);
    if (mode == 1)
      View()->OnFormatManual();
    else
      View()->OnFormatAuto();
    EXPECT_EQ(ItemEnabled(IDC_FORMAT_BEGIN), mode == 1);
    EXPECT_EQ(ItemEnabled(IDC_FORMAT_LENGTH), mode == 1);
    EXPECT_EQ(RunSetting("FormatType"), std::to_string(mode));
    EXPECT_EQ(View()->m_config.FormatType, mode);
    // Nothing but that one key changed.
    EXPECT_EQ(WithoutFormatType(RunConfigText()), WithoutFormatType(before));
  }
}

TEST_F(OptionsTest, TheDebugLogBoxSwitchesBothLibrariesAndStoresBromLog) {
  WriteRunSetting("ENGLog", "1");
  // The simulators are reset so that their call records hold only the switches this test causes.
  vendor_sim::BromResetSim();
  vendor_sim::EngResetSim();
  View()->m_bDebugLog = 1;
  View()->UpdateData(FALSE);
  View()->OnDebugLog();
  EXPECT_EQ(RunSetting("BROMLog"), "1");
  View()->m_bDebugLog = 0;
  View()->UpdateData(FALSE);
  View()->OnDebugLog();
  EXPECT_EQ(RunSetting("BROMLog"), "0");
  EXPECT_THAT(LogSwitches(vendor_sim::BromCalls()),
              ElementsAre("BromDebugLogOn", "BromDebugLogOff"));
  EXPECT_THAT(LogSwitches(vendor_sim::EngCalls()), ElementsAre("EngDebugLogOn", "EngDebugLogOff"));
}

TEST_F(OptionsTest, PollingAllSetsEveryPollingBoxAndStoresNothing) {
  // One snapshot taken before both rounds proves that neither checking nor unchecking writes
  // anything.
  const std::string before = RunConfigText();
  for (const int on : {1, 0}) {
    View()->m_bPollingAll = on;
    View()->UpdateData(FALSE);
    View()->OnPollingAll();
    for (int i = 0; i < CPantrelView::kPollingCount; ++i) {
      auto* box = static_cast<CButton*>(Item(CPantrelView::PollingId(i)));
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->GetCheck(), on) << CPantrelView::PollingId(i);
    }
  }
  EXPECT_EQ(RunConfigText(), before);
}

TEST_F(OptionsTest, TheDatabaseDialogStoresAChosenPathOnly) {
  // With no choice the dialog counts as cancelled, and the Database key must stay absent.
  dialogChoice = std::nullopt;
  View()->OnBrowseDatabase();
  EXPECT_EQ(RunSetting("Database"), "<missing>");
  dialogChoice = (workDir / "db.mdb").string();
  View()->OnBrowseDatabase();
  EXPECT_EQ(RunSetting("Database"), dialogChoice);
  EXPECT_EQ(ItemText(IDC_DATABASE), dialogChoice);
}

TEST_F(OptionsTest, SaveBeforeStartTakesTheFormatTextsIntoMemoryOnly) {
  View()->m_strFormatBegin = "0x00100000";
  View()->m_strFormatLength = "0x00010000";
  View()->UpdateData(FALSE);
  // SaveBeforeStart copies the two edits into m_config only. The file keeps neither key.
  View()->SaveBeforeStart();
  EXPECT_STREQ(View()->m_config.FormatBeginAddress, "0x00100000");
  EXPECT_STREQ(View()->m_config.FormatLength, "0x00010000");
  EXPECT_EQ(RunSetting("FormatBeginAddress"), "<missing>");
  EXPECT_EQ(RunSetting("FormatLength"), "<missing>");
}

}  // namespace
