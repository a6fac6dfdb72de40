// What a download leaves in the simulated module: the folder Firmware/ with one file per ROM
// (named by its scatter name), BootLoader.bin for NAND modules, and Download.ini:
//
//   [Download]
//   Status=writing | written | complete
//   DownloadAgent=<agent name>
//   Scatter=<scatter path>
//   Roms=<name>,<name>...
//   BootLoader=0 | 1
//   [<rom name>]                        one section per ROM
//   Address=0x00000000
//   File=<image path>
//   Size=<bytes>
//   [Format]                            once the format stage ran
//   Nand=0 | 1
//   Begin=0x00E00000
//   Length=0x00200000
//
// A download that ends early leaves Status=writing: the module's firmware is then broken.
//
// The format stage erases its area of the module's flash: the bytes of the written ROMs that
// lie in it become 0xFF, and when it overlaps the module's file system ([Module]
// FileSystemBegin and FileSystemLength of Module.ini, by default 0x00E00000 and 0x00200000)
// the file system is emptied: the roots Z/ and C/ stay, without anything in them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "brom_library.h"

namespace vendor_sim::detail {

struct DownloadPlan {
  DownloadAgent agent;
  std::string scatterPath;
  std::vector<RomSlot> roms;  // the enabled ones, in scatter order
  Image bootLoader;           // null unless enabled

  std::uint64_t TotalBytes() const;
};

struct FormatArea {
  bool nand = false;
  std::uint32_t begin = 0;
  std::uint32_t length = 0;
};

class ModuleFirmware {
 public:
  ModuleFirmware(int comNumber, const DownloadPlan& plan);

  // Empties Firmware/ and marks the download as begun.
  bool Begin();
  bool WriteImages();
  bool Formatted(const FormatArea& area);
  bool Complete();

 private:
  bool WriteSummary(const char* status);
  bool EraseRoms(const FormatArea& area) const;
  bool EraseFileSystem(const FormatArea& area) const;

  int comNumber_;
  std::filesystem::path folder_;
  const DownloadPlan& plan_;
  std::optional<FormatArea> format_;
};

}  // namespace vendor_sim::detail
