// The job's engineering-mode sequences against the engineering-mode library's stand-in: the
// texts in order, the accepted codes, what the module is left with, and the requests.
#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>

#include "JobTestSupport.h"
#include "VendorGlobals.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// The two texts every successful or failed EnterEng shows first, in this order; expected sequences
// append whatever the step under test shows after them.
const std::vector<std::string> kConnectTexts = {"Enter Eng Mode Init...",
                                                "Enter Eng Mode Start..."};

// Takes the first list by value so the second can be appended to that copy, e.g. Joined({"a"},
// {"b", "c"}) gives a, b, c, with both arguments left unchanged.
std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The names of the library calls made on the COM port (or on none), in order.
std::vector<std::string> EngCallsNamed(const std::string& name) {
  // Each kept element is the name itself, so callers only use the count or emptiness of the
  // result; the whole call record is scanned, with no filter on port.
  std::vector<std::string> calls;
  for (const auto& call : vendor_sim::EngCalls())
    if (call.call == name) calls.push_back(call.call);
  return calls;
}

// True when at least one recorded library call carries this name.
bool WasCalled(const std::string& name) {
  return !EngCallsNamed(name).empty();
}

// Every test here starts from a job that already holds a handle from InitEng; an InitEng that
// fails makes the ASSERT in SetUp end the test before its body runs.
class EngTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    ASSERT_TRUE(job.InitEng());
  }

  // Calls a no-argument bool member of the job through the pointer inside RunOnWorker and hands
  // back what it returned; result stays false if the lambda never assigns it.
  bool Run(bool (CDownloadJob::*operation)()) {
    bool result = false;
    RunOnWorker([&] { result = (job.*operation)(); });
    return result;
  }

  // "EngErr: %s(%d)" and its kin for a code.
  static std::string Err(const char* format, int code) { return EngErrorLine(format, code); }
};

// ---- connect, leave, handle ----

TEST_F(EngTest, ConnectFillsTheRequestWithTheJobAndTheConnectTable) {
  bool connected = false;
  // && makes LeaveEng run only after EnterEng succeeded, so a failed connect shows up as false
  // without a leave attempt from here.
  RunOnWorker([&] { connected = job.EnterEng(5, 3) && job.LeaveEng(); });
  EXPECT_TRUE(connected);
  EXPECT_EQ(Texts(), kConnectTexts);
  // Zero-initialised so a failing lookup leaves no stray field values; the ASSERT ends the test
  // before any field is compared.
  EngConnectRequest request{};
  ASSERT_TRUE(vendor_sim::EngLastConnectRequest(kCom, &request));
  EXPECT_EQ(request.comNumber, static_cast<uint32_t>(kCom));
  EXPECT_THAT(request.table, ElementsAre(6, 7, 8, 9, 255, 255, 255, 255, 255, 255, 255, 255));
  EXPECT_EQ(request.connectMode, 1u);
  EXPECT_EQ(request.chipCode, 5);
  EXPECT_EQ(request.clockCode, 3);
  EXPECT_EQ(request.handshakeTimeoutMs, 0x0FFFFFFFu);
  EXPECT_EQ(request.syncMode, 1u);
  EXPECT_EQ(request.spareCallback, nullptr);
  // The spare, connect and two aux contexts all point at the job here, unlike the factory reset's
  // request, where only connectContext does.
  EXPECT_EQ(request.spareContext, &job);
  EXPECT_EQ(request.onConnect, &OnEngConnect);
  EXPECT_EQ(request.connectContext, &job);
  EXPECT_EQ(request.reportMode, 1u);
  EXPECT_EQ(request.auxContext1, &job);
  EXPECT_EQ(request.auxWord1, 0u);
  EXPECT_EQ(request.auxContext2, &job);
  EXPECT_EQ(request.auxWord2, 0u);
  EXPECT_EQ(request.timeoutMs, 40000u);
}

TEST_F(EngTest, FailedConnectReportsItsCodeLeavesAndReportsTheLeave) {
  // With connect answering 5, the expected lines are that code and then the leave's own code 0,
  // both in the format with a space after "EngErr:", and exactly one disconnect.
  module->SetResult("EngConnect", "5");
  bool connected = true;
  RunOnWorker([&] { connected = job.EnterEng(kModuleChip, 2); });
  EXPECT_FALSE(connected);
  EXPECT_EQ(Texts(), Joined(kConnectTexts, {Err("EngErr: %s(%d)", 5), Err("EngErr: %s(%d)", 0)}));
  EXPECT_EQ(EngCallsNamed("EngDisconnect").size(), 1u);
}

// A code for the sim's disconnect to answer, as the text SetResult takes, and whether LeaveEng is
// then expected to report success.
struct LeaveCase {
  const char* code;
  bool left;
};

class LeaveTest : public EngTest, public ::testing::WithParamInterface<LeaveCase> {};

// Only 0 and 77 let LeaveEng succeed; any other code fails it and appends one line in the format
// without a space, "EngErr:%s(%d)", which the connect's failures do not use.
TEST_P(LeaveTest, AcceptsOnly0And77) {
  module->SetResult("EngDisconnect", GetParam().code);
  // Starts as the opposite of the expected outcome, so a run that never assigns it fails the
  // check.
  bool left = !GetParam().left;
  RunOnWorker([&] { left = job.EnterEng(kModuleChip, 2) && job.LeaveEng(); });
  EXPECT_EQ(left, GetParam().left);
  // The codes are plain digit strings, so atoi yields the number the expected error line carries,
  // e.g. "79" gives 79.
  const int code = std::atoi(GetParam().code);
  EXPECT_EQ(Texts(),
            GetParam().left ? kConnectTexts : Joined(kConnectTexts, {Err("EngErr:%s(%d)", code)}));
}

INSTANTIATE_TEST_SUITE_P(Codes, LeaveTest,
                         ::testing::Values(LeaveCase{"0", true}, LeaveCase{"77", true},
                                           LeaveCase{"79", false}, LeaveCase{"4", false}));

// Each InitEng is expected to replace the handle with a new non-zero one and to show no text.
TEST_F(EngTest, InitEngObtainsANewHandleEachTime) {
  const EngHandle first = job.m_hEng;
  EXPECT_NE(first, 0u);
  EXPECT_TRUE(job.InitEng());
  EXPECT_NE(job.m_hEng, first);
  EXPECT_THAT(Texts(), IsEmpty());
}

TEST_F(EngTest, InitEngReportsAFailingCall) {
  // Each round makes one of the two calls answer 3, expects InitEng to fail with one spaced-format
  // line, then passes nullptr so the next round fails only through its own call.
  for (const char* call : {"EngGetHandle", "EngRegisterCallback"}) {
    SCOPED_TRACE(call);
    // Cleared per round so each round's check sees only its own texts.
    recorder.Clear();
    SetLibraryResult(call, "3");
    EXPECT_FALSE(job.InitEng());
    EXPECT_THAT(Texts(), ElementsAre(Err("EngErr: %s(%d)", 3)));
    SetLibraryResult(call, nullptr);
  }
}

// ---- clear the flash ----

class ClearFlashTest : public EngTest {
 protected:
  // Of the four files, "NV" occurs, case-sensitively, in the paths of the first two only;
  // "Z:\\nv02" holds it in lower case and photo.jpg not at all, so those two are the ones to
  // delete.
  void SetUp() override {
    EngTest::SetUp();
    module->AddFile("Z:\\NV\\NV01");
    module->AddFile("Z:\\NV\\xNVy.dat");
    module->AddFile("Z:\\nv02");
    module->AddFile("Z:\\user\\photo.jpg");
    SetNvNames(job, {"NV"});
  }

  // The texts up to the start of the listing; the success, failure and no-match endings are
  // appended to these.
  const std::vector<std::string> kListTexts =
      Joined(kConnectTexts, {"Init the Flash", "Clearing the Flash, Please Wait......"});
};

// Deletions are expected in the order the files were listed, and the two paths containing "NV"
// stay on the module.
TEST_F(ClearFlashTest, KeepsFilesContainingAnNvNameAnywhereCaseSensitive) {
  EXPECT_TRUE(Run(&CDownloadJob::ClearFlash));
  EXPECT_EQ(Texts(),
            Joined(kListTexts, {"Disconnect with Target", "Clearing the Flash Accomplish"}));
  EXPECT_THAT(vendor_sim::EngDeletedFiles(kCom), ElementsAre("Z:\\nv02", "Z:\\user\\photo.jpg"));
  EXPECT_TRUE(module->HasFile("Z:\\NV\\NV01"));
  EXPECT_TRUE(module->HasFile("Z:\\NV\\xNVy.dat"));
  EXPECT_FALSE(module->HasFile("Z:\\nv02"));
}

// A listed name longer than the 255 bytes of the list's buffer is never taken cut, which
// would name another file: the listing fails and nothing is deleted.
TEST_F(ClearFlashTest, ANameBeyondTheListsBytesFailsTheClearBeforeAnyDelete) {
  // The prefix is 8 bytes and each "ф" adds 2, so the loop stops at 8 + 124 * 2 = 256; the "x"
  // pads only a prefix of odd length, so the total is 256 either way, one past the 255 the buffer
  // holds.
  std::string name = "Z:\\user\\";
  while (name.size() + 2 <= 256) name += "ф";
  if (name.size() < 256) name += "x";
  ASSERT_EQ(name.size(), 256u);
  module->AddFile(name);
  EXPECT_FALSE(Run(&CDownloadJob::ClearFlash));
  // EngErr2 is the format the name-listing step's failures use, as the failure table below shows
  // for EngFindName.
  EXPECT_EQ(Texts().back(), Err("EngErr2: %s(%d)", ENG_ERROR_TEXT_TOO_LONG));
  EXPECT_THAT(vendor_sim::EngDeletedFiles(kCom), IsEmpty());
  EXPECT_TRUE(module->HasFile(name));
  // Even a failed clear is expected to end with a disconnect as the last library call.
  EXPECT_EQ(vendor_sim::EngCalls().back().call, "EngDisconnect");
}

// "ZZ" matches nothing, "pho" keeps photo.jpg and "nv" keeps nv02, so only the two upper-case NV
// paths are deleted.
TEST_F(ClearFlashTest, ChecksEveryNvNameInOrder) {
  SetNvNames(job, {"ZZ", "pho", "nv"});
  EXPECT_TRUE(Run(&CDownloadJob::ClearFlash));
  EXPECT_THAT(vendor_sim::EngDeletedFiles(kCom), ElementsAre("Z:\\NV\\NV01", "Z:\\NV\\xNVy.dat"));
}

// An empty name is a substring of every path, so every file counts as kept and the clear still
// passes.
TEST_F(ClearFlashTest, AnEmptyNvNameKeepsEveryFile) {
  SetNvNames(job, {"ZZ", ""});
  EXPECT_TRUE(Run(&CDownloadJob::ClearFlash));
  EXPECT_THAT(vendor_sim::EngDeletedFiles(kCom), IsEmpty());
}

// With "QQ" nothing is kept: all four files are deleted, then the clear fails with the no-match
// text and disconnects.
TEST_F(ClearFlashTest, NothingMatchingDeletesAllThenFailsAndLeaves) {
  SetNvNames(job, {"QQ"});
  EXPECT_FALSE(Run(&CDownloadJob::ClearFlash));
  EXPECT_EQ(Texts(), Joined(kListTexts, {"No NV Files Match This List, Fail !"}));
  EXPECT_EQ(vendor_sim::EngDeletedFiles(kCom).size(), 4u);
  EXPECT_EQ(vendor_sim::EngCalls().back().call, "EngDisconnect");
}

TEST_F(ClearFlashTest, AnEmptyKeepListTouchesNothing) {
  // With no names at all the clear fails before connecting, shows only the no-match text and
  // leaves the module's files as they were.
  job.m_nNvCount = 0;
  EXPECT_FALSE(Run(&CDownloadJob::ClearFlash));
  EXPECT_THAT(Texts(), ElementsAre("No NV Files Match This List, Fail !"));
  EXPECT_FALSE(WasCalled("EngConnect"));
  EXPECT_TRUE(module->HasFile("Z:\\user\\photo.jpg"));
}

TEST_F(ClearFlashTest, ListsFromCWhenTheModuleHasNoZ) {
  for (const char* noRoot : {"18", "20"}) {
    SCOPED_TRACE(noRoot);
    // Both the sim's call record and the recorder are reset each round, so the count of two
    // EngFindFirst calls belongs to this round alone.
    vendor_sim::EngResetSim();
    recorder.Clear();
    module->RemoveRoot("Z:\\");
    module->Set("Module", "NoRootResult", noRoot);
    module->AddFile("C:\\NV_keep");
    module->AddFile("C:\\other");
    EXPECT_TRUE(Run(&CDownloadJob::ClearFlash));
    EXPECT_THAT(vendor_sim::EngDeletedFiles(kCom), ElementsAre("C:\\other"));
    EXPECT_EQ(EngCallsNamed("EngFindFirst").size(), 2u);
  }
}

TEST_F(ClearFlashTest, AnotherFirstListingCodeFailsWithoutTryingC) {
  module->SetResult("EngFindFirst", "5");
  module->AddFile("C:\\other");
  EXPECT_FALSE(Run(&CDownloadJob::ClearFlash));
  EXPECT_EQ(Texts(), Joined(kConnectTexts, {"Init the Flash", Err("EngErr1: %s(%d)", 5)}));
  EXPECT_EQ(EngCallsNamed("EngFindFirst").size(), 1u);
  EXPECT_EQ(vendor_sim::EngCalls().back().call, "EngDisconnect");
}

// 79 from any listing or delete call is accepted and gives the same two deletions as an untroubled
// clear.
TEST_F(ClearFlashTest, AcceptsRetriedFromTheListingAndDeleteCalls) {
  for (const char* call :
       {"EngFindFirst", "EngFindName", "EngFindNext", "EngFindClose", "EngDeleteFile"})
    module->SetResult(call, "79");
  EXPECT_TRUE(Run(&CDownloadJob::ClearFlash));
  EXPECT_THAT(vendor_sim::EngDeletedFiles(kCom), ElementsAre("Z:\\nv02", "Z:\\user\\photo.jpg"));
}

// The call to make fail, the answers set for it, the format and code of the expected line, and
// whether the line follows the "Clearing the Flash" text.
struct ClearFailure {
  const char* call;
  const char* codes;
  const char* format;
  int code;
  bool listed;  // the failure comes after "Clearing the Flash, Please Wait......"
};

class ClearFlashFailureTest : public ClearFlashTest,
                              public ::testing::WithParamInterface<ClearFailure> {};

// The expected texts are the connect and init texts, plus the clearing text when listed is set,
// then exactly one error line; the last library call is a disconnect.
TEST_P(ClearFlashFailureTest, ReportsTheStepAndLeaves) {
  const ClearFailure& c = GetParam();
  module->SetResult(c.call, c.codes);
  EXPECT_FALSE(Run(&CDownloadJob::ClearFlash));
  const std::vector<std::string> before =
      c.listed ? kListTexts : Joined(kConnectTexts, {"Init the Flash"});
  EXPECT_EQ(Texts(), Joined(before, {Err(c.format, c.code)}));
  EXPECT_EQ(vendor_sim::EngCalls().back().call, "EngDisconnect");
}

// Each step has its own format: EngErr2 for the name, EngErr3 for the close, EngErr4 for the
// delete; the close fails even on 77, a code the leave accepts.
INSTANTIATE_TEST_SUITE_P(
    Steps, ClearFlashFailureTest,
    ::testing::Values(ClearFailure{"EngFindName", "0,3", "EngErr2: %s(%d)", 3, false},
                      ClearFailure{"EngFindClose", "11", "EngErr3: %s(%d)", 11, false},
                      ClearFailure{"EngFindClose", "77", "EngErr3: %s(%d)", 77, false},
                      ClearFailure{"EngDeleteFile", "0,11", "EngErr4: %s(%d)", 11, true}));

TEST_F(ClearFlashTest, FailedConnectDisconnectsTwice) {
  // EnterEng's own leave after the failed connect plus the clear's leave give two disconnects,
  // with the same two lines as a failed EnterEng and no deletion.
  module->SetResult("EngConnect", "5");
  EXPECT_FALSE(Run(&CDownloadJob::ClearFlash));
  EXPECT_EQ(Texts(), Joined(kConnectTexts, {Err("EngErr: %s(%d)", 5), Err("EngErr: %s(%d)", 0)}));
  EXPECT_EQ(EngCallsNamed("EngDisconnect").size(), 2u);
  EXPECT_THAT(vendor_sim::EngDeletedFiles(kCom), IsEmpty());
}

TEST_F(ClearFlashTest, FailedLeaveFailsTheClear) {
  // After a full clear, a disconnect answering 79 fails the whole clear and shows that code in the
  // format without a space.
  module->SetResult("EngDisconnect", "79");
  EXPECT_FALSE(Run(&CDownloadJob::ClearFlash));
  EXPECT_EQ(Texts(), Joined(kListTexts, {"Disconnect with Target", Err("EngErr:%s(%d)", 79)}));
}

// ---- calibration data ----

class CalDataTest : public EngTest {
 protected:
  // Nine items ITEM1..ITEM9, each holding "value <i>" on the module, and a BR.ini whose Items line
  // lists them as "ITEM1,ITEM2,...,ITEM9".
  void SetUp() override {
    EngTest::SetUp();
    std::string items;
    for (int i = 1; i <= 9; ++i) {
      const std::string item = "ITEM" + std::to_string(i);
      // A comma goes only before the items after the first, so the list neither starts nor ends
      // with one.
      items += (i > 1 ? "," : "") + item;
      module->SetCalItem(item, "value " + std::to_string(i));
    }
    std::ofstream(workDir / "BR.ini") << "[CalData]\r\nItems=" << items << "\r\n";
  }

  // The folder where the backup's item files are expected, such as CalData/Port3/ITEM9.
  std::filesystem::path CalFolder() const { return workDir / "CalData" / "Port3"; }
};

// Nine items give percents 0, 33, 66 and 100 (see the progress test below); backup alone shows
// "Enter Eng Mode..." before the connect texts.
TEST_F(CalDataTest, BackupSavesTheItemsWithProgressEveryThirdStep) {
  EXPECT_TRUE(Run(&CDownloadJob::BackupCalData));
  EXPECT_EQ(Texts(), Joined(Joined({"Enter Eng Mode..."}, kConnectTexts),
                            {"Backup Percent: 0%", "Backup Percent: 33%", "Backup Percent: 66%",
                             "Backup Percent: 100%"}));
  std::ifstream saved(CalFolder() / "ITEM9");
  std::string content;
  std::getline(saved, content);
  EXPECT_EQ(content, "value 9");
  EXPECT_EQ(vendor_sim::EngCalls().back().call, "EngDisconnect");
}

// ITEM4 is spoiled on the module after the backup; the restore must write "value 4" back, showing
// "Enter Eng Mode Finish" after the connect texts, and call the Alt restore before
// EngCalDataFolder.
TEST_F(CalDataTest, RestoreWritesTheItemsBackThenNamesTheFolder) {
  ASSERT_TRUE(Run(&CDownloadJob::BackupCalData));
  module->SetCalItem("ITEM4", "lost");
  recorder.Clear();
  vendor_sim::EngResetSim();
  EXPECT_TRUE(Run(&CDownloadJob::RestoreCalData));
  EXPECT_EQ(Texts(), Joined(kConnectTexts,
                            {"Enter Eng Mode Finish", "Restore Percent: 0%", "Restore Percent: 33%",
                             "Restore Percent: 66%", "Restore Percent: 100%"}));
  EXPECT_EQ(module->CalItem("ITEM4"), "value 4");
  std::vector<std::string> order;
  // rfind at position 0 is a starts-with test, so both EngRestoreCalData and EngRestoreCalDataAlt
  // are collected.
  for (const auto& call : vendor_sim::EngCalls())
    if (call.call.rfind("EngRestoreCalData", 0) == 0 || call.call == "EngCalDataFolder")
      order.push_back(call.call);
  EXPECT_THAT(order, ElementsAre("EngRestoreCalDataAlt", "EngCalDataFolder"));
}

TEST_F(CalDataTest, TheFunctionQueryChoosesTheCall) {
  // With this name in the module's function list, backup and restore are expected to use the plain
  // calls instead of the Alt ones, and to show no error line.
  module->Set("Module", "Functions", "ENG_MISC_QueryImeiSlot");
  EXPECT_TRUE(Run(&CDownloadJob::BackupCalData));
  EXPECT_TRUE(Run(&CDownloadJob::RestoreCalData));
  EXPECT_TRUE(WasCalled("EngBackupCalData"));
  EXPECT_TRUE(WasCalled("EngRestoreCalData"));
  EXPECT_FALSE(WasCalled("EngBackupCalDataAlt"));
  EXPECT_FALSE(WasCalled("EngRestoreCalDataAlt"));
  EXPECT_THAT(Texts(), Not(Contains(::testing::HasSubstr("EngErr"))));
}

TEST_F(CalDataTest, BackupShowsAPartialResultAndGoesOn) {
  // In a backup, 77 from the folder call is shown and the backup goes on to 0% and 100% and
  // passes, whereas in a restore a failing folder call fails the run.
  module->SetResult("EngCalDataFolder", "77");
  EXPECT_TRUE(Run(&CDownloadJob::BackupCalData));
  const std::vector<std::string> texts = Texts();
  const auto shown = std::find(texts.begin(), texts.end(), Err("EngErr:%s(%d)", 77));
  ASSERT_NE(shown, texts.end());
  EXPECT_EQ(*(shown + 1), "Backup Percent: 0%");
  EXPECT_EQ(texts.back(), "Backup Percent: 100%");
}

// The library takes the calibration paths in 256-byte buffers: one that does not fit is told
// and refused before the module is entered, never handed over cut.
TEST_F(CalDataTest, APathBeyondTheLibrarysBytesIsRefusedBeforeTheModuleIsEntered) {
  // The operation to run and a pointer to the CString member holding the path that operation hands
  // to the library.
  struct Case {
    const char* name;
    bool (CDownloadJob::*operation)();
    CString CDownloadJob::*path;
  };
  for (const Case& c :
       {Case{"backup folder", &CDownloadJob::BackupCalData, &CDownloadJob::m_strCalFolder},
        Case{"restore file", &CDownloadJob::RestoreCalData, &CDownloadJob::m_strCalFile}}) {
    SCOPED_TRACE(c.name);
    vendor_sim::EngResetSim();
    recorder.Clear();
    // The fixture's path is saved and put back at the end of the round, so the second case starts
    // from the usual restore file.
    const CString kept = job.*c.path;
    // workDir / "" ends in a separator; each "ж" adds 2 bytes and the "x" pads an odd length, so
    // the path is exactly 256 bytes.
    std::string overlong = (workDir / "").string();
    while (overlong.size() + 2 <= 256) overlong += "ж";  // 128 letters would be 256 bytes
    if (overlong.size() < 256) overlong += "x";
    ASSERT_EQ(overlong.size(), 256u);
    job.*c.path = overlong.c_str();
    EXPECT_FALSE(Run(c.operation));
    // The refusal, with the whole path, is the only text, and the library's call record stays
    // empty.
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "Path is longer than the 255 bytes the library takes: " + overlong});
    EXPECT_TRUE(vendor_sim::EngCalls().empty());
    job.*c.path = kept;
  }
}

TEST_F(CalDataTest, FailingCalCallReportsAndLeaves) {
  struct Case {
    bool (CDownloadJob::*operation)();
    const char* call;
  };
  // Each call in turn answers 14; the run must fail, show 14 in the no-space format and end with a
  // disconnect, then the call is set back to 0 for the next round.
  for (const Case& c : {Case{&CDownloadJob::BackupCalData, "EngBackupCalDataAlt"},
                        Case{&CDownloadJob::BackupCalData, "EngAfterBackup"},
                        Case{&CDownloadJob::RestoreCalData, "EngRestoreCalDataAlt"},
                        Case{&CDownloadJob::RestoreCalData, "EngCalDataFolder"}}) {
    SCOPED_TRACE(c.call);
    vendor_sim::EngResetSim();
    recorder.Clear();
    module->SetResult(c.call, "14");
    EXPECT_FALSE(Run(c.operation));
    EXPECT_EQ(Texts().back(), Err("EngErr:%s(%d)", 14));
    EXPECT_EQ(vendor_sim::EngCalls().back().call, "EngDisconnect");
    module->SetResult(c.call, "0");
  }
}

TEST_F(CalDataTest, BackupWithAFailedConnectDisconnectsTwice) {
  // A connect that did its work but answered 79 leaves the module connected, so the first
  // disconnect really leaves and its refused answer shows.
  module->SetResult("EngConnect", "79");
  module->SetResult("EngDisconnect", "79");
  EXPECT_FALSE(Run(&CDownloadJob::BackupCalData));
  // Connect's 79 in the spaced format, the first disconnect's 79 without the space, then the
  // second disconnect's 79 spaced again.
  EXPECT_EQ(Texts(), Joined(Joined({"Enter Eng Mode..."}, kConnectTexts),
                            {Err("EngErr: %s(%d)", 79), Err("EngErr:%s(%d)", 79),
                             Err("EngErr: %s(%d)", 79)}));
  EXPECT_EQ(EngCallsNamed("EngDisconnect").size(), 2u);
  EXPECT_FALSE(WasCalled("EngBackupCalDataAlt"));
}

// For total 9, only done 0, 3, 6 and 9, where total minus done is a multiple of 3, show, as done *
// 100 / 9 rounded down: 0, 33, 66, 100.
TEST_F(EngTest, ProgressRuleShowsEveryThirdStepCountedFromTheEnd) {
  for (uint32_t done = 0; done <= 9; ++done) OnBackupProgress(9, done, &job);
  // Only the low 8 bits count: 266 and 260 become 10 and 4; 10 - 4 = 6 is a multiple of 3, so 4 *
  // 100 / 10 = 40% shows, while (10, 5) leaves 5 and shows nothing.
  OnRestoreProgress(256 + 10, 256 + 4, &job);  // low 8 bits: 10 and 4
  OnRestoreProgress(10, 5, &job);
  OnBackupProgress(0, 0, &job);  // no total, no percent
  EXPECT_THAT(Texts(),
              ElementsAre("Backup Percent: 0%", "Backup Percent: 33%", "Backup Percent: 66%",
                          "Backup Percent: 100%", "Restore Percent: 40%"));
}

// ---- factory reset ----

class FactoryResetTest : public EngTest {
 protected:
  // Runs ResetFactoryDefault with the given chip code and 2 on the worker and returns its result.
  bool Reset(int32_t chipCode) {
    bool result = false;
    RunOnWorker([&] { result = job.ResetFactoryDefault(chipCode, 2); });
    return result;
  }

  // EXPECT rather than ASSERT because gtest's ASSERT only works in functions returning void; the
  // zeroed request makes a failed lookup return 0.
  uint32_t LastTableWord() const {
    EngConnectRequest request{};
    EXPECT_TRUE(vendor_sim::EngLastConnectRequest(kCom, &request));
    return request.table[0];
  }

  const std::vector<std::string> kStartTexts = {"Reset to Factory Default Init...",
                                                "Reset to Factory Default Start..."};
};

// The reset obtains its own handle, so m_hEng changes, and its request points only connectContext
// at the job.
TEST_F(FactoryResetTest, ResetsWithItsOwnHandleAndRequest) {
  const EngHandle viewHandle = job.m_hEng;
  EXPECT_TRUE(Reset(kModuleChip));
  EXPECT_EQ(Texts(),
            Joined(kStartTexts, {"Disconnect with Target...", "Reset to Factory Default Finish!"}));
  EXPECT_NE(job.m_hEng, viewHandle);
  EXPECT_EQ(g_stopWord.Get(), 0x0FFFFFFF);
  EngConnectRequest request{};
  ASSERT_TRUE(vendor_sim::EngLastConnectRequest(kCom, &request));
  EXPECT_THAT(request.table, ElementsAre(6, 7, 8, 9, 255, 255, 255, 255, 255, 255, 255, 255));
  EXPECT_EQ(request.chipCode, kModuleChip);
  EXPECT_EQ(request.spareContext, nullptr);
  EXPECT_EQ(request.connectContext, &job);
  EXPECT_EQ(request.auxContext1, nullptr);
  EXPECT_EQ(request.auxContext2, nullptr);
  EXPECT_EQ(request.timeoutMs, 40000u);
  EXPECT_TRUE(WasCalled("EngFactoryReset"));
}

TEST_F(FactoryResetTest, AcceptsRetriedFromEveryStep) {
  // 79 from the library init, the handle, the connect and the disconnect is each accepted, and the
  // reset still finishes.
  SetLibraryResult("EngInitLibrary", "79");
  SetLibraryResult("EngGetHandle", "79");
  module->SetResult("EngConnect", "79");
  module->SetResult("EngDisconnect", "79");
  EXPECT_TRUE(Reset(kModuleChip));
  EXPECT_EQ(Texts().back(), "Reset to Factory Default Finish!");
}

// Whether the call is failed through the library-wide setter or the module's, and which texts are
// expected before the single error line with code 4.
TEST_F(FactoryResetTest, AFailingStepEndsTheResetWithItsCode) {
  struct Case {
    const char* call;
    bool library;
    std::vector<std::string> textsBefore;
  };
  for (const Case& c :
       {Case{"EngInitLibrary", true, {"Reset to Factory Default Init..."}},
        Case{"EngGetHandle", true, kStartTexts}, Case{"EngConnect", false, kStartTexts},
        Case{"EngDisconnect", false, Joined(kStartTexts, {"Disconnect with Target..."})}}) {
    SCOPED_TRACE(c.call);
    recorder.Clear();
    c.library ? SetLibraryResult(c.call, "4") : module->SetResult(c.call, "4");
    EXPECT_FALSE(Reset(kModuleChip));
    EXPECT_EQ(Texts(), Joined(c.textsBefore, {Err("EngErr: %s(%d)", 4)}));
    // The call is set back after each round so the next round fails only at its own step.
    c.library ? SetLibraryResult(c.call, nullptr) : module->SetResult(c.call, "0");
  }
}

TEST_F(FactoryResetTest, RefusesAPartialConnect) {
  // 77 from connect is refused here, so EngFactoryReset is never called.
  module->SetResult("EngConnect", "77");
  EXPECT_FALSE(Reset(kModuleChip));
  EXPECT_EQ(Texts(), Joined(kStartTexts, {Err("EngErr: %s(%d)", 77)}));
  EXPECT_FALSE(WasCalled("EngFactoryReset"));
  EngDisconnect(job.m_hEng);  // the library kept the module connected; free it for later tests
}

TEST_F(FactoryResetTest, AFailedResetDisconnectsAndReportsTheResetCode) {
  // The reset call's code 9 is shown and a disconnect is still the last library call.
  module->SetResult("EngFactoryReset", "9");
  EXPECT_FALSE(Reset(kModuleChip));
  EXPECT_EQ(Texts(), Joined(kStartTexts, {Err("EngErr: %s(%d)", 9)}));
  EXPECT_EQ(vendor_sim::EngCalls().back().call, "EngDisconnect");
}

// The first word reads 6, then 5 after a reset with chip code 1, and stays 5 for a later reset
// with another chip code, while EnterEng's request still carries 6.
TEST_F(FactoryResetTest, ChipCode1SetsTheFirstTableWordTo5ForGood) {
  ASSERT_TRUE(Reset(kModuleChip));
  EXPECT_EQ(LastTableWord(), 6u);
  ASSERT_TRUE(Reset(1));
  EXPECT_EQ(LastTableWord(), 5u);
  ASSERT_TRUE(Reset(kModuleChip));
  EXPECT_EQ(LastTableWord(), 5u);
  RunOnWorker([&] { ASSERT_TRUE(job.EnterEng(kModuleChip, 2) && job.LeaveEng()); });
  EXPECT_EQ(LastTableWord(), 6u) << "the connect table stays as it was";
}

}  // namespace
