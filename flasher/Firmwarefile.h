// The firmware image file: tag, two headers, image length, image and check byte.
#pragma once

#include <bit>
#include <cstddef>

#include "win32/types.h"

static_assert(std::endian::native == std::endian::little,
              "file records are read straight into little-endian fields");

#pragma pack(push, 1)
struct FirmwareHeader {
  char DeviceName[9];
  char Modification[9];
  WORD HardVer;  // high byte major, low byte minor
  WORD SoftVer;
  WORD BLVer;  // header 1: file-format version; header 2: loader version the image is for
  char Date[12];
  char CountryCode[4];
  BYTE Reserved[16];
};
#pragma pack(pop)
static_assert(sizeof(FirmwareHeader) == 56);

constexpr char kFirmwareTag[] = "[KOVR_Firmware_BIN_File]";
constexpr std::size_t kFirmwareTagLength = sizeof(kFirmwareTag) - 1;  // stored without a zero
constexpr DWORD kImageBufferSize = 0x80000;                           // 512 KiB
constexpr WORD kFileFormat100 = 0x0100;
constexpr WORD kFileFormat101 = 0x0101;

// Results of TForm1::LoadFirmwareFile.
enum : unsigned {
  kLoadOk = 0,
  kLoadCannotOpen = 1,
  kLoadUnknownFormat = 2,
  kLoadBadCheckByte = 3,
  kLoadUnsupportedVersion = 4,
};

// CRC-8, polynomial 0x31, most significant bit first, no reflection, no final XOR,
// continued from the given start value over count bytes.
BYTE FileCrc8(const BYTE* data, BYTE start, DWORD count);

// What the attribute display shows after a load that failed before header 1 was usable.
FirmwareHeader EmptyFirmwareHeader();
