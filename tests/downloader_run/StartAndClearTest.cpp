// "All Start", "&Start" with a typed scatter path, the hidden ports' start handlers and the
// Clear handlers.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "RunFixture.h"

namespace {

class StartAndClearTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    Start();
    ChooseOperation(kDownloadOnly);
    ChooseFormatMode(0);
    View()->m_cbPort.SetWindowText("COM3");
  }

  static int Downloads(int com) { return Count(BromCallsOn(com), "BromDownloadJob"); }
};

TEST_F(StartAndClearTest, AllStartStartsEveryEnabledPortOnce) {
  View()->OnAllStart();
  EXPECT_FALSE(ItemEnabled(IDC_START));
  for (const int id : {IDC_BAUDRATE, IDC_OPERATION, IDC_FORMAT_BEGIN, IDC_DA_SET, IDC_MOBILE_TYPE})
    EXPECT_FALSE(ItemEnabled(id)) << id;
  WaitForWorkers();
  for (int slot = kVisibleSlot; slot <= CPantrelView::kLastSlot; ++slot) {
    SCOPED_TRACE(slot);
    const bool neverStarts = slot == 12 || slot == 13;
    EXPECT_EQ(Downloads(slot), neverStarts ? 0 : 1);
    EXPECT_EQ(Result(slot), neverStarts ? "" : "PASS");
  }
  EXPECT_TRUE(ItemEnabled(IDC_START));
}

// The form shows a scatter path typed into it; the module must get that file, and the next
// start must keep it.
TEST_F(StartAndClearTest, StartDownloadsTheScatterFileTypedIntoTheForm) {
  const std::string typed = (workDir / "Firmware" / "typed.txt").string();
  std::ofstream(typed) << "SCATTER 1\nFIRMWARE 0x00000000 FIRMWARE.bin\n";
  View()->m_edScatFile.SetWindowText(typed.c_str());
  StartVisible("COM5");
  WaitForWorkers();
  EXPECT_EQ(Result(kVisibleSlot), "PASS");
  const std::string summary = Module(5).FirmwarePath("Download.ini");
  char written[512];
  GetPrivateProfileStringA("Download", "Scatter", "", written, sizeof written, summary.c_str());
  EXPECT_EQ(std::string(written), typed);
  GetPrivateProfileStringA("Download", "Roms", "", written, sizeof written, summary.c_str());
  EXPECT_EQ(std::string(written), "FIRMWARE");
  EXPECT_EQ(RunSetting("DownLoadFileName2"), typed);
}

// A port that runs for a while in real time: a slower clock, so that the simulated module's
// paced waits do not turn into a great many tiny sleeps.
class RunningPortTest : public StartAndClearTest {
 protected:
  void SetUp() override {
    clockSpeedup = 20;
    StartAndClearTest::SetUp();
  }
};

TEST_F(RunningPortTest, AllStartLeavesARunningPortAlone) {
  SlowDownload(5, 2000);
  View()->OnComPort5();
  ASSERT_TRUE(PumpUntil([this] { return Downloading(5); }));
  View()->OnAllStart();
  EXPECT_FALSE(StartEnabled(5));
  WaitForWorkers();
  EXPECT_EQ(Downloads(5), 1);
  EXPECT_EQ(Downloads(4), 1);
  EXPECT_EQ(Downloads(6), 1);
  EXPECT_EQ(Result(5), "PASS");
}

// "&Start" reloads the download set-up; a hidden port that downloads meanwhile keeps the
// handles it started with.
TEST_F(RunningPortTest, StartWhileAHiddenPortDownloadsLeavesItsHandlesAlone) {
  SlowDownload(5, 2000);
  View()->OnComPort5();
  ASSERT_TRUE(PumpUntil([this] { return Downloading(5); }));
  View()->OnStart();
  WaitForWorkers();
  EXPECT_EQ(Result(5), "PASS");
  EXPECT_EQ(Result(kVisibleSlot), "PASS");
  EXPECT_EQ(Downloads(3), 1);
}

// One module, one owner: the visible port named after a module that a hidden port is
// downloading into finds the port busy.
TEST_F(RunningPortTest, TheVisiblePortOnAModuleThatAHiddenPortHoldsFails) {
  SlowDownload(5, 2000);
  View()->OnComPort5();
  ASSERT_TRUE(PumpUntil([this] { return Downloading(5); }));
  StartVisible("COM5");
  WaitForWorkers();
  EXPECT_EQ(Result(kVisibleSlot), "FAIL");
  EXPECT_NE(ItemText(IDC_STATUS_EDIT).find("(1014)"), std::string::npos)
      << ItemText(IDC_STATUS_EDIT);
  EXPECT_EQ(Result(5), "PASS");
}

TEST_F(StartAndClearTest, EveryStartHandlerWritesPollAllAlsoWhenItsPortCannotStart) {
  for (int slot = kVisibleSlot + 1; slot <= CPantrelView::kLastSlot; ++slot) {
    SCOPED_TRACE(slot);
    const int pollAll = slot % 2;
    View()->m_btnStart[Index(slot)].EnableWindow(FALSE);  // as while the port runs
    View()->m_bPollingAll = pollAll;
    View()->UpdateData(FALSE);
    (View()->*CPantrelView::SlotRow(slot).startHandler)();
    EXPECT_EQ(RunSetting("PollAll"), std::to_string(pollAll));
  }
  EXPECT_FALSE(View()->AnyPortWorkerRunning());
}

TEST_F(StartAndClearTest, ClearAsksAndResetsOnlyOnYes) {
  struct Case {
    int answer;
    bool readOnly;  // RunConfig.ini refuses the write
    const char* storedAfter;
    int stateAfter;
    std::vector<std::string> boxesAfterTheQuestion;
    bool dataKeptAfter;  // the calibration data in CalData\Port12
  };
  for (const Case& c : {Case{IDNO, false, "2", 2, {}, true}, Case{IDYES, false, "0", 0, {}, true},
                        // The operator is told, and the port no longer resumes for the module
                        // whose data it kept.
                        Case{IDYES, true, "2", 0, {"Save PortState Fail !"}, false}}) {
    SCOPED_TRACE(testing::Message() << c.answer << (c.readOnly ? " read-only" : ""));
    const std::filesystem::path kept = workDir / "CalData" / "Port12";
    std::filesystem::create_directories(kept / "sub");
    std::ofstream(kept / "RF_CAL") << "previous module";
    std::ofstream(kept / "IMEI") << "previous module";
    MakeRunConfigReadOnly(false);
    WriteRunSetting("PortState12", "2");
    MakeRunConfigReadOnly(c.readOnly);
    View()->m_nPortState[12] = 2;
    boxes.clear();
    answerBox = [&](const win32::MessageBoxRequest& box) {
      EXPECT_FALSE(ClearEnabled(12)) << "disabled while the question is open";
      return box.type == MB_YESNO ? c.answer : IDOK;
    };
    View()->OnClearPort12();
    ASSERT_EQ(boxes.size(), 1 + c.boxesAfterTheQuestion.size());
    EXPECT_EQ(boxes[0].text, "COM12重新升级，前一次保留的校准数据会被清除，确认操作?");
    EXPECT_EQ(boxes[0].caption, "确认操作");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO));
    for (std::size_t i = 0; i < c.boxesAfterTheQuestion.size(); ++i)
      EXPECT_EQ(boxes[i + 1].text, c.boxesAfterTheQuestion[i]);
    EXPECT_EQ(RunSetting("PortState12"), c.storedAfter);
    EXPECT_EQ(View()->m_nPortState[12], c.stateAfter);
    EXPECT_EQ(std::filesystem::exists(kept / "RF_CAL"), c.dataKeptAfter);
    EXPECT_EQ(std::filesystem::exists(kept / "IMEI"), c.dataKeptAfter);
    EXPECT_TRUE(std::filesystem::is_directory(kept / "sub"));
    EXPECT_TRUE(ClearEnabled(12));
    EXPECT_FALSE(ClearEnabled(11));
  }
}

// After a Clear that RunConfig.ini refused, no backup-and-restore run of the port may write the
// previous module's calibration data into the new one. In the same run of the program it backs
// the new module's data up, and fails loudly where the file refuses that stage; after a restart
// the state comes back from the file as 2, and the restore finds nothing of the old module.
TEST_F(StartAndClearTest, ARefusedClearNeverRestoresThePreviousModulesData) {
  constexpr const char* kCalItems[] = {"RF_CAL", "IMEI", "BARCODE"};  // those of BR.ini
  struct Case {
    int port;
    bool restarted;  // the view's state read from the file again
    const char* lastText;
    const char* folderHoldsAfter;  // the port folder's RF_CAL after the run; nullptr: none
  };
  for (const Case& c : {Case{5, false, "Save PortState Fail !", "RF-CALIBRATION-05"},
                        Case{6, true, "EngErr:Calibration item missing(14)", nullptr}}) {
    SCOPED_TRACE(c.restarted ? "restarted" : "same run");
    const std::filesystem::path kept = workDir / "CalData" / ("Port" + std::to_string(c.port));
    std::filesystem::create_directories(kept);
    for (const char* item : kCalItems) std::ofstream(kept / item) << "previous module";
    MakeRunConfigReadOnly(false);
    WriteRunSetting(("PortState" + std::to_string(c.port)).c_str(), "2");
    MakeRunConfigReadOnly(true);
    View()->m_nPortState[c.port] = 2;
    answerBox = [](const win32::MessageBoxRequest& box) {
      return box.type == MB_YESNO ? IDYES : IDOK;
    };
    (View()->*CPantrelView::SlotRow(c.port).clearHandler)();
    if (c.restarted) View()->m_nPortState[c.port] = 2;

    ChooseOperation(kBackupAndRestore);
    {
      StatusSpy spy(View());
      (View()->*CPantrelView::SlotRow(c.port).startHandler)();
      WaitForWorkers();
      const std::vector<std::string> texts = spy.Texts(c.port);
      ASSERT_FALSE(texts.empty());
      EXPECT_EQ(texts.back(), c.lastText);
    }
    const std::vector<std::string> calls = EngCallsOn(c.port);
    const auto calledAs = [&](const std::string& prefix) {
      return std::any_of(calls.begin(), calls.end(),
                         [&](const std::string& call) { return call.starts_with(prefix); });
    };
    EXPECT_EQ(calledAs("EngBackupCalData"), !c.restarted);
    EXPECT_EQ(calledAs("EngRestoreCalData"), c.restarted);
    EXPECT_EQ(Count(BromCallsOn(c.port), "BromDownloadJob"), 0);
    EXPECT_EQ(Result(c.port), "FAIL");
    for (const char* item : kCalItems)
      EXPECT_EQ(std::filesystem::exists(kept / item), c.folderHoldsAfter != nullptr) << item;
    if (c.folderHoldsAfter) {
      std::ifstream backedUp(kept / "RF_CAL");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(backedUp), {}), c.folderHoldsAfter);
    }
    char own[32];
    std::snprintf(own, sizeof own, "RF-CALIBRATION-%02d", c.port);
    EXPECT_EQ(Module(c.port).CalItem("RF_CAL"), own);
  }
  MakeRunConfigReadOnly(false);
}

}  // namespace
