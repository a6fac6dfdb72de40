// Builds firmware image files of format 1.00 and 1.01, with every field, the length field
// and the check byte open to change, so that tests can make good and broken files alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// One 56-byte header. Text fields are written as their bytes, zero-padded, and cut to the
// field's size (9, 9, 12, 4), so a text as long as its field has no terminating zero.
struct ImageHeader {
  std::string DeviceName;
  std::string Modification;
  std::uint16_t HardVer = 0;
  std::uint16_t SoftVer = 0;
  std::uint16_t BLVer = 0;
  std::string Date;
  std::string CountryCode;
  std::uint8_t ReservedFill = 0;

  Bytes Encode() const;
};

constexpr std::uint16_t kFormat100 = 0x0100;
constexpr std::uint16_t kFormat101 = 0x0101;
constexpr std::uint32_t kMaxImageLength = 0x80000;

struct FirmwareImage {
  FirmwareImage() { Header1.BLVer = kFormat100; }

  std::string Tag = "[KOVR_Firmware_BIN_File]";
  // Header 1's BLVer selects the layout: 0x0101 writes format 1.01, anything else 1.00.
  ImageHeader Header1;
  ImageHeader Header2;
  std::uint32_t Extra32 = 0;  // the two values that format 1.01 adds
  std::uint16_t Extra16 = 0;
  Bytes Image;
  std::optional<std::uint32_t> LengthField;  // default: the image's size
  std::optional<std::uint8_t> CheckByte;     // default: the right one
  Bytes Trailing;                            // written after the check byte

  // The check byte that makes the file correct.
  std::uint8_t RightCheckByte() const;
  Bytes Encode() const;
  // Throws std::runtime_error when the file cannot be written.
  void WriteTo(const std::string& path) const;
};

// CRC-8 (polynomial 0x31, MSB first) continued from start over the bytes.
std::uint8_t Crc8(const Bytes& bytes, std::uint8_t start = 0);

// A format-1.00 file whose header 2 suits zdu-sim's default controller (ZDU100, STD,
// hardware 01.00, firmware 01.00, loader 01.00, country 643), with a pattern image.
FirmwareImage SimulatorImage(std::size_t imageLength);

// A deterministic pattern of the given length.
Bytes PatternImage(std::size_t length, std::uint32_t seed = 1);

}  // namespace testsupport
