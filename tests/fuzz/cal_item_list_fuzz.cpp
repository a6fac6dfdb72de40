// The calibration item list (BR.ini) against a reference reader of its rule: Items= of
// [CalData] is a comma list of 1 to 255 plain file names, each of 1 to 64 characters, neither
// "." nor "..", without '/', '\' or ':'. An accepted list must be the reference's, item for
// item; a refused list changes nothing.
#include <engdll.h>

#include <algorithm>
#include <optional>

#include "FuzzTarget.h"
#include "ReferenceText.h"
#include "cal_data.h"

namespace {

constexpr std::size_t kValueBuffer = 16384;  // what the library reads the list into

bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name.size() <= 64 && name != "." && name != ".." &&
         std::none_of(name.begin(), name.end(),
                      [](char c) { return c == '/' || c == '\\' || c == ':'; });
}

std::optional<std::vector<std::string>> Model(std::string_view file) {
  std::vector<std::string> items =
      reference::CommaList(reference::IniValue(file, "CalData", "Items", kValueBuffer));
  if (items.empty() || items.size() > 255 ||
      !std::all_of(items.begin(), items.end(), IsPlainFileName))
    return std::nullopt;
  return items;
}

}  // namespace

FUZZ_TARGET(cal_item_list) {
  const std::string path = fuzzing::WriteScratchFile("BR.ini", data, size);
  std::vector<std::string> items{"untouched"};
  const std::int32_t result = vendor_sim::detail::ReadCalDataItems(path, &items);
  const auto expected = Model({reinterpret_cast<const char*>(data), size});
  if (!expected) {
    FUZZ_CHECK(result == ENG_ERROR_CALDATA_LIST);
    FUZZ_CHECK(items == std::vector<std::string>{"untouched"});
    return 0;
  }
  FUZZ_CHECK(result == ENG_OK);
  FUZZ_CHECK(items == *expected);
  return 0;
}
