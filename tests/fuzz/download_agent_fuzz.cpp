// The stand-in's download agent file: accepted only with Format=1, its size the file's, and it
// serves exactly the chips it lists (every chip when it lists none).
#include <brom.h>
#include <win32/profile.h>

#include "FuzzTarget.h"
#include "download_agent.h"
#include "sim_settings.h"

FUZZ_TARGET(download_agent) {
  const std::string path = fuzzing::WriteScratchFile("TK_Unified_DA.bin", data, size);
  vendor_sim::detail::DownloadAgent agent;
  agent.name = "untouched";
  const std::int32_t result = vendor_sim::detail::ReadDownloadAgent(path, &agent);
  char format[16];
  GetPrivateProfileStringA("Download Agent", "Format", "", format, sizeof format, path.c_str());
  if (std::string(format) != "1") FUZZ_CHECK(result == BROM_ERROR_DA_FORMAT);
  if (result != BROM_OK) {
    FUZZ_CHECK(result == BROM_ERROR_DA_FORMAT);
    FUZZ_CHECK(agent.name == "untouched");
    return 0;
  }
  FUZZ_CHECK(agent.size == size);
  char chips[1024];
  GetPrivateProfileStringA("Download Agent", "Chips", "", chips, sizeof chips, path.c_str());
  const auto listed = vendor_sim::detail::SplitList(chips);
  FUZZ_CHECK(agent.chips.size() == listed.size());
  for (const std::string& chip : listed) {
    const auto code = vendor_sim::detail::ParseNumber(chip);
    FUZZ_CHECK(code && *code >= INT32_MIN && *code <= INT32_MAX);
    FUZZ_CHECK(agent.Serves(static_cast<std::int32_t>(*code)));
  }
  if (listed.empty()) FUZZ_CHECK(agent.Serves(0) && agent.Serves(-1) && agent.Serves(254));
  return 0;
}
