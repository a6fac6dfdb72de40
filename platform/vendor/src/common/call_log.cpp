/*
 * Keeps an in-memory list of library calls with their details and results, capped to the latest
 * ones, and can also append each call to a debug log file. Every member locks the same mutex, so
 * calls from several threads are recorded whole. Record returns the result it was given, so
 * callers can log and return in one step.
 */
#include "call_log.h"

#include <fcntl.h>
#include <unistd.h>
#include <win32/files.h>

#include <chrono>
#include <ctime>

namespace vendor_sim::detail {

namespace {

// The read-back keeps the latest calls only, so that a long run cannot fill the memory.
constexpr std::size_t kCallsKept = 20000;

// Local time of day to the millisecond, e.g. "14:03:07.045".
std::string TimeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis));
  return text;
}

}  // namespace

CallLog::~CallLog() {
  if (debugLog_ != nullptr) std::fclose(debugLog_);
}

void CallLog::SetDebugLog(bool on) {
  std::lock_guard lock(mutex_);
  if (on && debugLog_ == nullptr) {
    // Only a regular file: opening a FIFO of that name for writing would wait for a reader.
    const int fd = win32::OpenRegularFile(debugLogName_, O_WRONLY | O_APPEND | O_CREAT);
    // If fdopen fails the descriptor is closed and debugLog_ stays null, so the debug log stays
    // off without reporting an error.
    debugLog_ = fd < 0 ? nullptr : ::fdopen(fd, "a");
    if (fd >= 0 && debugLog_ == nullptr) ::close(fd);
  } else if (!on && debugLog_ != nullptr) {
    std::fclose(debugLog_);
    debugLog_ = nullptr;
  }
}

std::int32_t CallLog::Record(const char* call, int comNumber, const std::string& detail,
                             std::int32_t result) {
  std::lock_guard lock(mutex_);
  calls_.push_back(CallRecord{call, comNumber, detail, result});
  // Beyond kCallsKept entries the oldest call is dropped, keeping the newest 20000.
  if (calls_.size() > kCallsKept) calls_.pop_front();
  if (debugLog_ != nullptr) {
    std::fprintf(debugLog_, "%s [%u] %s(%s) = %d\n", TimeStamp().c_str(),
                 static_cast<unsigned>(gettid()), call, detail.c_str(), static_cast<int>(result));
    // Flushed per line so the file holds every recorded call even if the process ends abruptly.
    std::fflush(debugLog_);
  }
  return result;
}

// Returns a copy, oldest call first, taken under the lock.
std::vector<CallRecord> CallLog::Calls() const {
  std::lock_guard lock(mutex_);
  return {calls_.begin(), calls_.end()};
}

void CallLog::Clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

// A null pointer gives (null) without quotes; other text is wrapped in double quotes as it stands.
std::string Quoted(const char* text) {
  return text == nullptr ? std::string("(null)") : "\"" + std::string(text) + "\"";
}

}  // namespace vendor_sim::detail
