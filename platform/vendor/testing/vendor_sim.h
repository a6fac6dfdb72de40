// Test-only side of the two stand-in libraries: set up simulated modules and read back what
// the libraries received. Programs never include this header; tests link `vendor_testing`.
//
// A simulated module on COM<N> is the folder <root>/COM<N>, root being MODULE_SIM_DIR or
// else "sim-modules" in the working directory. In it:
//   Module.ini   settings: [Module], [Timing], [Results] (see the README)
//   Z/, C/       the module's file-system roots "Z:\" and "C:\"
//   CalData/     one file per calibration item
//   Firmware/    what the last download wrote: one file per ROM, BootLoader.bin and
//                Download.ini
#pragma once

#include <brom.h>
#include <engdll.h>

#include <cstdint>
#include <string>
#include <vector>

// The read-back calls live in the libraries, which otherwise export only their C calls.
#define VENDOR_SIM_API __attribute__((visibility("default")))

namespace vendor_sim {

// ---- Simulated modules (vendor_testing) ----

// The folder that holds the simulated modules.
std::string ModuleRoot();

// One simulated module. A module that does not exist yet is made with empty "Z:\" and "C:\"
// roots, an empty CalData/ and an empty settings file; nothing is removed when the object ends.
class SimModule {
 public:
  explicit SimModule(int comNumber, const std::string& root = ModuleRoot());

  const std::string& Dir() const { return dir_; }
  int ComNumber() const { return comNumber_; }

  // A key of Module.ini, for example Set("Timing", "DownloadMs", "200").
  void Set(const std::string& section, const std::string& key, const std::string& value) const;
  // Injected result codes for a call: "1011", or "0,79,5" for successive calls (the last
  // one holds for every later call).
  void SetResult(const std::string& call, const std::string& codes) const;

  // Files by the name the module lists them under, e.g. "Z:\\NV\\NV00".
  void AddFile(const std::string& listedName, const std::string& content = {}) const;
  bool HasFile(const std::string& listedName) const;
  // Removes a root ("Z:\\" or "C:\\") with everything in it.
  void RemoveRoot(const std::string& root) const;

  void SetCalItem(const std::string& item, const std::string& content) const;
  // The item's content, empty when the module lacks it.
  std::string CalItem(const std::string& item) const;

  // Path of a file under Firmware/ (a ROM by its scatter name, "BootLoader.bin",
  // "Download.ini").
  std::string FirmwarePath(const std::string& name) const;

 private:
  int comNumber_;
  std::string dir_;
};

// Writes a download agent file; chips lists the chip codes it serves ("" serves all).
void WriteDaFile(const std::string& path, const std::string& chips = {});

// ---- Read-back from the flashing library (libbrom) ----

struct DownloadCapture {
  BromPortRecord port;
  BromBootRecord boot;  // as handed in, before the library wrote the chip back
  BromDownloadRecord download;
  std::uint32_t bootFlagsValue;  // the word that boot.bootFlags pointed at
  std::int32_t result;           // what BromDownloadJob returned
};
// The last BromDownloadJob on the COM port; false when there was none since the last reset.
VENDOR_SIM_API bool BromLastDownload(int comNumber, DownloadCapture* capture);

struct TargetWrite {
  std::uint32_t address;
  std::uint32_t value;
};
// BromWriteTargetWord calls into the module, in order.
VENDOR_SIM_API std::vector<TargetWrite> BromTargetWrites(int comNumber);

struct CallRecord {
  std::string call;    // "BromLoadDa", "EngDeleteFile", ...
  int comNumber;       // 0 when the call concerns no module
  std::string detail;  // the arguments that matter, as text
  std::int32_t result;
};
// Every call into the library since the last reset, in order.
VENDOR_SIM_API std::vector<CallRecord> BromCalls();
// Forgets read-back data and injected-result counters. Handles stay as they are.
VENDOR_SIM_API void BromResetSim();

// ---- Read-back from the engineering-mode library (libengdll) ----

// Files that EngDeleteFile removed from the module, in order, as listed.
VENDOR_SIM_API std::vector<std::string> EngDeletedFiles(int comNumber);
// The request of the last EngConnect to the COM port.
VENDOR_SIM_API bool EngLastConnectRequest(int comNumber, EngConnectRequest* request);
VENDOR_SIM_API std::vector<CallRecord> EngCalls();
VENDOR_SIM_API void EngResetSim();

}  // namespace vendor_sim
