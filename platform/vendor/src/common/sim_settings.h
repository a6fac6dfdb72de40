// Settings of a simulated module (Module.ini) or of the library as a whole (Library.ini),
// read afresh at every call so that a test may change them between calls.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vendor_sim::detail {

class SimSettings {
 public:
  // comNumber 0 reads Library.ini.
  explicit SimSettings(int comNumber);

  std::string Text(const char* section, const char* key, const std::string& fallback = {}) const;
  // Decimal or 0x-hexadecimal; the fallback when missing or unreadable.
  std::int64_t Number(const char* section, const char* key, std::int64_t fallback) const;
  // A stage duration of [Timing], in milliseconds of the library's clock.
  std::uint32_t Milliseconds(const char* key, std::uint32_t fallback) const;

 private:
  std::string file_;
};

// "a,b,c" split at the commas, each part trimmed.
std::vector<std::string> SplitList(const std::string& text);
// Decimal (a leading zero is no octal prefix) or hexadecimal after 0x, with an optional sign;
// nothing for any other text or a value beyond 64 bits.
std::optional<std::int64_t> ParseNumber(const std::string& text);

// Result codes injected through the [Results] section: a list of codes applies to successive
// calls of the same name on the same module, its last code to every later call.
class InjectedResults {
 public:
  std::optional<std::int32_t> Next(int comNumber, const std::string& call);
  void Reset();

 private:
  std::mutex mutex_;
  std::map<std::pair<int, std::string>, std::size_t> callsSeen_;
};

}  // namespace vendor_sim::detail
