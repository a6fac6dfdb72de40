// Shared set-up of the stand-in libraries' tests: a fresh folder of simulated modules, a
// sped-up clock, a loaded download set-up and the records of one download.
#pragma once

#include <brom.h>
#include <engdll.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vendor_sim.h>
#include <win32/clock.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vendor_test {

namespace fs = std::filesystem;

// Parent folders are created first. Binary mode writes the bytes exactly as given, CRLF included.
inline void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Returns an empty string when the file cannot be opened.
inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and test name make each test's folder unique, even across parallel processes;
    // remove_all first clears any folder left by an earlier run that crashed.
    root_ = fs::temp_directory_path() /
            ("vendor-sim-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "modules");
    // MODULE_SIM_DIR points both libraries at this test's modules folder.
    setenv("MODULE_SIM_DIR", (root_ / "modules").c_str(), 1);
    // With a speedup of 1000, a timing of 3000000 ms in Module.ini lasts three seconds.
    win32::SetClockSpeedup(1000);
    // Both sims drop the state and call logs of earlier tests.
    vendor_sim::BromResetSim();
    vendor_sim::EngResetSim();
  }
  void TearDown() override {
    unsetenv("MODULE_SIM_DIR");
    fs::remove_all(root_);
  }

  // Returns an object for module comNumber in this test's folder; creating it is what makes the
  // module exist for a connect.
  vendor_sim::SimModule Module(int comNumber) const {
    return vendor_sim::SimModule(comNumber, (root_ / "modules").string());
  }

  fs::path root_;
};

// Download agent, a scatter file naming ROM images and the images, loaded into two handles
// in the order the downloader uses.
class DownloadSetup {
 public:
  // ROM i gets address i followed by six zeros, so ROM1 sits at 0x1000000, and its image ROMi.bin
  // is written beside the scatter. The handles are then loaded in the downloader's order: DA,
  // option, scatter, check, table, files, enable.
  explicit DownloadSetup(const fs::path& dir, int romCount = 2, const std::string& chips = {}) {
    vendor_sim::WriteDaFile((dir / "TK_Unified_DA.bin").string(), chips);
    std::string scatter = "SCATTER 1\n";
    for (int i = 0; i < romCount; ++i) {
      const std::string name = "ROM" + std::to_string(i);
      scatter += name + " 0x" + std::to_string(i) + "000000 " + name + ".bin\n";
      WriteText(dir / (name + ".bin"), "image of " + name);
    }
    WriteText(dir / "scatter.txt", scatter);
    const std::string scatterPath = (dir / "scatter.txt").string();
    EXPECT_EQ(BromCreateDaHandle(&da), BROM_OK);
    EXPECT_EQ(BromCreateDlHandle(&dl), BROM_OK);
    EXPECT_EQ(BromLoadDa(da, (dir / "TK_Unified_DA.bin").c_str(), 1), BROM_OK);
    EXPECT_EQ(BromSetDlOption(dl, 1), BROM_OK);
    EXPECT_EQ(BromLoadScatter(dl, scatterPath.c_str()), BROM_OK);
    EXPECT_EQ(BromCheckScatter(dl, scatterPath.c_str(), 3, 1), BROM_OK);
    std::vector<BromRomInfo> table(20);
    EXPECT_EQ(BromGetRomInfo(dl, table.data(), 20), BROM_OK);
    for (int i = 0; i < romCount; ++i) {
      // Each file path is taken from the ROM table, so it is the resolved path beside the scatter.
      EXPECT_EQ(BromSetRomFile(dl, i, table[static_cast<std::size_t>(i)].filePath), BROM_OK);
      EXPECT_EQ(BromEnableRom(dl, i, 1), BROM_OK);
    }
  }
  ~DownloadSetup() {
    BromDestroyDaHandle(&da);
    BromDestroyDlHandle(&dl);
  }
  // The destructor destroys both handles, so a copy would destroy them twice.
  DownloadSetup(const DownloadSetup&) = delete;
  DownloadSetup& operator=(const DownloadSetup&) = delete;

  BromDaHandle da = 0;
  BromDlHandle dl = 0;
};

// A one-way signal between threads. Waits are long and only guard against a hang.
class Flag {
 public:
  void Set() {
    // set_ changes under the lock, so a waiter testing the predicate cannot miss it.
    std::lock_guard lock(mutex_);
    set_ = true;
    changed_.notify_all();
  }
  bool Wait() {
    std::unique_lock lock(mutex_);
    // The predicate covers both spurious wakeups and a Set that came before Wait; false means 60
    // seconds passed without a Set.
    return changed_.wait_for(lock, std::chrono::seconds(60), [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

// What the callbacks of one download saw.
struct Progress {
  std::mutex mutex;
  std::vector<std::string> texts;
  std::function<void(const std::string&)> onText;  // runs after the text was noted

  // The text is noted under the lock and onText runs outside it, so a callback may block, as
  // ModuleOwnerTest's does, without blocking Texts().
  void Note(const std::string& text) {
    {
      std::lock_guard lock(mutex);
      texts.push_back(text);
    }
    if (onText) onText(text);
  }
  // Returns a copy made under the lock, so the caller never reads a vector the download thread is
  // still adding to.
  std::vector<std::string> Texts() {
    std::lock_guard lock(mutex);
    return texts;
  }
};

// The five records of one download, filled as the downloader fills them.
struct DownloadRecords {
  // Every callback gets the same Progress through its own context pointer and notes one text.
  DownloadRecords(int comNumber, const DownloadSetup& setup, Progress* progress) {
    port.comNumber = static_cast<std::uint8_t>(comNumber);
    port.baudCode = 4;
    port.readTimeoutMs = port.writeTimeoutMs = 0x0FFFFFFF;
    boot.chipCode = 254;
    boot.clockCode = 1;
    boot.afterBootEnable = 1;
    boot.daHandle = setup.da;
    boot.onDaStart = [](void* context) {
      static_cast<Progress*>(context)->Note("DA start");
      return 0;
    };
    boot.daStartContext = progress;
    boot.onDaProgress = [](std::uint32_t percent, std::uint32_t, std::uint32_t, void* context) {
      static_cast<Progress*>(context)->Note("DA " + std::to_string(percent));
      return 0;
    };
    boot.daProgressContext = progress;
    // boot points at this object's own bootFlags, so a copy of the records would still point at
    // the original's field.
    boot.bootFlags = &bootFlags;
    download.dlHandle = setup.dl;
    download.onDownloadStart = [](void* context) {
      static_cast<Progress*>(context)->Note("Download start");
      return 0;
    };
    download.downloadStartContext = progress;
    download.onDownloadProgress = [](std::uint32_t percent, std::uint32_t, std::uint32_t,
                                     void* context) {
      static_cast<Progress*>(context)->Note("Download " + std::to_string(percent));
      return 0;
    };
    download.downloadProgressContext = progress;
    download.formatEnable = 1;
    download.formatBegin = 0x00E00000;
    // The format range starts at 0x00E00000 and runs 0x00200000 bytes, ending at 0x01000000.
    download.formatLength = 0x00200000;
    download.onFormatStart = [](std::uint32_t nand, std::uint32_t begin, std::uint32_t length,
                                void* context) {
      char text[64];
      // A text such as "Format start 0 0x00E00000 0x00200000"; 64 bytes holds it whole for any
      // values.
      std::snprintf(text, sizeof text, "Format start %u 0x%08X 0x%08X", nand, begin, length);
      static_cast<Progress*>(context)->Note(text);
      return 0;
    };
    download.formatStartContext = progress;
    download.onFormatProgress = [](std::uint32_t percent, void* context) {
      static_cast<Progress*>(context)->Note("Format " + std::to_string(percent));
      return 0;
    };
    download.formatProgressContext = progress;
  }

  std::int32_t Run() {
    // stopWord is passed by address, so Stop on another thread reaches the running job.
    return BromDownloadJob(&port, &boot, &bootResult, &download, &downloadResult, &stopWord);
  }
  void Stop() { __atomic_store_n(&stopWord, 9876, __ATOMIC_RELEASE); }

  BromPortRecord port{};
  BromBootRecord boot{};
  BromBootResult bootResult{};
  BromDownloadRecord download{};
  BromDownloadResult downloadResult{};
  std::uint32_t bootFlags = 0x7FF;
  std::int32_t stopWord = 0;
};

}  // namespace vendor_test
