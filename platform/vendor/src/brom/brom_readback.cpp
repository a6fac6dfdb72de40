// What the tests read back from the flashing library.
#include "brom_library.h"

namespace vendor_sim {

using detail::BromLibrary;

// The copy is made under the library lock, so a download that finishes meanwhile cannot change it
// halfway; with no capture kept for that port, capture is left as it was and false is returned.
bool BromLastDownload(int comNumber, DownloadCapture* capture) {
  BromLibrary& library = BromLibrary::Instance();
  std::lock_guard lock(library.mutex);
  const auto found = library.lastDownloads.find(comNumber);
  if (found == library.lastDownloads.end()) return false;
  *capture = found->second;
  return true;
}

std::vector<TargetWrite> BromTargetWrites(int comNumber) {
  BromLibrary& library = BromLibrary::Instance();
  std::lock_guard lock(library.mutex);
  const auto found = library.targetWrites.find(comNumber);
  // Returns a copy, empty for a port with no writes, so the caller can use it after the lock is
  // released.
  return found == library.targetWrites.end() ? std::vector<TargetWrite>{} : found->second;
}

std::vector<CallRecord> BromCalls() {
  return BromLibrary::Instance().log.Calls();
}

void BromResetSim() {
  BromLibrary& library = BromLibrary::Instance();
  {
    std::lock_guard lock(library.mutex);
    library.lastDownloads.clear();
    library.targetWrites.clear();
  }
  // The kept captures and writes are cleared under the library lock; the injected results and the
  // call log are reset after that lock is released.
  library.injected.Reset();
  library.log.Clear();
}

}  // namespace vendor_sim
