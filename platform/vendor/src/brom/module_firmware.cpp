#include "module_firmware.h"

#include <cstdio>
#include <system_error>

#include "file_io.h"
#include "sim_folder.h"

namespace vendor_sim::detail {

namespace {

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

}  // namespace

std::uint64_t DownloadPlan::TotalBytes() const {
  std::uint64_t total = bootLoader ? bootLoader->size() : 0;
  for (const RomSlot& rom : roms) total += rom.image->size();
  return total;
}

ModuleFirmware::ModuleFirmware(int comNumber, const DownloadPlan& plan)
    : folder_(ModuleFolder(comNumber) / "Firmware"), plan_(plan) {}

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

bool ModuleFirmware::Formatted(const FormatArea& area) {
  format_ = area;
  return WriteSummary("written");
}

bool ModuleFirmware::Complete() {
  return WriteSummary("complete");
}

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
