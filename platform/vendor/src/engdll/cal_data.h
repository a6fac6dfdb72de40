// Calibration data: the item list ("BR.ini") names the items, one file each, both in the
// module's CalData/ folder and in the caller's calibration folder.
//
//   [CalData]
//   Items=RF_CAL,BARCODE,IMEI     ; 1 to 255 plain file names
#pragma once

#include <engdll.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vendor_sim::detail {

enum class CalDataCopy { Backup, Restore };

// ENG_OK and the items, or ENG_ERROR_CALDATA_LIST.
std::int32_t ReadCalDataItems(const std::string& itemListPath, std::vector<std::string>* items);

// Copies every item, pacing each on the library clock and reporting progress. Nothing is
// written unless every item could be read; a written item is never left half written.
std::int32_t CopyCalData(CalDataCopy direction, int comNumber, const EngCalDataRequest& request,
                         const std::int32_t* stopWord, const std::function<bool()>& cancelled);

}  // namespace vendor_sim::detail
