// The download agent file: an INI-style text file of our own.
//
//   [Download Agent]
//   Format=1
//   Name=TK Unified DA
//   Version=1.0
//   Chips=0,1,7      ; chip codes the agent serves; empty or missing: every chip
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vendor_sim::detail {

struct DownloadAgent {
  std::string path;
  std::string name;
  std::string version;
  std::vector<std::int32_t> chips;
  std::uint32_t size = 0;

  bool Serves(std::int32_t chipCode) const;
};

// BROM_OK and the agent, or BROM_ERROR_FILE_OPEN / BROM_ERROR_DA_FORMAT.
std::int32_t ReadDownloadAgent(const std::string& path, DownloadAgent* agent);

}  // namespace vendor_sim::detail
