// What the tests read back from the engineering-mode library.
#include "eng_library.h"

namespace vendor_sim {

using detail::EngLibrary;

std::vector<std::string> EngDeletedFiles(int comNumber) {
  EngLibrary& library = EngLibrary::Instance();
  std::lock_guard lock(library.mutex);
  const auto found = library.deletedFiles.find(comNumber);
  // Returns a copy, so the caller's list does not change as later deletions are recorded; a COM
  // port with no deletions gives an empty list.
  return found == library.deletedFiles.end() ? std::vector<std::string>{} : found->second;
}

bool EngLastConnectRequest(int comNumber, EngConnectRequest* request) {
  EngLibrary& library = EngLibrary::Instance();
  std::lock_guard lock(library.mutex);
  const auto found = library.connectRequests.find(comNumber);
  if (found == library.connectRequests.end()) return false;
  *request = found->second;
  return true;
}

std::vector<CallRecord> EngCalls() {
  return EngLibrary::Instance().log.Calls();
}

void EngResetSim() {
  EngLibrary& library = EngLibrary::Instance();
  {
    std::lock_guard lock(library.mutex);
    library.deletedFiles.clear();
    library.connectRequests.clear();
  }
  // Injected results and the log are reset after the mutex is released; sessions, finds and handle
  // numbering are kept.
  library.injected.Reset();
  library.log.Clear();
}

}  // namespace vendor_sim
