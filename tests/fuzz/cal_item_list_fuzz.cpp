// The calibration item list (BR.ini): accepted lists hold 1 to 255 plain file names of at
// most 64 characters that cannot reach outside a folder; a refused list changes nothing.
#include <engdll.h>

#include "FuzzTarget.h"
#include "cal_data.h"

FUZZ_TARGET(cal_item_list) {
  const std::string path = fuzzing::WriteScratchFile("BR.ini", data, size);
  std::vector<std::string> items{"untouched"};
  const std::int32_t result = vendor_sim::detail::ReadCalDataItems(path, &items);
  if (result != ENG_OK) {
    FUZZ_CHECK(result == ENG_ERROR_CALDATA_LIST);
    FUZZ_CHECK(items.size() == 1 && items[0] == "untouched");
    return 0;
  }
  FUZZ_CHECK(!items.empty() && items.size() <= 255);
  for (const std::string& item : items) {
    FUZZ_CHECK(!item.empty() && item.size() <= 64 && item != "." && item != "..");
    FUZZ_CHECK(item.find_first_of("/\\:") == std::string::npos);
    FUZZ_CHECK(item.find('\0') == std::string::npos);
  }
  return 0;
}
