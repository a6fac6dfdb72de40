// The flashing library's state: its handles, the downloads that run, what tests read back.
#pragma once

#include <brom.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "call_log.h"
#include "download_agent.h"
#include "module_claims.h"
#include "scatter_file.h"
#include "sim_settings.h"
#include "vendor_sim.h"

namespace vendor_sim::detail {

using Image = std::shared_ptr<const std::string>;

struct DaState {
  std::optional<DownloadAgent> agent;
  std::int32_t option = 0;
};

struct RomSlot {
  ScatterEntry entry;
  std::string imagePath;
  Image image;
  bool enabled = false;
};

struct DlState {
  std::int32_t option = 0;
  std::string scatterPath;        // empty: no scatter loaded
  std::int32_t scatterCheck = 0;  // BROM_OK or why the loaded scatter file is unusable
  std::vector<RomSlot> roms;
  std::string bootLoaderPath;
  Image bootLoader;
  bool bootLoaderEnabled = false;

  bool HasScatter() const { return !scatterPath.empty() && scatterCheck == BROM_OK; }
};

class BromLibrary {
 public:
  static BromLibrary& Instance();

  // Guards everything below it.
  std::mutex mutex;
  std::map<BromDaHandle, std::shared_ptr<DaState>> daHandles;
  std::map<BromDlHandle, std::shared_ptr<DlState>> dlHandles;
  std::uint32_t lastHandle = 0;
  // Downloads that run now; the set-up calls answer BROM_BUSY while there are any.
  int runningDownloads = 0;
  // Target token of each running download, for BromWriteTargetWord: its COM number.
  std::map<std::uint32_t, int> runningTargets;
  std::uint32_t lastTarget = 0;
  std::map<int, DownloadCapture> lastDownloads;
  std::map<int, std::vector<TargetWrite>> targetWrites;

  ModuleClaims modules;
  InjectedResults injected;
  CallLog log{"BromDebug.log"};

  std::uint32_t NewHandle() { return ++lastHandle == 0 ? ++lastHandle : lastHandle; }
};

}  // namespace vendor_sim::detail
