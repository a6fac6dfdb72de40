/*
 * Backs up or restores calibration items between a module's CalData folder and a caller's folder.
 * ReadCalDataItems validates the item list. CopyCalData then reads every source item into memory,
 * creates the target folder, and writes the items one by one. Before each write it waits a paced
 * interval that the stop word or the cancel condition can end.
 */
#include "cal_data.h"

#include <win32/profile.h>

#include <system_error>

#include "eng_library.h"
#include "file_io.h"
#include "paced_wait.h"
#include "sim_folder.h"
#include "sim_settings.h"

namespace vendor_sim::detail {

namespace {

constexpr std::size_t kMaxItems = 255;
constexpr std::size_t kMaxItemName = 64;
// This is 16 MiB per item.
constexpr std::uintmax_t kMaxItemBytes = 16 << 20;

// These rules keep every item a single entry inside its folder: nothing empty, nothing over 64
// bytes, no "." or "..", and no separator or drive colon.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name.size() <= kMaxItemName && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos;
}

}  // namespace

std::int32_t ReadCalDataItems(const std::string& itemListPath, std::vector<std::string>* items) {
  std::error_code error;
  const std::filesystem::path file = HostPath(itemListPath);
  if (!std::filesystem::is_regular_file(file, error)) return ENG_ERROR_CALDATA_LIST;
  char value[16384];
  // The list is read through a 16384-byte buffer. A missing key reads as empty, and the empty list
  // is rejected below.
  GetPrivateProfileStringA("CalData", "Items", "", value, sizeof value, file.string().c_str());
  std::vector<std::string> names = SplitList(value);
  // The output vector is left unchanged on any error.
  if (names.empty() || names.size() > kMaxItems) return ENG_ERROR_CALDATA_LIST;
  for (const std::string& name : names) {
    if (!IsPlainName(name)) return ENG_ERROR_CALDATA_LIST;
  }
  *items = std::move(names);
  return ENG_OK;
}

std::int32_t CopyCalData(CalDataCopy direction, int comNumber, const EngCalDataRequest& request,
                         const std::int32_t* stopWord, const std::function<bool()>& cancelled) {
  std::vector<std::string> items;
  if (const std::int32_t listed = ReadCalDataItems(request.itemListPath, &items);
      listed != ENG_OK) {
    return listed;
  }
  const std::filesystem::path moduleFolder = ModuleFolder(comNumber) / "CalData";
  const std::filesystem::path callerFolder = HostPath(request.folder);
  const std::filesystem::path& from =
      direction == CalDataCopy::Backup ? moduleFolder : callerFolder;
  const std::filesystem::path& to = direction == CalDataCopy::Backup ? callerFolder : moduleFolder;

  std::vector<std::string> contents(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Every item is read before the target folder is made, so one missing item makes the call fail
    // with nothing created or written.
    if (ReadWholeFile(from / items[i], kMaxItemBytes, &contents[i]) != ReadStatus::Ok) {
      return ENG_ERROR_CALDATA_MISSING;
    }
  }
  std::error_code error;
  std::filesystem::create_directories(to, error);
  if (error) return ENG_ERROR_FILE_ACCESS;

  // Progress reports the total and the count done, starting with 0. Three items at the default 100
  // ms report 0, 1, 2 and 3 over about 300 ms.
  const auto total = static_cast<std::uint32_t>(items.size());
  const auto progress = [&](std::uint32_t done) {
    if (request.onProgress != nullptr) request.onProgress(total, done, request.progressContext);
  };
  const std::uint32_t itemMs = SimSettings(comNumber).Milliseconds("CalItemMs", 100);
  progress(0);
  for (std::uint32_t i = 0; i < total; ++i) {
    // A stop or cancel here keeps the items already written and skips the rest.
    if (const std::int32_t ended = EngWaitCode(PacedWait(itemMs, stopWord, cancelled));
        ended != ENG_OK) {
      return ended;
    }
    if (!WriteFileAtomically(to / items[i], contents[i])) return ENG_ERROR_FILE_ACCESS;
    progress(i + 1);
  }
  return ENG_OK;
}

}  // namespace vendor_sim::detail
