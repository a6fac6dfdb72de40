// The engineering-mode library's state: handles and their connections, open listings, and
// what tests read back.
#pragma once

#include <engdll.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "call_log.h"
#include "module_claims.h"
#include "module_files.h"
#include "paced_wait.h"
#include "sim_settings.h"

namespace vendor_sim::detail {

struct EngSession {
  EngNotifyCallback callback = nullptr;
  int comNumber = 0;  // 0 while not connected
  bool connecting = false;
  // The connect's stop word: every paced call of the connection watches it.
  const std::int32_t* stopWord = nullptr;
};

struct FindState {
  int comNumber;
  std::vector<ListedFile> files;
  std::size_t current = 0;
};

// The code of a wait that ended early, ENG_OK for one that ran its time.
inline std::int32_t EngWaitCode(WaitEnd end) {
  switch (end) {
    case WaitEnd::Stopped:
      return ENG_ERROR_STOPPED;
    case WaitEnd::Cancelled:
      return ENG_ERROR_CANCELLED;
    case WaitEnd::Elapsed:
      break;
  }
  return ENG_OK;
}

class EngLibrary {
 public:
  static EngLibrary& Instance();

  // Guards everything below it.
  std::mutex mutex;
  std::map<EngHandle, EngSession> sessions;
  std::map<EngFindHandle, FindState> finds;
  std::uint32_t lastHandle = 0;
  std::map<int, std::vector<std::string>> deletedFiles;
  std::map<int, EngConnectRequest> connectRequests;

  // Counts EngCancel calls; a waiting call ends when the count moves.
  std::atomic<std::uint64_t> cancels{0};
  ModuleClaims modules;
  InjectedResults injected;
  CallLog log{"EngDebug.log"};

  std::uint32_t NewHandle() { return ++lastHandle == 0 ? ++lastHandle : lastHandle; }
};

}  // namespace vendor_sim::detail
