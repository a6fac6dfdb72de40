/*
 * Gives the job tests a recorder window for status texts, a way to run jobs on worker threads
 * while the calling thread serves their sent messages, and a fixture with a per-test folder of
 * simulated modules. JobTest::SetUp resets the simulations and prepares the fixture's module and
 * job before each test. LoadDownloadSetup, where a test calls it, fills the global DA and DL
 * handles, which TearDown takes back and destroys.
 */
#include "JobTestSupport.h"

#include <unistd.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "VendorGlobals.h"

namespace fs = std::filesystem;

StatusRecorder::StatusRecorder() {
  m_window =
      win32::CreateWindowHandle("", [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
        // Other messages are ignored. wParam is read as a text and copied into the entry at once,
        // and lParam is the slot.
        if (message != WM_PORT_STATUS) return LRESULT{0};
        m_entries.push_back({reinterpret_cast<const char*>(wParam), static_cast<int>(lParam)});
        // Called after the push, so the action sees its text already recorded.
        if (m_onText) m_onText(m_entries.back().text);
        return LRESULT{0};
      });
}

StatusRecorder::~StatusRecorder() {
  win32::DestroyWindowHandle(m_window);
}

std::vector<std::string> StatusRecorder::Texts(int slot) const {
  std::vector<std::string> texts;
  for (const Entry& entry : m_entries)
    if (entry.slot == slot) texts.push_back(entry.text);
  return texts;
}

std::vector<int> StatusRecorder::Slots() const {
  std::vector<int> slots;
  for (const Entry& entry : m_entries) slots.push_back(entry.slot);
  return slots;
}

namespace {

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace

void RunOnWorkers(const std::vector<std::function<void()>>& work) {
  // Each worker lowers the count after its piece and wakes the waiting GUI thread, so the wait's
  // condition is checked again.
  std::atomic<std::size_t> running{work.size()};
  std::vector<std::thread> threads;
  for (const auto& piece : work)
    threads.emplace_back([&running, &piece] {
      piece();
      --running;
      win32::WakeGuiWaiters();
    });
  // The workers send their status texts to the recorder's window, and this thread serves those
  // calls while it waits.
  win32::WaitServingSentCalls([&running] { return running == 0; });
  // Joining orders everything the workers did before what the test reads next.
  for (std::thread& thread : threads) thread.join();
}

void JobTest::SetUp() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The folder is unique per process and test, for example
  // downloader_job-1234-DownloadTest.HandsThePortAndBootRecords. It is removed first so an earlier
  // run's files do not remain.
  workDir = fs::temp_directory_path() / ("downloader_job-" + std::to_string(getpid()) + "-" +
                                         test->test_suite_name() + "." + test->name());
  fs::remove_all(workDir);
  fs::create_directories(workDir / "modules");
  // The simulated modules and Library.ini live in this folder.
  setenv("MODULE_SIM_DIR", (workDir / "modules").c_str(), 1);
  win32::SetClockSpeedup(1000);
  vendor_sim::BromResetSim();
  vendor_sim::EngResetSim();
  g_stopWord.Set(0);
  g_engResetTable[0] = 6;  // a factory reset of an earlier test may have set it
  module = MakeModule(kCom);
  PrepareJob(job, kCom, kSlot);
}

void JobTest::TearDown() {
  // Exchanged with 0 so the globals are cleared before the handles are destroyed. Where
  // LoadDownloadSetup never ran, both are 0.
  BromDlHandle dl = g_hDlHandle.exchange(0);
  BromDaHandle da = g_hDaHandle.exchange(0);
  BromDestroyDlHandle(&dl);
  BromDestroyDaHandle(&da);
  win32::SetClockSpeedup(1);
  fs::remove_all(workDir);
}

std::unique_ptr<vendor_sim::SimModule> JobTest::MakeModule(int com) {
  auto made = std::make_unique<vendor_sim::SimModule>(com);
  for (const char* stage : {"BootMs", "DaMs", "DownloadMs", "FormatMs", "EngConnectMs", "DeleteMs",
                            "CalItemMs", "FactoryResetMs"})
    made->Set("Timing", stage, "10");
  return made;
}

void JobTest::SetLibraryResult(const char* call, const char* codes) const {
  WritePrivateProfileStringA("Results", call, codes, (workDir / "modules" / "Library.ini").c_str());
}

void JobTest::PrepareJob(CDownloadJob& target, int com, int slot) const {
  target.m_nPortSlot = slot;
  target.m_hViewWnd = recorder.Window();
  target.m_nComNumber = com;
  target.m_nChipCode = kModuleChip;
  target.m_nClockCode = 2;
  target.m_nBaudCode = 3;
  target.m_nFormatMode = 2;
  target.m_nOperation = 7;
  target.m_nFlashType = 0;
  const std::string folder = workDir.string() + "\\CalData\\Port" + std::to_string(slot) + "\\";
  target.m_strCalFolder = folder.c_str();
  target.m_strCalFile = (workDir.string() + "\\BR.ini").c_str();
}

void JobTest::SetNvNames(CDownloadJob& target, std::initializer_list<const char*> names) {
  target.m_nNvCount = 0;
  // The names replace any earlier list, and each is cut to fit kNvNameSize together with its
  // terminator.
  for (const char* name : names)
    std::snprintf(target.m_szNvNames[target.m_nNvCount++], CDownloadJob::kNvNameSize, "%s", name);
}

void JobTest::LoadDownloadSetup() {
  vendor_sim::WriteDaFile((workDir / "DA.bin").string());
  WriteFile(workDir / "ROM.bin", "firmware image");
  WriteFile(workDir / "scatter.txt", "SCATTER 1\nFIRMWARE 0x00000000 ROM.bin\n");
  BromDaHandle da = 0;
  BromDlHandle dl = 0;
  BromCreateDaHandle(&da);
  BromCreateDlHandle(&dl);
  // A failed ASSERT returns from this function only. The handles then stay local and the globals
  // keep 0.
  ASSERT_EQ(BromLoadDa(da, (workDir / "DA.bin").c_str(), 1), BROM_OK);
  BromSetDlOption(dl, 1);
  const std::string scatter = (workDir / "scatter.txt").string();
  ASSERT_EQ(BromLoadScatter(dl, scatter.c_str()), BROM_OK);
  ASSERT_EQ(BromCheckScatter(dl, scatter.c_str(), 3, 1), BROM_OK);
  BromRomInfo roms[20] = {};
  ASSERT_EQ(BromGetRomInfo(dl, roms, 20), BROM_OK);
  ASSERT_EQ(BromSetRomFile(dl, 0, roms[0].filePath), BROM_OK);
  BromEnableRom(dl, 0, 1);
  // A NAND download needs one.
  WriteFile(workDir / "BootLoader.bin", "boot loader");
  ASSERT_EQ(BromLoadBootLoader(dl, (workDir / "BootLoader.bin").c_str()), BROM_OK);
  BromEnableBootLoader(dl, 1);
  // The handles are published only once everything has loaded, for the job and for TearDown.
  g_hDaHandle = da;
  g_hDlHandle = dl;
}

std::string EngErrorLine(const char* format, int code) {
  char text[256];
  // The format takes the error text and then the code: for example, "EngErr: %s(%d)" with 9 gives
  // "EngErr: <text>(9)".
  std::snprintf(text, sizeof text, format, EngErrorText(code), code);
  return text;
}

std::string BromErrorLine(int code) {
  char text[256];
  std::snprintf(text, sizeof text, "Error: %s(%d)", BromErrorText(code), code);
  return text;
}
