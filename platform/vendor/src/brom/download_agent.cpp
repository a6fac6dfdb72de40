/*
 * Reads a download agent file into a DownloadAgent. The whole file is read first, up to 1 MiB, and
 * its byte count becomes the agent's size. Its keys are then read from the [Download Agent]
 * section. A failure leaves the caller's agent untouched, because the result is built in a local
 * and moved out only at the end.
 */
#include "download_agent.h"

#include <brom.h>
#include <win32/profile.h>

#include <algorithm>
#include <cstdint>

#include "file_io.h"
#include "sim_folder.h"
#include "sim_settings.h"

namespace vendor_sim::detail {

namespace {
constexpr const char* kSection = "Download Agent";
constexpr std::uintmax_t kMaxAgentBytes = 1 << 20;

// Reads one key of the section; a missing key gives the empty default, and a value is cut to fit
// the 1024-byte buffer.
std::string Value(const std::string& file, const char* key) {
  char value[1024];
  GetPrivateProfileStringA(kSection, key, "", value, sizeof value, file.c_str());
  return value;
}
}  // namespace

// An empty chip list serves every chip code; otherwise the code must appear in the list, e.g. list
// {0,1,7} serves 7 but not 3.
bool DownloadAgent::Serves(std::int32_t chipCode) const {
  return chips.empty() || std::find(chips.begin(), chips.end(), chipCode) != chips.end();
}

std::int32_t ReadDownloadAgent(const std::string& path, DownloadAgent* agent) {
  std::string content;
  const std::filesystem::path file = HostPath(path);
  switch (ReadWholeFile(file, kMaxAgentBytes, &content)) {
    case ReadStatus::Unreadable:
      return BROM_ERROR_FILE_OPEN;
    case ReadStatus::TooLarge:
      return BROM_ERROR_DA_FORMAT;
    case ReadStatus::Ok:
      break;
  }
  // Only the exact text "1" is accepted, so "01" or a missing Format key both fail as a format
  // error.
  if (Value(file.string(), "Format") != "1") return BROM_ERROR_DA_FORMAT;
  DownloadAgent read;
  read.path = path;
  read.name = Value(file.string(), "Name");
  read.version = Value(file.string(), "Version");
  // The size fits 32 bits because ReadWholeFile has already refused files above kMaxAgentBytes.
  read.size = static_cast<std::uint32_t>(content.size());
  for (const std::string& chip : SplitList(Value(file.string(), "Chips"))) {
    const auto code = ParseNumber(chip);
    // Each comma-listed code must parse and fit int32; one bad entry fails the whole file rather
    // than being skipped.
    if (!code || *code < INT32_MIN || *code > INT32_MAX) return BROM_ERROR_DA_FORMAT;
    read.chips.push_back(static_cast<std::int32_t>(*code));
  }
  *agent = std::move(read);
  return BROM_OK;
}

}  // namespace vendor_sim::detail
