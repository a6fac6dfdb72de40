/*
 * Writes what a download leaves in a simulated module's Firmware folder for one plan. Begin
 * empties the folder and marks it writing, WriteImages stores every ROM image and the boot loader,
 * Formatted erases the format area, and Complete marks the end. Download.ini is rebuilt whole from
 * the plan and the last format area each time. The class keeps only a reference to the plan, so
 * the plan must outlive it.
 */
#include "module_firmware.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "file_io.h"
#include "sim_folder.h"
#include "sim_settings.h"

namespace vendor_sim::detail {

namespace {

// Where the module's file system lies in its flash unless Module.ini says otherwise: the
// downloader's default format area of NOR modules.
constexpr std::int64_t kFileSystemBegin = 0x00E00000;
constexpr std::int64_t kFileSystemLength = 0x00200000;

// Eight padded hex digits for Download.ini, e.g. 0xE00000 gives "0x00E00000".
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

}  // namespace

// Dereferences every ROM image, which holds because TakePlan admits no enabled ROM without one.
std::uint64_t DownloadPlan::TotalBytes() const {
  std::uint64_t total = bootLoader ? bootLoader->size() : 0;
  for (const RomSlot& rom : roms) total += rom.image->size();
  return total;
}

ModuleFirmware::ModuleFirmware(int comNumber, const DownloadPlan& plan)
    : comNumber_(comNumber), folder_(ModuleFolder(comNumber) / "Firmware"), plan_(plan) {}

// Success rests on the folder being created and the summary written; the removal beforehand drops
// any files from an earlier download.
bool ModuleFirmware::Begin() {
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
  std::filesystem::create_directories(folder_, error);
  return !error && WriteSummary("writing");
}

bool ModuleFirmware::WriteImages() {
  for (const RomSlot& rom : plan_.roms) {
    if (!WriteFileAtomically(folder_ / (rom.entry.name + ".bin"), *rom.image)) return false;
  }
  if (plan_.bootLoader && !WriteFileAtomically(folder_ / "BootLoader.bin", *plan_.bootLoader)) {
    return false;
  }
  return WriteSummary("written");
}

// The area is stored first so that the summary written at the end includes the [Format] section;
// the steps stop at the first failure.
bool ModuleFirmware::Formatted(const FormatArea& area) {
  format_ = area;
  return EraseRoms(area) && EraseFileSystem(area) && WriteSummary("written");
}

// Works on a copy of each ROM image overlapping the area, in 64 bits so no end wraps, and rewrites
// only those files. E.g. a 0x100000-byte ROM at 0x800000 with area 0x880000 of length 0x200000 has
// its image bytes 0x80000 to 0x100000 set to 0xFF.
bool ModuleFirmware::EraseRoms(const FormatArea& area) const {
  const std::uint64_t areaEnd = std::uint64_t{area.begin} + area.length;
  for (const RomSlot& rom : plan_.roms) {
    const std::uint64_t romBegin = rom.entry.address;
    const std::uint64_t from = std::max<std::uint64_t>(romBegin, area.begin);
    const std::uint64_t to = std::min<std::uint64_t>(romBegin + rom.image->size(), areaEnd);
    if (from >= to) continue;
    std::string bytes = *rom.image;
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from - romBegin),
              bytes.begin() + static_cast<std::ptrdiff_t>(to - romBegin), '\xFF');
    if (!WriteFileAtomically(folder_ / (rom.entry.name + ".bin"), bytes)) return false;
  }
  return true;
}

// The file system span comes from Module.ini, cut to 32 bits. Zero lengths or no overlap leave it
// alone; e.g. the default 0xE00000 of length 0x200000 overlaps an area at 0xF00000. Otherwise
// everything inside Z/ and C/ is removed, keeping the roots, and a missing root is skipped.
bool ModuleFirmware::EraseFileSystem(const FormatArea& area) const {
  const SimSettings settings(comNumber_);
  const auto begin = static_cast<std::uint64_t>(
      settings.Number("Module", "FileSystemBegin", kFileSystemBegin) & 0xFFFFFFFF);
  const auto length = static_cast<std::uint64_t>(
      settings.Number("Module", "FileSystemLength", kFileSystemLength) & 0xFFFFFFFF);
  if (length == 0 || area.length == 0 || begin >= std::uint64_t{area.begin} + area.length ||
      area.begin >= begin + length) {
    return true;
  }
  for (const char* root : {"Z", "C"}) {
    std::error_code error;
    const std::filesystem::path folder = ModuleFolder(comNumber_) / root;
    if (!std::filesystem::is_directory(folder, error)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      std::filesystem::remove_all(entry.path(), error);
      if (error) return false;
    }
    // Also catches an error from opening the folder, which leaves the loop above with nothing to
    // visit.
    if (error) return false;
  }
  return true;
}

bool ModuleFirmware::Complete() {
  return WriteSummary("complete");
}

// Lines end in CRLF. ROM names appear in plan order, and [Format] appears only once Formatted has
// stored an area.
bool ModuleFirmware::WriteSummary(const char* status) {
  std::string names;
  for (const RomSlot& rom : plan_.roms) names += (names.empty() ? "" : ",") + rom.entry.name;
  std::string text = "[Download]\r\nStatus=" + std::string(status) +
                     "\r\nDownloadAgent=" + plan_.agent.name + "\r\nScatter=" + plan_.scatterPath +
                     "\r\nRoms=" + names + "\r\nBootLoader=" + (plan_.bootLoader ? "1" : "0") +
                     "\r\n";
  for (const RomSlot& rom : plan_.roms) {
    text += "[" + rom.entry.name + "]\r\nAddress=" + Hex(rom.entry.address) +
            "\r\nFile=" + rom.imagePath + "\r\nSize=" + std::to_string(rom.image->size()) + "\r\n";
  }
  if (format_) {
    text += "[Format]\r\nNand=" + std::string(format_->nand ? "1" : "0") +
            "\r\nBegin=" + Hex(format_->begin) + "\r\nLength=" + Hex(format_->length) + "\r\n";
  }
  return WriteFileAtomically(folder_ / "Download.ini", text);
}

}  // namespace vendor_sim::detail
