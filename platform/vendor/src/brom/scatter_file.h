// The scatter file: a text file of our own naming the ROM images and their load addresses.
//
//   # comment lines and blank lines are ignored
//   SCATTER 1
//   FIRMWARE       0x00000000  FIRMWARE.bin
//   SECONDARY_ROM  0x00800000  images\ROM2.bin
//   USER_ROM       0x00E00000
//
// After the header line, one entry a line: a name (1 to 79 letters, digits or '_'), its load
// address ("0x" and 1 to 8 hexadecimal digits, each entry above the one before) and,
// optionally, the image file: the rest of the line, relative to the scatter file's folder
// unless absolute, at most BROM_MAX_PATH_BYTES bytes then. Names are unique; at most
// BROM_MAX_ROMS entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vendor_sim::detail {

struct ScatterEntry {
  std::string name;
  std::uint32_t address = 0;
  std::string filePath;  // empty when the entry names no file
};

// BROM_OK and the entries; BROM_ERROR_PATH_TOO_LONG for an image path that the ROM table
// cannot hold; or BROM_ERROR_SCATTER_FORMAT.
std::int32_t ParseScatter(const std::string& scatterPath, const std::string& text,
                          std::vector<ScatterEntry>* entries);

}  // namespace vendor_sim::detail
