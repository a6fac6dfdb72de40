// A hidden port's run on COM<N>: the single steps, and the backup, download and restore
// stages that resume at the first stage not yet done, also after a restart of the program.
#include <gmock/gmock.h>
#include <win32/clock.h>

#include <fstream>

#include "RunFixture.h"

using ::testing::ElementsAre;

namespace {

constexpr int kPort = 5;

class HiddenPortTest : public RunFixture {
 protected:
  void StartWith(int operation, int formatMode = 0) {
    Start();
    ChooseOperation(operation);
    ChooseFormatMode(formatMode);
  }

  void RunPort() {
    View()->OnComPort5();
    EXPECT_FALSE(StartEnabled(kPort));
    EXPECT_FALSE(ClearEnabled(kPort));
    WaitForWorkers();
    EXPECT_EQ(View()->m_bTimerOn[kPort], 0);
    EXPECT_EQ(View()->m_nSeconds[kPort], 0);
  }

  // What an earlier run's backup left in the port's calibration folder.
  void BackedUpBefore() const {
    const std::filesystem::path folder = workDir / "CalData" / "Port5";
    std::filesystem::create_directories(folder);
    for (const char* item : {"RF_CAL", "IMEI", "BARCODE"})
      std::ofstream(folder / item) << "saved " << item;
  }

  int State() const { return View()->m_nPortState[kPort]; }
  std::string StoredState() const { return RunSetting("PortState5"); }

  // The stages that reached the module, in order.
  std::vector<std::string> Stages() const {
    std::vector<std::string> stages;
    for (const vendor_sim::CallRecord& call : vendor_sim::EngCalls()) {
      if (call.comNumber != kPort) continue;
      if (call.call.rfind("EngBackupCalData", 0) == 0) stages.push_back("backup");
      if (call.call.rfind("EngRestoreCalData", 0) == 0) stages.push_back("restore");
    }
    const int downloads = Count(BromCallsOn(kPort), "BromDownloadJob");
    // A download sits between the two calibration stages.
    auto restore = std::find(stages.begin(), stages.end(), "restore");
    stages.insert(restore, static_cast<std::size_t>(downloads), "download");
    return stages;
  }

  void ExpectFailed(HBITMAP picture) const {
    EXPECT_EQ(Picture(kPort), picture);
    EXPECT_EQ(Result(kPort), "FAIL");
    EXPECT_TRUE(StartEnabled(kPort));
  }
};

TEST_F(HiddenPortTest, AGoodDownloadPassesAndLeavesTheStateAlone) {
  WriteRunSetting("PortState5", "1");
  StartWith(kDownloadOnly);
  RunPort();
  EXPECT_EQ(Picture(kPort), PassPicture(kPort));
  EXPECT_EQ(Result(kPort), "PASS");
  EXPECT_TRUE(StartEnabled(kPort));
  EXPECT_FALSE(ClearEnabled(kPort));
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(StoredState(), "1");
}

struct StageCase {
  const char* name;
  int initialState;
  const char* failingCall;  // nullptr: every stage good
  std::vector<std::string> stages;
  int finalState;
  bool passed;
  std::uint64_t waits;  // milliseconds of the job's fixed waits asked for
};

class StagesTest : public HiddenPortTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(StagesTest, RunOnlyTheStagesNotYetDone) {
  const StageCase& c = GetParam();
  WriteRunSetting("PortState5", std::to_string(c.initialState));
  if (c.initialState == 1 || c.initialState == 2) BackedUpBefore();
  if (c.failingCall != nullptr) Module(kPort).SetResult(c.failingCall, "1016");
  StartWith(kBackupAndRestore);
  const std::uint64_t sleptBefore = win32::SleptMilliseconds();
  RunPort();
  EXPECT_EQ(win32::SleptMilliseconds() - sleptBefore, c.waits);
  EXPECT_EQ(Stages(), c.stages);
  EXPECT_EQ(State(), c.finalState);
  EXPECT_EQ(StoredState(), std::to_string(c.finalState));
  EXPECT_EQ(Result(kPort), c.passed ? "PASS" : "FAIL");
  EXPECT_EQ(Picture(kPort), c.passed ? PassPicture(kPort) : FailPicture(kPort));
  EXPECT_TRUE(StartEnabled(kPort));
  EXPECT_TRUE(ClearEnabled(kPort));
}

INSTANTIATE_TEST_SUITE_P(
    States, StagesTest,
    ::testing::Values(
        // The backup and the restore each settle 500 ms after connecting; a passed download
        // waits 6000 ms before it says so.
        StageCase{"FromNothing", 0, nullptr, {"backup", "download", "restore"}, 0, true, 7000},
        StageCase{"FromBackedUp", 1, nullptr, {"download", "restore"}, 0, true, 6500},
        StageCase{"FromDownloaded", 2, nullptr, {"restore"}, 0, true, 500},
        StageCase{"BackupFails", 0, "EngBackupCalData", {"backup"}, 0, false, 500},
        StageCase{"DownloadFails", 0, "BromDownloadJob", {"backup", "download"}, 1, false, 500},
        StageCase{"RestoreFails", 2, "EngRestoreCalData", {"restore"}, 2, false, 500},
        StageCase{"UnknownState", 7, nullptr, {}, 7, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The state is what a later run resumes from: a stage whose state RunConfig.ini did not take
// is not followed by the next one, and the next run starts from what the file holds.
struct UnsavedStateCase {
  const char* name;
  int operation;     // 2 or 6, the backup-and-restore operations
  int initialState;  // the first state write of the run is the one refused
  std::vector<std::string> stages;
  std::vector<std::string> nextRunStages;
};

class UnsavedStateTest : public HiddenPortTest,
                         public ::testing::WithParamInterface<UnsavedStateCase> {};

TEST_P(UnsavedStateTest, EndsTheRunAndTheNextRunRepeatsTheStage) {
  const UnsavedStateCase& c = GetParam();
  WriteRunSetting("PortState5", std::to_string(c.initialState));
  if (c.initialState != 0) BackedUpBefore();
  StartWith(c.operation);
  MakeRunConfigReadOnly(true);
  {
    StatusSpy spy(View());
    RunPort();
    const std::vector<std::string> texts = spy.Texts(kPort);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Save PortState Fail !");
  }
  EXPECT_EQ(Stages(), c.stages);
  ExpectFailed(FailPicture(kPort));
  EXPECT_TRUE(ClearEnabled(kPort));
  EXPECT_EQ(State(), c.initialState);
  EXPECT_EQ(StoredState(), std::to_string(c.initialState));

  MakeRunConfigReadOnly(false);
  vendor_sim::BromResetSim();
  vendor_sim::EngResetSim();
  RunPort();
  EXPECT_EQ(Stages(), c.nextRunStages);
  EXPECT_EQ(Result(kPort), "PASS");
  EXPECT_EQ(StoredState(), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Writes, UnsavedStateTest,
    ::testing::Values(
        UnsavedStateCase{"AfterTheBackup", 2, 0, {"backup"}, {"backup", "download", "restore"}},
        UnsavedStateCase{"AfterTheDownload", 6, 1, {"download"}, {"download", "restore"}},
        UnsavedStateCase{"TheResetAtTheEnd", 2, 2, {"restore"}, {"restore"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HiddenPortTest, ARestartBetweenStagesResumesAtTheStageThatFailed) {
  Module(kPort).SetResult("BromDownloadJob", "1016");
  StartWith(kBackupAndRestore);
  RunPort();
  ASSERT_EQ(StoredState(), "1");
  EndApplication();

  Module(kPort).SetResult("BromDownloadJob", "0");
  vendor_sim::BromResetSim();
  vendor_sim::EngResetSim();
  StartWith(kBackupAndRestore);
  EXPECT_EQ(State(), 1);
  RunPort();
  EXPECT_EQ(Stages(), (std::vector<std::string>{"download", "restore"}));
  EXPECT_EQ(StoredState(), "0");
  EXPECT_EQ(Result(kPort), "PASS");
}

TEST_F(HiddenPortTest, TheDownloadWithTheClearKeepsTheListedFiles) {
  KeepFileSystemOutOfTheFormat(kPort);
  StartWith(kClearUserData);
  const std::uint64_t sleptBefore = win32::SleptMilliseconds();
  RunPort();
  // 600 ms before the clear, 120 ms after each of the two deletes, 6000 ms before the pass.
  EXPECT_EQ(win32::SleptMilliseconds() - sleptBefore, 600u + 2 * 120u + 6000u);
  EXPECT_EQ(Result(kPort), "PASS");
  EXPECT_EQ(Count(BromCallsOn(kPort), "BromDownloadJob"), 1);
  EXPECT_TRUE(Module(kPort).HasFile("Z:\\NV\\NV01"));
  EXPECT_FALSE(Module(kPort).HasFile("Z:\\user\\photo.jpg"));
  EXPECT_FALSE(ClearEnabled(kPort));
}

TEST_F(HiddenPortTest, TheClearAloneKeepsTheListedFiles) {
  StartWith(kClearOnly);
  RunPort();
  EXPECT_EQ(Result(kPort), "PASS");
  EXPECT_EQ(Count(BromCallsOn(kPort), "BromDownloadJob"), 0);
  EXPECT_TRUE(Module(kPort).HasFile("Z:\\NV\\NV01"));
  EXPECT_FALSE(Module(kPort).HasFile("Z:\\user\\photo.jpg"));
  EXPECT_FALSE(ClearEnabled(kPort));
}

TEST_F(HiddenPortTest, TheDaChipCodeShowsTheIdlePicture) {
  Module(kPort).SetResult("BromDownloadJob", "1011");
  StartWith(kDownloadOnly);
  RunPort();
  ExpectFailed(IdlePicture());
}

TEST_F(HiddenPortTest, NoEngineeringHandleFailsBeforeTheDownload) {
  WritePrivateProfileStringA("Results", "EngGetHandle", "5", (moduleRoot / "Library.ini").c_str());
  StartWith(kClearUserData);
  RunPort();
  ExpectFailed(FailPicture(kPort));
  EXPECT_EQ(Count(BromCallsOn(kPort), "BromDownloadJob"), 0);
}

TEST_F(HiddenPortTest, NoFormatModeChosenFailsBeforeTheLibrary) {
  StartWith(kDownloadOnly, -1);
  RunPort();
  ExpectFailed(FailPicture(kPort));
  EXPECT_EQ(Count(BromCallsOn(kPort), "BromDownloadJob"), 0);
}

// A stop is meant for every run in progress: a clear that starts on another port after it
// must not undo it for the run it reached.
TEST_F(HiddenPortTest, StopDuringADownloadWhileAnotherPortStartsAClear) {
  StartWith(kDownloadOnly);
  SlowDownload(kPort, 30000);
  View()->OnComPort5();
  ASSERT_TRUE(PumpUntil([this] { return Downloading(kPort); }));
  View()->OnStop();
  ChooseOperation(kClearOnly);
  View()->OnComPort6();
  WaitForWorkers();
  ExpectFailed(FailPicture(kPort));
  EXPECT_EQ(Result(6), "PASS");
  EXPECT_FALSE(Module(6).HasFile("Z:\\user\\photo.jpg"));
}

// The view waits for its workers when it goes: a port still downloading is stopped and has
// ended before the window's objects are gone.
TEST_F(HiddenPortTest, ClosingTheWindowEndsARunningPort) {
  StartWith(kDownloadOnly);
  SlowDownload(kPort, 30000);
  View()->OnComPort5();
  ASSERT_TRUE(PumpUntil([this] { return Downloading(kPort); }));
  EndApplication();
  EXPECT_EQ(View(), nullptr);
  vendor_sim::DownloadCapture capture{};
  ASSERT_TRUE(vendor_sim::BromLastDownload(kPort, &capture));
  EXPECT_EQ(capture.result, BROM_ERROR_STOPPED);
}

}  // namespace
