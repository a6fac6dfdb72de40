// The stand-in's download agent file against a reference reader of its rule: an INI text whose
// [Download Agent] has Format=1, a Name, a Version and Chips, a comma list of signed 32-bit
// chip codes (decimal, or hexadecimal after 0x, with an optional sign); no chips serve every
// chip. Every field of an accepted agent must agree with the reference; a refused file leaves
// the agent as it was.
#include <brom.h>

#include <algorithm>
#include <optional>

#include "FuzzTarget.h"
#include "ReferenceText.h"
#include "download_agent.h"

namespace {

constexpr std::size_t kValueBuffer = 1024;  // what the library reads a value into
constexpr std::size_t kMaxAgentBytes = 1 << 20;

std::optional<std::int32_t> ChipCode(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (const char c : text) {
    unsigned digit = 16;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    if (digit >= base) return std::nullopt;
    magnitude = std::min<std::int64_t>(magnitude * base + digit, std::int64_t{1} << 40);
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

struct Agent {
  std::string name;
  std::string version;
  std::vector<std::int32_t> chips;
};

std::optional<Agent> Model(std::string_view file) {
  const auto value = [&](std::string_view key) {
    return reference::IniValue(file, "Download Agent", key, kValueBuffer);
  };
  if (file.size() > kMaxAgentBytes || value("Format") != "1") return std::nullopt;
  Agent agent{value("Name"), value("Version"), {}};
  for (const std::string& chip : reference::CommaList(value("Chips"))) {
    const auto code = ChipCode(chip);
    if (!code) return std::nullopt;
    agent.chips.push_back(*code);
  }
  return agent;
}

}  // namespace

FUZZ_TARGET(download_agent) {
  const std::string path = fuzzing::WriteScratchFile("TK_Unified_DA.bin", data, size);
  vendor_sim::detail::DownloadAgent agent;
  agent.name = "untouched";
  const std::int32_t result = vendor_sim::detail::ReadDownloadAgent(path, &agent);
  const auto expected = Model({reinterpret_cast<const char*>(data), size});
  if (!expected) {
    FUZZ_CHECK(result == BROM_ERROR_DA_FORMAT);
    FUZZ_CHECK(agent.name == "untouched" && agent.chips.empty());
    return 0;
  }
  FUZZ_CHECK(result == BROM_OK);
  FUZZ_CHECK(agent.path == path);
  FUZZ_CHECK(agent.name == expected->name);
  FUZZ_CHECK(agent.version == expected->version);
  FUZZ_CHECK(agent.size == size);
  FUZZ_CHECK(agent.chips == expected->chips);
  std::vector<std::int32_t> probes = expected->chips;
  probes.insert(probes.end(), {0, 7, 254, -1, INT32_MIN, INT32_MAX});
  for (const std::int32_t chip : probes) {
    const bool served = expected->chips.empty() ||
                        std::count(expected->chips.begin(), expected->chips.end(), chip) > 0;
    FUZZ_CHECK(agent.Serves(chip) == served);
  }
  return 0;
}
