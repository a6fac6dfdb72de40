/*
 * Runs the simulated download library end to end through SimTest's helpers. Module sets up a
 * simulated module on a COM number, DownloadSetup prepares the agent and download handles, and
 * DownloadRecords holds one job's records and runs it. Progress collects each stage's texts and
 * can call back on each one. The tests check the stage texts and the module's files after a job,
 * and the simulator's capture of the records. They also drive injected result codes, refusals,
 * stopping, format areas, two jobs at once, busy handles during a job, the sample data and the
 * debug log.
 */
#include <sys/stat.h>

#include <cstring>
#include <thread>

#include "VendorTestSupport.h"

namespace vendor_test {
namespace {

class BromDownloadTest : public SimTest {};

// With two ROMs the job runs the DA, download and format stages in order, each reporting its start
// and then 10 to 100 percent; the format start text also carries the format area's begin and
// length.
TEST_F(BromDownloadTest, GoodDownloadReportsEveryStageAndWritesTheFirmware) {
  const auto module = Module(5);
  // The records enter the job with chip code 254, as the capture shows, and the job writes the
  // module's 12 back into them.
  module.Set("Module", "ChipCode", "12");
  DownloadSetup setup(root_, 2);
  Progress progress;
  DownloadRecords records(5, setup, &progress);

  ASSERT_EQ(records.Run(), BROM_OK);

  const std::vector<std::string> expected = {"DA start",
                                             "DA 10",
                                             "DA 20",
                                             "DA 30",
                                             "DA 40",
                                             "DA 50",
                                             "DA 60",
                                             "DA 70",
                                             "DA 80",
                                             "DA 90",
                                             "DA 100",
                                             "Download start",
                                             "Download 10",
                                             "Download 20",
                                             "Download 30",
                                             "Download 40",
                                             "Download 50",
                                             "Download 60",
                                             "Download 70",
                                             "Download 80",
                                             "Download 90",
                                             "Download 100",
                                             "Format start 0 0x00E00000 0x00200000",
                                             "Format 10",
                                             "Format 20",
                                             "Format 30",
                                             "Format 40",
                                             "Format 50",
                                             "Format 60",
                                             "Format 70",
                                             "Format 80",
                                             "Format 90",
                                             "Format 100"};
  EXPECT_EQ(progress.Texts(), expected);
  EXPECT_EQ(records.boot.chipCode, 12) << "chip detection writes the module's chip back";
  EXPECT_EQ(ReadText(module.FirmwarePath("ROM0.bin")), "image of ROM0");
  EXPECT_EQ(ReadText(module.FirmwarePath("ROM1.bin")), "image of ROM1");
  const std::string summary = ReadText(module.FirmwarePath("Download.ini"));
  EXPECT_NE(summary.find("Status=complete"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Begin=0x00E00000"), std::string::npos) << summary;

  // The simulator keeps the records of the last job on COM5 as they were when handed in, before
  // the job changed them.
  vendor_sim::DownloadCapture capture{};
  ASSERT_TRUE(vendor_sim::BromLastDownload(5, &capture));
  EXPECT_EQ(capture.boot.chipCode, 254) << "the capture keeps the records as handed in";
  EXPECT_EQ(capture.port.baudCode, 4);
  EXPECT_EQ(capture.download.formatLength, 0x00200000u);
  EXPECT_EQ(capture.bootFlagsValue, 0x7FFu);
  EXPECT_EQ(capture.result, BROM_OK);
}

TEST_F(BromDownloadTest, NoFormatStageWhenFormatIsOff) {
  Module(5);
  DownloadSetup setup(root_, 1);
  Progress progress;
  DownloadRecords records(5, setup, &progress);
  // formatEnable 0 leaves out the whole format stage, its start text included.
  records.download.formatEnable = 0;

  ASSERT_EQ(records.Run(), BROM_OK);
  for (const std::string& text : progress.Texts())
    EXPECT_EQ(text.find("Format"), std::string::npos);
}

// The hook's context, as the downloader passes it: byte 4 of the boot result.
struct HookSeen {
  // Stays 0 unless the hook copies the version in.
  std::uint32_t hwVersion = 0;
  // -1 shows that the hook never wrote.
  std::int32_t writeResult = -1;
};

TEST_F(BromDownloadTest, AfterBootHookSeesTheHardwareVersionAndWritesTargetWords) {
  Module(6).Set("Module", "HwVersion", "4");
  DownloadSetup setup(root_, 1);
  Progress progress;
  DownloadRecords records(6, setup, &progress);
  // Static because the hook is a lambda without captures, which can only reach state like this.
  static HookSeen seen;
  seen = {};
  // The context points 4 bytes into bootResult, so the hook's read at context + 72 is byte 76 of
  // bootResult, where the module's HwVersion is expected.
  records.boot.afterBootContext = reinterpret_cast<std::uint8_t*>(&records.bootResult) + 4;
  records.boot.onAfterBoot = [](std::uint32_t target, std::uint32_t port, void* context) {
    std::memcpy(&seen.hwVersion, static_cast<std::uint8_t*>(context) + 72, 4);
    const std::uint32_t values[2] = {12, 2};
    // Two words from 0x80120128 on; the second lands 4 bytes higher, at 0x8012012C.
    seen.writeResult = BromWriteTargetWord(target, port, 0x80120128, values, 2);
    return 0;
  };

  ASSERT_EQ(records.Run(), BROM_OK);

  EXPECT_EQ(seen.hwVersion, 4u);
  EXPECT_EQ(seen.writeResult, BROM_OK);
  const auto writes = vendor_sim::BromTargetWrites(6);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].address, 0x80120128u);
  EXPECT_EQ(writes[0].value, 12u);
  EXPECT_EQ(writes[1].address, 0x8012012Cu);
  EXPECT_EQ(writes[1].value, 2u);
  const std::uint32_t value = 1;
  EXPECT_EQ(BromWriteTargetWord(1, 6, 0x80120014, &value, 1), BROM_ERROR_INVALID_HANDLE)
      << "writes are refused once the job has ended";
}

// codes is set as the module's BromDownloadJob result, and stage as the stage it applies to unless
// empty; the case runs once for each entry of results.
struct InjectedCase {
  std::string codes;
  std::string stage;
  std::vector<std::int32_t> results;  // of successive downloads
  std::uint8_t mspErrorCode;          // of the last download's boot result
  bool hookCalled;                    // in the last download
};

class BromInjectionTest : public SimTest, public ::testing::WithParamInterface<InjectedCase> {};

TEST_P(BromInjectionTest, InjectedCodesEndTheJob) {
  const InjectedCase& injected = GetParam();
  const auto module = Module(7);
  module.SetResult("BromDownloadJob", injected.codes);
  if (!injected.stage.empty()) module.SetResult("BromDownloadJobStage", injected.stage);
  module.Set("Module", "MspErrorCode", "31");
  DownloadSetup setup(root_, 1);
  // Static for the same reason as HookSeen: the captureless hook reaches it only this way.
  static bool hookCalled;
  // Every run shares the one setup but gets fresh records and progress.
  for (const std::int32_t expected : injected.results) {
    Progress progress;
    DownloadRecords records(7, setup, &progress);
    hookCalled = false;
    records.boot.onAfterBoot = [](std::uint32_t, std::uint32_t, void*) {
      hookCalled = true;
      return 0;
    };
    EXPECT_EQ(records.Run(), expected);
    EXPECT_EQ(records.bootResult.mspErrorCode, injected.mspErrorCode);
    EXPECT_EQ(hookCalled, injected.hookCalled);
  }
}

// 1011 at the DA stage fails after the hook with MSP error 0, while 6001 without a stage fails
// before the hook with the module's 31. 6001 at the format stage fails after the hook, also with
// 31, and 4321 at the end stage comes back unchanged. With "1011,0" only the first run fails and
// the next two succeed.
INSTANTIATE_TEST_SUITE_P(
    Codes, BromInjectionTest,
    ::testing::Values(InjectedCase{"1011", "da", {1011}, 0, true},
                      InjectedCase{"6001", "", {6001}, 31, false},
                      InjectedCase{"6001", "format", {6001}, 31, true},
                      InjectedCase{"4321", "end", {4321}, 0, true},
                      InjectedCase{"1011,0", "download", {1011, BROM_OK, BROM_OK}, 0, true}));

TEST_F(BromDownloadTest, RefusesWhatItCannotDownload) {
  // The third argument lists the chips the agent serves, 1 and 2 here.
  DownloadSetup setup(root_, 1, "1,2");
  Progress progress;
  {
    DownloadRecords records(9, setup, &progress);
    EXPECT_EQ(records.Run(), BROM_ERROR_NO_MODULE) << "no COM9 folder";
  }
  // From here on the module exists but reports its default chip, which the agent does not serve.
  Module(9);
  {
    DownloadRecords records(9, setup, &progress);
    EXPECT_EQ(records.Run(), BROM_ERROR_DA_CHIP_MISMATCH) << "the agent serves chips 1 and 2";
  }
  // The module now reports chip 2, which the agent serves, but the records below ask for chip 1.
  Module(9).Set("Module", "ChipCode", "2");
  {
    DownloadRecords records(9, setup, &progress);
    records.boot.chipCode = 1;
    EXPECT_EQ(records.Run(), BROM_ERROR_CHIP_MISMATCH);
  }
  {
    DownloadRecords records(9, setup, &progress);
    // A zero agent handle in the records is refused.
    records.boot.daHandle = 0;
    EXPECT_EQ(records.Run(), BROM_ERROR_INVALID_HANDLE);
  }
  // Disabling ROM 0, the only ROM, leaves nothing to download.
  ASSERT_EQ(BromEnableRom(setup.dl, 0, 0), BROM_OK);
  {
    DownloadRecords records(9, setup, &progress);
    EXPECT_EQ(records.Run(), BROM_ERROR_NO_ROM_ENABLED);
  }
}

TEST_F(BromDownloadTest, StopWordEndsTheJobEarly) {
  const auto module = Module(5);
  DownloadSetup setup(root_, 1);
  Progress progress;
  DownloadRecords records(5, setup, &progress);
  // The stop request is made from inside the progress callback at 30 percent of the download
  // stage.
  progress.onText = [&](const std::string& text) {
    if (text == "Download 30") records.Stop();
  };

  EXPECT_EQ(records.Run(), BROM_ERROR_STOPPED);

  // No stage text follows the stop.
  EXPECT_EQ(progress.Texts().back(), "Download 30");
  const std::string summary = ReadText(module.FirmwarePath("Download.ini"));
  // The summary keeps its writing status, and ROM0.bin does not exist afterwards.
  EXPECT_NE(summary.find("Status=writing"), std::string::npos) << summary;
  EXPECT_FALSE(fs::exists(module.FirmwarePath("ROM0.bin")));
}

TEST_F(BromDownloadTest, FormatErasesItsAreaOfTheRomsAndTheFileSystemInIt) {
  struct Case {
    const char* name;
    std::uint32_t begin;
    std::uint32_t length;
    const char* rom1;  // ROM1 lies at 0x01000000: "image of ROM1"
    bool fileSystemErased;
  };
  // ROM1 is 13 bytes at 0x01000000, so 4 bytes from 0x01000002 turn "image of ROM1" into "im",
  // four 0xFF bytes and "of ROM1", while 0x0100000D lies just past its last byte. The first two
  // cases show that even the file system's last byte alone erases it.
  const Case cases[] = {
      {"AreaOfTheFileSystem", 0x00E00000, 0x00200000, "image of ROM1", true},
      {"LastByteOfTheFileSystemOnly", 0x00FFFFFF, 1, "image of ROM1", true},
      {"FromTheThirdByteOfTheRom", 0x01000002, 4, "im\xFF\xFF\xFF\xFFof ROM1", false},
      {"JustAfterTheRom", 0x0100000D, 16, "image of ROM1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto module = Module(5);
    // A file on Z: stands for the file system's content; the drive's folder itself must remain.
    module.AddFile("Z:\\user\\photo.jpg", "photo");
    module.SetCalItem("IMEI", "imei");
    DownloadSetup setup(root_, 2);
    Progress progress;
    DownloadRecords records(5, setup, &progress);
    records.download.formatBegin = c.begin;
    records.download.formatLength = c.length;

    ASSERT_EQ(records.Run(), BROM_OK);

    EXPECT_EQ(ReadText(module.FirmwarePath("ROM0.bin")), "image of ROM0");
    EXPECT_EQ(ReadText(module.FirmwarePath("ROM1.bin")), c.rom1);
    EXPECT_EQ(module.HasFile("Z:\\user\\photo.jpg"), !c.fileSystemErased);
    EXPECT_TRUE(fs::is_directory(fs::path(module.Dir()) / "Z")) << "the root stays";
    EXPECT_EQ(module.CalItem("IMEI"), "imei") << "calibration data lies outside the area";
  }
}

TEST_F(BromDownloadTest, TheModuleTellsWhereItsFileSystemLies) {
  const auto module = Module(5);
  // Moves the file system to 0x02000000 through 0x07FFFFFF, outside the default format area, so
  // the first job keeps the file.
  module.Set("Module", "FileSystemBegin", "0x02000000");
  module.Set("Module", "FileSystemLength", "0x06000000");
  module.AddFile("C:\\user\\photo.jpg", "photo");
  DownloadSetup setup(root_, 1);
  Progress progress;
  DownloadRecords records(5, setup, &progress);
  ASSERT_EQ(records.Run(), BROM_OK);
  EXPECT_TRUE(module.HasFile("C:\\user\\photo.jpg")) << "the NOR area misses it";

  DownloadRecords nand(5, setup, &progress);
  // A NAND download whose format area covers the moved file system.
  nand.download.nandFlash = 1;
  nand.download.formatBegin = 0x02000000;
  nand.download.formatLength = 0x06000000;
  // A NAND module needs its boot loader: without one the job writes and formats nothing.
  ASSERT_EQ(nand.Run(), BROM_ERROR_NO_BOOT_LOADER);
  EXPECT_TRUE(module.HasFile("C:\\user\\photo.jpg"));
  WriteText(root_ / "BootLoader.bin", "boot loader");
  // With a boot loader loaded into the setup, the same records run again and now format the area.
  ASSERT_EQ(BromLoadBootLoader(setup.dl, (root_ / "BootLoader.bin").c_str()), BROM_OK);
  ASSERT_EQ(nand.Run(), BROM_OK);
  EXPECT_FALSE(module.HasFile("C:\\user\\photo.jpg"));
}

// Each job's download stage waits until the other job has reached its own: a library that
// made one port wait for another would never get both there.
TEST_F(BromDownloadTest, DownloadsOnTwoPortsOverlap) {
  Module(5);
  Module(6);
  DownloadSetup setup(root_, 1);
  // One flag per job, set when that job's download stage starts.
  Flag started[2];
  bool sawOther[2] = {false, false};
  const auto run = [&](int index, int comNumber, std::int32_t* result) {
    Progress progress;
    // index is copied so that each job's callback keeps its own.
    progress.onText = [&, index](const std::string& text) {
      if (text != "Download start") return;
      started[index].Set();
      // The result of waiting for the other job's flag is kept for the checks below.
      sawOther[index] = started[1 - index].Wait();
    };
    DownloadRecords records(comNumber, setup, &progress);
    *result = records.Run();
  };
  std::int32_t results[2] = {-1, -1};
  std::thread com5(run, 0, 5, &results[0]);
  std::thread com6(run, 1, 6, &results[1]);
  com5.join();
  com6.join();

  EXPECT_TRUE(sawOther[0]);
  EXPECT_TRUE(sawOther[1]);
  EXPECT_EQ(results[0], BROM_OK);
  EXPECT_EQ(results[1], BROM_OK);
}

TEST_F(BromDownloadTest, SetUpIsBusyWhileAJobRunsAndTheJobKeepsItsHandles) {
  Module(5);
  auto setup = std::make_unique<DownloadSetup>(root_, 1);
  const std::string da = (root_ / "TK_Unified_DA.bin").string();
  const std::string scatter = (root_ / "scatter.txt").string();
  const std::string rom = (root_ / "ROM0.bin").string();
  Flag running;
  Flag release;
  std::int32_t result = -1;
  std::thread job([&] {
    Progress progress;
    progress.onText = [&](const std::string& text) {
      if (text != "DA start") return;
      running.Set();
      // Holds the job inside its DA stage until release is set, so the calls below run while the
      // job is busy.
      release.Wait();
    };
    DownloadRecords records(5, *setup, &progress);
    result = records.Run();
  });
  ASSERT_TRUE(running.Wait());

  // Every call that would change the agent, scatter, ROM files or boot loader answers BROM_BUSY,
  // while reading the ROM count still works.
  EXPECT_EQ(BromLoadDa(setup->da, da.c_str(), 1), BROM_BUSY);
  EXPECT_EQ(BromLoadScatter(setup->dl, scatter.c_str()), BROM_BUSY);
  EXPECT_EQ(BromCheckScatter(setup->dl, scatter.c_str(), 3, 1), BROM_BUSY);
  EXPECT_EQ(BromSetRomFile(setup->dl, 0, rom.c_str()), BROM_BUSY);
  EXPECT_EQ(BromLoadBootLoader(setup->dl, rom.c_str()), BROM_BUSY);
  std::uint16_t count = 0;
  EXPECT_EQ(BromGetRomCount(setup->dl, &count), BROM_OK);
  EXPECT_EQ(count, 1);
  {
    Progress progress;
    // A second job on the same port is refused while the first runs.
    DownloadRecords second(5, *setup, &progress);
    EXPECT_EQ(second.Run(), BROM_ERROR_PORT_IN_USE);
  }
  // A reload destroys the handles under the running job.
  BromDaHandle oldDa = setup->da;
  // Destroying clears the handle it was given.
  EXPECT_EQ(BromDestroyDaHandle(&setup->da), BROM_OK);
  EXPECT_EQ(setup->da, 0u);
  EXPECT_EQ(BromDestroyDaHandle(&oldDa), BROM_ERROR_INVALID_HANDLE)
      << "a second destroy is harmless";
  EXPECT_EQ(BromDestroyDlHandle(&setup->dl), BROM_OK);
  BromDaHandle newDa = 0;
  EXPECT_EQ(BromCreateDaHandle(&newDa), BROM_OK);
  // A freshly created agent handle is busy too while the job runs.
  EXPECT_EQ(BromLoadDa(newDa, da.c_str(), 1), BROM_BUSY);

  release.Set();
  job.join();
  // The job still finishes after its handles were destroyed.
  EXPECT_EQ(result, BROM_OK);
  EXPECT_EQ(BromLoadDa(newDa, da.c_str(), 1), BROM_OK) << "not busy once the job ended";
  BromDestroyDaHandle(&newDa);
}

// The samples that the demo uses: download agent, scatter file, images and a module on COM3.
TEST_F(BromDownloadTest, SamplesDownloadIntoTheSampleModule) {
  // The sample modules are copied into root_ so that the job on COM3 writes into the test's own
  // folder and not into the samples.
  const fs::path samples = VENDOR_SAMPLES_DIR;
  fs::copy(samples / "sim-modules", root_ / "modules", fs::copy_options::recursive);
  // No ROMs here: the test loads everything itself from the samples.
  DownloadSetup setup(root_, 0);
  const std::string scatter = (samples / "scatter.txt").string();
  ASSERT_EQ(BromLoadDa(setup.da, (samples / "TK_Unified_DA.bin").c_str(), 1), BROM_OK);
  ASSERT_EQ(BromLoadScatter(setup.dl, scatter.c_str()), BROM_OK);
  ASSERT_EQ(BromCheckScatter(setup.dl, scatter.c_str(), 3, 1), BROM_OK);
  // Room for 20 entries, of which only the first two are set up.
  std::vector<BromRomInfo> table(20);
  ASSERT_EQ(BromGetRomInfo(setup.dl, table.data(), 20), BROM_OK);
  for (int i = 0; i < 2; ++i) {
    // Each ROM gets the file path that the scatter file gave it.
    ASSERT_EQ(BromSetRomFile(setup.dl, i, table[static_cast<std::size_t>(i)].filePath), BROM_OK);
    ASSERT_EQ(BromEnableRom(setup.dl, i, 1), BROM_OK);
  }
  ASSERT_EQ(BromLoadBootLoader(setup.dl, (samples / "BootLoader.bin").c_str()), BROM_OK);
  ASSERT_EQ(BromEnableBootLoader(setup.dl, 1), BROM_OK);
  Progress progress;
  DownloadRecords records(3, setup, &progress);

  EXPECT_EQ(records.Run(), BROM_OK);
  // The sample module reports chip 7 and hardware version 4.
  EXPECT_EQ(records.boot.chipCode, 7);
  EXPECT_EQ(records.bootResult.hwVersion, 4u);
  const vendor_sim::SimModule module = Module(3);
  ASSERT_FALSE(ReadText(samples / "FIRMWARE.bin").empty());
  EXPECT_EQ(ReadText(module.FirmwarePath("FIRMWARE.bin")), ReadText(samples / "FIRMWARE.bin"));
  EXPECT_EQ(ReadText(module.FirmwarePath("BootLoader.bin")), ReadText(samples / "BootLoader.bin"));
}

// A FIFO where the log should be: the calls go on without a log instead of waiting for a
// reader of the FIFO.
TEST_F(BromDownloadTest, DebugLogInPlaceOfAFifoIsLeftOut) {
  const fs::path previous = fs::current_path();
  fs::current_path(root_);
  // The log's name is relative, so it lies in the current folder, root_.
  ASSERT_EQ(::mkfifo("BromDebug.log", 0666), 0);
  BromDaHandle da = 0;
  BromDebugLogOn();
  EXPECT_EQ(BromCreateDaHandle(&da), BROM_OK);
  BromDebugLogOff();
  BromDestroyDaHandle(&da);
  // The FIFO is still in place, so the library neither waited on it nor replaced it.
  EXPECT_TRUE(fs::is_fifo("BromDebug.log"));
  fs::current_path(previous);
}

TEST_F(BromDownloadTest, DebugLogWritesCallsWhileOn) {
  const fs::path previous = fs::current_path();
  fs::current_path(root_);
  BromDaHandle da = 0;
  BromDebugLogOn();
  BromCreateDaHandle(&da);
  const BromDaHandle created = da;
  BromDebugLogOff();
  BromDestroyDaHandle(&da);
  fs::current_path(previous);

  const std::string log = ReadText(root_ / "BromDebug.log");
  // A logged call shows its name, the handle's value and the result.
  EXPECT_NE(log.find("BromCreateDaHandle(" + std::to_string(created) + ") = 0"), std::string::npos)
      << log;
  // The destroy ran after BromDebugLogOff and so is not in the log.
  EXPECT_EQ(log.find("BromDestroyDaHandle"), std::string::npos) << log;
}

}  // namespace
}  // namespace vendor_test
