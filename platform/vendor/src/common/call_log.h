// Every call into a library: kept for the tests' read-back and, while the debug log is on,
// written as one line of a plain text file in the working directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "vendor_sim.h"

namespace vendor_sim::detail {

class CallLog {
 public:
  explicit CallLog(std::string debugLogName) : debugLogName_(std::move(debugLogName)) {}
  ~CallLog();
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;

  void SetDebugLog(bool on);
  // Returns the result, so that a call can end with `return log.Record(...)`.
  std::int32_t Record(const char* call, int comNumber, const std::string& detail,
                      std::int32_t result);
  std::vector<CallRecord> Calls() const;
  void Clear();

 private:
  const std::string debugLogName_;
  mutable std::mutex mutex_;
  std::FILE* debugLog_ = nullptr;
  std::deque<CallRecord> calls_;
};

// Quotes a text argument for the log; a null pointer shows as (null).
std::string Quoted(const char* text);

}  // namespace vendor_sim::detail
