// One owner per module across both libraries: a download and an engineering-mode connection
// never run on one module at once.
#include <sys/wait.h>

#include <thread>

#include "VendorTestSupport.h"

namespace vendor_test {
namespace {

class ModuleOwnerTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_EQ(EngGetHandle(&eng_), ENG_OK);
  }
  void TearDown() override {
    EngDisconnect(eng_);
    SimTest::TearDown();
  }

  // Unlike EngTest, timeoutMs is left at 0 and the report is thrown away.
  std::int32_t Connect(int comNumber) {
    EngConnectRequest request{};
    request.comNumber = static_cast<std::uint32_t>(comNumber);
    request.chipCode = 254;
    request.clockCode = 1;
    EngConnectReport report{};
    return EngConnect(eng_, &request, &stopWord_, &report);
  }

  EngHandle eng_ = 0;
  std::int32_t stopWord_ = 0;
};

TEST_F(ModuleOwnerTest, AConnectedModuleRefusesADownloadUntilItIsLeft) {
  Module(5);
  Module(6);
  DownloadSetup setup(root_, 1);
  ASSERT_EQ(Connect(5), ENG_OK);
  Progress progress;
  DownloadRecords onConnected(5, setup, &progress);
  // Module 5, held by the Eng connection, refuses the download and no callback runs.
  EXPECT_EQ(onConnected.Run(), BROM_ERROR_PORT_IN_USE);
  EXPECT_TRUE(progress.Texts().empty()) << "a refused download does not start";
  DownloadRecords onOther(6, setup, &progress);
  EXPECT_EQ(onOther.Run(), BROM_OK) << "other modules stay free";

  ASSERT_EQ(EngDisconnect(eng_), ENG_OK);
  DownloadRecords afterLeave(5, setup, &progress);
  EXPECT_EQ(afterLeave.Run(), BROM_OK);
}

TEST_F(ModuleOwnerTest, ARunningDownloadRefusesAConnectUntilItEnds) {
  // 600000 ms is 0.6 seconds on the fast clock; the stop ends the download sooner.
  Module(5).Set("Timing", "DownloadMs", "600000");
  DownloadSetup setup(root_, 1);
  Progress progress;
  DownloadRecords records(5, setup, &progress);
  Flag downloading;
  Flag checked;
  std::int32_t connectWhileDownloading = -1;
  // This runs on the download thread inside the "Download start" report. It signals, waits until
  // the connect has been tried, then stops the download, so the connect is certain to meet a
  // download that holds the module.
  progress.onText = [&](const std::string& text) {
    if (text != "Download start") return;
    downloading.Set();
    checked.Wait();
    records.Stop();
  };
  std::int32_t downloadResult = -1;
  std::thread download([&] { downloadResult = records.Run(); });
  ASSERT_TRUE(downloading.Wait());
  connectWhileDownloading = Connect(5);
  checked.Set();
  download.join();

  EXPECT_EQ(connectWhileDownloading, ENG_ERROR_PORT_IN_USE);
  EXPECT_EQ(downloadResult, BROM_ERROR_STOPPED);
  // After the stopped download returns, the module connects again.
  EXPECT_EQ(Connect(5), ENG_OK) << "the claim ends with the download";
}

// The claim is a lock in the module's folder, so an owner in another process counts too,
// and its claim ends when it dies.
TEST_F(ModuleOwnerTest, AnOwnerInAnotherProcessCountsUntilItEnds) {
  Module(5);
  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child connects with its own handle, writes 'y' or 'n', then blocks until the parent sends
  // its byte.
  if (child == 0) {
    EngHandle handle = 0;
    EngConnectRequest request{};
    request.comNumber = 5;
    EngConnectReport report{};
    std::int32_t stop = 0;
    const char connected =
        EngGetHandle(&handle) == ENG_OK && EngConnect(handle, &request, &stop, &report) == ENG_OK
            ? 'y'
            : 'n';
    char ignored = 0;
    // _exit skips destructors and atexit handlers, so no library cleanup runs; only the death of
    // the process can end its claim.
    if (::write(fromChild[1], &connected, 1) != 1 || ::read(toChild[0], &ignored, 1) < 0) {
      ::_exit(1);
    }
    ::_exit(0);  // ends without a disconnect, as a killed program would
  }
  char connected = 0;
  ASSERT_EQ(::read(fromChild[0], &connected, 1), 1);
  ASSERT_EQ(connected, 'y');
  EXPECT_EQ(Connect(5), ENG_ERROR_PORT_IN_USE);
  const char go = 'g';
  ASSERT_EQ(::write(toChild[1], &go, 1), 1);
  int status = 0;
  // Once waitpid returns, the child is gone, and so is its claim on module 5.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(Connect(5), ENG_OK);
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
}

}  // namespace
}  // namespace vendor_test
