// A hidden port's run on COM<N>: the single steps, and the backup, download and restore
// stages that resume at the first stage not yet done, also after a restart of the program.
#include <gmock/gmock.h>
#include <sys/mman.h>
#include <unistd.h>
#include <win32/clock.h>

#include <fstream>
#include <thread>

#include "RunFixture.h"
#include "VendorGlobals.h"

using ::testing::ElementsAre;

namespace {

constexpr int kPort = 5;

// The stop words of other runs, registered with the stop requests while it lives, each on a
// page of its own that is given back to the system: each store of a stop into them costs a
// page fault, so that a stop takes milliseconds to pass them.
class SlowStopWords {
 public:
  explicit SlowStopWords(std::size_t count)
      : m_page(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))), m_size(count * m_page) {
    m_memory = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m_memory == MAP_FAILED) throw std::bad_alloc();
    madvise(m_memory, m_size, MADV_NOHUGEPAGE);
    for (std::size_t i = 0; i < count; ++i)
      m_words.push_back(new (static_cast<char*>(m_memory) + i * m_page) CStopWord);
    for (CStopWord* word : m_words) g_stopRequests.Register(word);
    // The pages read as zeros again, the words' value, until the next store.
    madvise(m_memory, m_size, MADV_DONTNEED);
  }
  SlowStopWords(const SlowStopWords&) = delete;
  SlowStopWords& operator=(const SlowStopWords&) = delete;
  ~SlowStopWords() {
    for (CStopWord* word : m_words) g_stopRequests.Unregister(word);
    munmap(m_memory, m_size);
  }

 private:
  std::size_t m_page;
  std::size_t m_size;
  void* m_memory;
  std::vector<CStopWord*> m_words;
};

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

// "S&top" reaches the view's word first, then every job's word. A sequence that starts in
// between sees its own word not yet stopped; it must not set the view's word back, or the
// status line moves on from "Stop Download !". The stop is made to come at that moment: the
// worker's text before the clear is held until the stop has reached the view's word, and the
// words of many other runs, registered before this job's, keep the stop from reaching it.
TEST_F(HiddenPortTest, AStopAsASequenceStartsStaysOnTheStatusLine) {
  StartWith(kClearOnly);
  const SlowStopWords otherRuns(8000);
  CPantrelView* view = View();
  // "S&top" is pressed on a thread of its own, so that the GUI thread can hold the worker
  // meanwhile; its text still reaches the status line through the GUI thread.
  std::thread stopper;
  {
    StatusSpy spy(view);
    spy.onText = [&](const std::string& text, int slot) {
      if (slot != kPort || !text.empty() || stopper.joinable()) return;
      stopper = std::thread([view] { view->OnStop(); });
      while (!g_stopWord.IsStopRequested()) win32::ServeSentCalls();
    };
    RunPort();
  }
  ASSERT_TRUE(stopper.joinable()) << "the clear's empty text never came";
  stopper.join();
  ExpectFailed(FailPicture(kPort));
  // A text of the visible port's run, as it goes on after the stop.
  const char text[] = "DA Percent: 10%";
  View()->SendMessage(WM_PORT_STATUS, reinterpret_cast<WPARAM>(text), kVisibleSlot);
  EXPECT_EQ(ItemText(IDC_STATUS_EDIT), "Stop Download !");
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
