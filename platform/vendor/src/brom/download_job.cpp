// BromDownloadJob: boots the module behind a COM port and runs the download agent, download
// and format stages on the calling thread, paced on the library clock, with the records'
// callbacks. Downloads on different COM ports run at once; nothing here holds the library
// lock while a stage runs.
#include <brom.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "brom_library.h"
#include "module_firmware.h"
#include "paced_wait.h"
#include "sim_folder.h"

namespace vendor_sim::detail {

namespace {

// A boot record carrying this chip code asks the boot stage to adopt the module's chip code
// instead of checking it.
constexpr std::int32_t kDetectChip = 254;
// Used as the module's chip code when the Module section of its settings gives no ChipCode.
constexpr std::int32_t kDefaultChip = 7;
// Each paced stage is split into this many equal waits, with one progress report after each; e.g.
// DaMs 500 gives ten 50 ms waits.
constexpr std::uint32_t kProgressSteps = 10;

// Takes what the job needs from the handles and claims the module, or says why it cannot.
// While the claim holds, the set-up calls answer BROM_BUSY.
class RunningDownload {
 public:
  // All checks run under the library mutex, in this order: plan, module presence, port claim. A
  // bad handle is therefore reported before a missing module. Only a full success counts the
  // download as running and gives it a target number mapped to its COM port, which
  // BromWriteTargetWord looks up.
  RunningDownload(int comNumber, BromDaHandle da, BromDlHandle dl, bool nandFlash)
      : comNumber_(comNumber) {
    BromLibrary& library = BromLibrary::Instance();
    std::lock_guard lock(library.mutex);
    status_ = TakePlan(library, da, dl, nandFlash);
    if (status_ != BROM_OK) return;
    if (!ModulePresent(comNumber)) {
      status_ = BROM_ERROR_NO_MODULE;
      return;
    }
    if (!library.modules.TryClaim(comNumber)) {
      status_ = BROM_ERROR_PORT_IN_USE;
      return;
    }
    ++library.runningDownloads;
    // target_ stays 0 on every failed path above, which the destructor uses to know there is
    // nothing to undo.
    target_ = ++library.lastTarget;
    library.runningTargets[target_] = comNumber;
  }

  // Undoes exactly what a successful constructor did, under the same mutex: the running count, the
  // target mapping and the port claim.
  ~RunningDownload() {
    if (target_ == 0) return;
    BromLibrary& library = BromLibrary::Instance();
    std::lock_guard lock(library.mutex);
    --library.runningDownloads;
    library.runningTargets.erase(target_);
    library.modules.Release(comNumber_);
  }

  RunningDownload(const RunningDownload&) = delete;
  RunningDownload& operator=(const RunningDownload&) = delete;

  std::int32_t Status() const { return status_; }
  std::uint32_t Target() const { return target_; }
  const DownloadPlan& Plan() const { return plan_; }

 private:
  // Checks come in a fixed order, so the first failing one decides the error: handles, agent
  // loaded, scatter loaded, each enabled ROM has an image, at least one ROM enabled, boot loader
  // image when enabled, then the NAND boot loader rule.
  std::int32_t TakePlan(BromLibrary& library, BromDaHandle da, BromDlHandle dl, bool nandFlash) {
    const auto agent = library.daHandles.find(da);
    const auto files = library.dlHandles.find(dl);
    if (agent == library.daHandles.end() || files == library.dlHandles.end()) {
      return BROM_ERROR_INVALID_HANDLE;
    }
    if (!agent->second->agent) return BROM_ERROR_NO_DA;
    const DlState& state = *files->second;
    if (!state.HasScatter()) return BROM_ERROR_NO_SCATTER;
    // The plan holds its own copy of the agent, so the run does not read the DA handle's state
    // again after the lock is released.
    plan_.agent = *agent->second->agent;
    plan_.scatterPath = state.scatterPath;
    for (const RomSlot& rom : state.roms) {
      if (!rom.enabled) continue;
      if (!rom.image) return BROM_ERROR_ROM_FILE;
      plan_.roms.push_back(rom);
    }
    if (plan_.roms.empty()) return BROM_ERROR_NO_ROM_ENABLED;
    if (state.bootLoaderEnabled) {
      if (!state.bootLoader) return BROM_ERROR_ROM_FILE;
      plan_.bootLoader = state.bootLoader;
    }
    // A NAND module starts from its boot loader: a job that has none to give it cannot
    // write one.
    if (nandFlash && !state.bootLoader) return BROM_ERROR_NO_BOOT_LOADER;
    return BROM_OK;
  }

  int comNumber_;
  std::int32_t status_ = BROM_OK;
  std::uint32_t target_ = 0;
  DownloadPlan plan_;
};

enum class Stage { Boot, Da, Download, Format, End };

// Matching ignores case, e.g. "Format" gives Format. Any name not listed, including "boot" and an
// empty string, gives Boot.
Stage StageNamed(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name == "da") return Stage::Da;
  if (name == "download") return Stage::Download;
  if (name == "format") return Stage::Format;
  if (name == "end") return Stage::End;
  return Stage::Boot;
}

// One job's run through its stages.
class DownloadRun {
 public:
  // The injected result is fetched once per job, keyed by port and call name. The stage it applies
  // after comes from Results.BromDownloadJobStage, defaulting to the boot stage.
  DownloadRun(int comNumber, const RunningDownload& running, BromBootRecord* boot,
              BromBootResult* bootResult, const BromDownloadRecord* download,
              BromDownloadResult* downloadResult, const std::int32_t* stopWord)
      : comNumber_(comNumber),
        running_(running),
        settings_(comNumber),
        boot_(boot),
        bootResult_(bootResult),
        download_(download),
        downloadResult_(downloadResult),
        stopWord_(stopWord),
        firmware_(comNumber, running.Plan()) {
    injected_ = BromLibrary::Instance().injected.Next(comNumber, "BromDownloadJob");
    injectedStage_ = StageNamed(settings_.Text("Results", "BromDownloadJobStage", "boot"));
  }

  // Stages run in order. After each one, a matching injected result can end the run. Only when
  // every stage passed is Download.ini marked complete, and an injected result for the End stage
  // can still replace BROM_OK after that.
  std::int32_t Run() {
    for (const Stage stage : {Stage::Boot, Stage::Da, Stage::Download, Stage::Format}) {
      if (const std::int32_t result = RunStage(stage); result != BROM_OK) return result;
      // For the Boot stage this never fails, because BootStage already returned any injected Boot
      // result before reaching here.
      if (const std::int32_t result = InjectedAfter(stage); result != BROM_OK) return result;
    }
    if (!firmware_.Complete()) return BROM_ERROR_WRITE;
    return InjectedAfter(Stage::End);
  }

 private:
  std::int32_t RunStage(Stage stage) {
    switch (stage) {
      case Stage::Boot:
        return BootStage();
      case Stage::Da:
        return DaStage();
      case Stage::Download:
        return DownloadStage();
      case Stage::Format:
        return FormatStage();
      case Stage::End:
        break;
    }
    return BROM_OK;
  }

  // An injected result applies only if one was fetched, it is not BROM_OK, and its stage matches.
  // Results at or above BROM_ERROR_BOOT also set the boot result's MSP error code from
  // Module.MspErrorCode, cut to 8 bits.
  std::int32_t InjectedAfter(Stage stage) {
    if (!injected_ || *injected_ == BROM_OK || stage != injectedStage_) return BROM_OK;
    if (*injected_ >= BROM_ERROR_BOOT) {
      bootResult_->mspErrorCode =
          static_cast<std::uint8_t>(settings_.Number("Module", "MspErrorCode", 0));
    }
    return *injected_;
  }

  std::int32_t BootStage() {
    // Any wait end other than Elapsed, such as a stop through the stop word, ends the job as
    // stopped before any chip is read.
    if (PacedWait(settings_.Milliseconds("BootMs", 300), stopWord_) != WaitEnd::Elapsed) {
      return BROM_ERROR_STOPPED;
    }
    const std::int32_t chip =
        static_cast<std::int32_t>(settings_.Number("Module", "ChipCode", kDefaultChip));
    chipCode_ = chip;
    // The boot result gets the module's chip and hardware version even when the chip check below
    // then fails.
    bootResult_->chipCode = chip;
    bootResult_->hwVersion = static_cast<std::uint32_t>(settings_.Number("Module", "HwVersion", 0));
    // E.g. a record asking 254 on a module with chip 7 is rewritten to 7, while a record asking 3
    // fails with CHIP_MISMATCH.
    if (boot_->chipCode == kDetectChip) {
      boot_->chipCode = chip;
    } else if (boot_->chipCode != chip) {
      return BROM_ERROR_CHIP_MISMATCH;
    }
    // A boot that fails calls no hook.
    if (const std::int32_t failed = InjectedAfter(Stage::Boot); failed != BROM_OK) return failed;
    // The hook gets the target number while the port is claimed, so it can address
    // BromWriteTargetWord to this run.
    if (boot_->onAfterBoot != nullptr && boot_->afterBootEnable != 0) {
      boot_->onAfterBoot(running_.Target(), static_cast<std::uint32_t>(comNumber_),
                         boot_->afterBootContext);
    }
    return BROM_OK;
  }

  std::int32_t DaStage() {
    const DownloadPlan& plan = running_.Plan();
    // chipCode_ was set by BootStage, which always runs before this stage.
    if (!plan.agent.Serves(chipCode_)) return BROM_ERROR_DA_CHIP_MISMATCH;
    if (boot_->onDaStart != nullptr) boot_->onDaStart(boot_->daStartContext);
    // Progress is reported in agent file bytes, e.g. a 40000-byte agent reports 4000, 8000 ...
    // 40000.
    return Progress(settings_.Milliseconds("DaMs", 500), plan.agent.size,
                    [&](std::uint32_t percent, std::uint32_t done) {
                      if (boot_->onDaProgress != nullptr) {
                        boot_->onDaProgress(percent, done, plan.agent.size,
                                            boot_->daProgressContext);
                      }
                    });
  }

  std::int32_t DownloadStage() {
    const DownloadPlan& plan = running_.Plan();
    // The 64-bit total is capped to 32 bits for the callbacks and the result, so images totalling
    // 5 GiB report 0xFFFFFFFF.
    const auto total =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(plan.TotalBytes(), 0xFFFFFFFF));
    if (download_->onDownloadStart != nullptr) {
      download_->onDownloadStart(download_->downloadStartContext);
    }
    // Firmware/ is emptied and marked "writing" before the paced wait, so a stop during the wait
    // leaves the module marked as writing with no images.
    if (!firmware_.Begin()) return BROM_ERROR_WRITE;
    const std::int32_t paced = Progress(
        settings_.Milliseconds("DownloadMs", 2000), total,
        [&](std::uint32_t percent, std::uint32_t done) {
          if (download_->onDownloadProgress != nullptr) {
            download_->onDownloadProgress(percent, done, total, download_->downloadProgressContext);
          }
        });
    if (paced != BROM_OK) return paced;
    // Images are written only after the whole paced time has passed.
    if (!firmware_.WriteImages()) return BROM_ERROR_WRITE;
    downloadResult_->romsWritten = static_cast<std::uint32_t>(plan.roms.size());
    // bytesWritten is the capped total, not the exact 64-bit sum.
    downloadResult_->bytesWritten = total;
    return BROM_OK;
  }

  std::int32_t FormatStage() {
    // With formatting off, the stage makes no callback and Download.ini gets no [Format] section.
    if (download_->formatEnable == 0) return BROM_OK;
    const FormatArea area{download_->nandFlash != 0, download_->formatBegin,
                          download_->formatLength};
    if (download_->onFormatStart != nullptr) {
      download_->onFormatStart(area.nand ? 1 : 0, area.begin, area.length,
                               download_->formatStartContext);
    }
    const std::int32_t paced =
        Progress(settings_.Milliseconds("FormatMs", 500), area.length,
                 [&](std::uint32_t percent, std::uint32_t) {
                   if (download_->onFormatProgress != nullptr) {
                     download_->onFormatProgress(percent, download_->formatProgressContext);
                   }
                 });
    if (paced != BROM_OK) return paced;
    return firmware_.Formatted(area) ? BROM_OK : BROM_ERROR_WRITE;
  }

  // Reports 10, 20 ... 100 percent over the stage's duration.
  template <typename Report>
  std::int32_t Progress(std::uint32_t milliseconds, std::uint32_t total, Report report) {
    for (std::uint32_t step = 1; step <= kProgressSteps; ++step) {
      if (PacedWait(milliseconds / kProgressSteps, stopWord_) != WaitEnd::Elapsed) {
        return BROM_ERROR_STOPPED;
      }
      const std::uint32_t percent = step * 100 / kProgressSteps;
      report(percent, static_cast<std::uint32_t>(std::uint64_t{total} * percent / 100));
    }
    return BROM_OK;
  }

  const int comNumber_;
  // A reference, so the RunningDownload and its plan must outlive this run; BromDownloadJob keeps
  // both in one scope.
  const RunningDownload& running_;
  const SimSettings settings_;
  BromBootRecord* const boot_;
  BromBootResult* const bootResult_;
  const BromDownloadRecord* const download_;
  BromDownloadResult* const downloadResult_;
  const std::int32_t* const stopWord_;
  // Built from the running download's plan, which it keeps by reference.
  ModuleFirmware firmware_;
  std::optional<std::int32_t> injected_;
  Stage injectedStage_ = Stage::Boot;
  std::int32_t chipCode_ = 0;
};

// Unpadded upper-case hex for the call log, e.g. 255 gives "0xFF".
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

}  // namespace vendor_sim::detail

using vendor_sim::detail::BromLibrary;

extern "C" {

// Checks every record pointer except stopWord. It then copies the inputs, runs the job, stores the
// copy with its result for the port and logs the call. The job runs in its own scope, so the port
// is released before the capture is stored.
int32_t BromDownloadJob(const BromPortRecord* port, BromBootRecord* boot,
                        BromBootResult* bootResult, const BromDownloadRecord* download,
                        BromDownloadResult* downloadResult, const int32_t* stopWord) {
  BromLibrary& library = BromLibrary::Instance();
  if (port == nullptr || boot == nullptr || bootResult == nullptr || download == nullptr ||
      downloadResult == nullptr) {
    return library.log.Record("BromDownloadJob", 0, "", BROM_ERROR_INVALID_ARGUMENT);
  }
  const int comNumber = port->comNumber;
  // Copied before the run, so the captured and logged chip code is the caller's value, e.g. 254,
  // even after the boot stage rewrote the record.
  vendor_sim::DownloadCapture capture{*port, *boot, *download,
                                      boot->bootFlags != nullptr ? *boot->bootFlags : 0, 0};
  std::int32_t result;
  {
    const vendor_sim::detail::RunningDownload running(comNumber, boot->daHandle, download->dlHandle,
                                                      download->nandFlash != 0);
    result = running.Status();
    if (result == BROM_OK) {
      result = vendor_sim::detail::DownloadRun(comNumber, running, boot, bootResult, download,
                                               downloadResult, stopWord)
                   .Run();
    }
  }
  capture.result = result;
  {
    std::lock_guard lock(library.mutex);
    // One capture is kept per COM port; a later job on the same port replaces it.
    library.lastDownloads[comNumber] = capture;
  }
  using vendor_sim::detail::Hex;
  const std::string detail =
      "COM" + std::to_string(comNumber) + ", chip " + std::to_string(capture.boot.chipCode) +
      ", DA " + std::to_string(boot->daHandle) + ", DL " + std::to_string(download->dlHandle) +
      ", format " + std::to_string(download->formatEnable) + " " + Hex(download->formatBegin) +
      " " + Hex(download->formatLength);
  return library.log.Record("BromDownloadJob", comNumber, detail, result);
}

// Records words only for a target that is currently running on the given port; the argument check
// comes before the target check. Words go to consecutive 4-byte addresses, e.g. address 0x100 with
// count 3 gives 0x100, 0x104 and 0x108, and are appended to that port's list.
int32_t BromWriteTargetWord(uint32_t target, uint32_t port, uint32_t address,
                            const uint32_t* values, uint32_t count) {
  BromLibrary& library = BromLibrary::Instance();
  const std::string detail = std::to_string(target) + ", " + std::to_string(port) + ", " +
                             vendor_sim::detail::Hex(address) + ", " + std::to_string(count);
  std::int32_t result = BROM_OK;
  {
    std::lock_guard lock(library.mutex);
    const auto running = library.runningTargets.find(target);
    if (values == nullptr || count == 0) {
      result = BROM_ERROR_INVALID_ARGUMENT;
    } else if (running == library.runningTargets.end() ||
               running->second != static_cast<int>(port)) {
      result = BROM_ERROR_INVALID_HANDLE;
    } else {
      auto& writes = library.targetWrites[running->second];
      for (uint32_t i = 0; i < count; ++i) writes.push_back({address + 4 * i, values[i]});
    }
  }
  return library.log.Record("BromWriteTargetWord", static_cast<int>(port), detail, result);
}

}  // extern "C"
