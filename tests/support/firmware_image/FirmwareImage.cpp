/*
 * Serializes a FirmwareImage into bytes in this order: the tag, header 1, a covered block, the
 * check byte, then any trailing bytes. The covered block holds header 2, the two 1.01 values when
 * header 1's BLVer is 0x0101, the length and the image. PutU16 and PutU32 write every integer low
 * byte first. Encode and RightCheckByte build the covered block through the same Covered helper,
 * so the check byte always covers exactly what Encode writes. PatternImage and SimulatorImage
 * supply ready-made contents for tests.
 */
#include "FirmwareImage.h"

#include <fstream>
#include <stdexcept>

namespace testsupport {
namespace {

// Writes exactly size bytes: the text's bytes first, then zeros, and a longer text is cut; "STD"
// in 9 bytes gives S, T, D and six zeros.
void PutText(Bytes& out, const std::string& text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
  }
}

void PutU16(Bytes& out, std::uint16_t value) {
  // Little-endian: 0x0102 is written as 02 then 01.
  out.push_back(value & 0xFF);
  out.push_back(value >> 8);
}

void PutU32(Bytes& out, std::uint32_t value) {
  // Low half first, so all four bytes come out least significant first.
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

Bytes ImageHeader::Encode() const {
  Bytes out;
  PutText(out, DeviceName, 9);
  PutText(out, Modification, 9);
  PutU16(out, HardVer);
  PutU16(out, SoftVer);
  PutU16(out, BLVer);
  PutText(out, Date, 12);
  PutText(out, CountryCode, 4);
  // Sixteen reserved bytes of ReservedFill; with 9+9+2+2+2+12+4 = 40 bytes before them, the header
  // is 56 bytes.
  out.insert(out.end(), 16, ReservedFill);
  return out;
}

std::uint8_t Crc8(const Bytes& bytes, std::uint8_t start) {
  std::uint8_t crc = start;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    // MSB first: when the top bit falls out, the shifted value is XORed with 0x31; there is no
    // final XOR.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80) ? (crc << 1) ^ 0x31 : crc << 1;
  }
  return crc;
}

namespace {
// The bytes that the check byte covers: header 2, the 1.01 values, length and image.
Bytes Covered(const FirmwareImage& file) {
  Bytes covered = file.Header2.Encode();
  if (file.Header1.BLVer == kFormat101) {
    PutU32(covered, file.Extra32);
    PutU16(covered, file.Extra16);
  }
  // An unset LengthField writes the image's real size; a set one may disagree with the image.
  PutU32(covered, file.LengthField.value_or(static_cast<std::uint32_t>(file.Image.size())));
  Append(covered, file.Image);
  return covered;
}
}  // namespace

std::uint8_t FirmwareImage::RightCheckByte() const {
  // The subtraction wraps in uint8_t, so a CRC of 1 gives 255 and a CRC of 0 gives 0; CRC plus
  // check byte is always 0 modulo 256.
  return static_cast<std::uint8_t>(256 - Crc8(Covered(*this)));
}

Bytes FirmwareImage::Encode() const {
  Bytes out(Tag.begin(), Tag.end());
  Append(out, Header1.Encode());
  Append(out, Covered(*this));
  // A set CheckByte is written as given, right or not.
  out.push_back(CheckByte.value_or(RightCheckByte()));
  Append(out, Trailing);
  return out;
}

void FirmwareImage::WriteTo(const std::string& path) const {
  const Bytes bytes = Encode();
  // trunc replaces any earlier file at the path.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failed, so this one test also catches open and write errors.
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

Bytes PatternImage(std::size_t length, std::uint32_t seed) {
  Bytes image(length);
  // Xorshift32 stays at zero from a zero state, so seed 0 is replaced by 1, and seeds 0 and 1 give
  // the same pattern.
  std::uint32_t state = seed ? seed : 1;
  for (auto& byte : image) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Each byte is the low 8 bits of the state after one step.
    byte = static_cast<std::uint8_t>(state);
  }
  return image;
}

FirmwareImage SimulatorImage(std::size_t imageLength) {
  FirmwareImage file;
  for (ImageHeader* header : {&file.Header1, &file.Header2}) {
    header->DeviceName = "ZDU100";
    header->Modification = "STD";
    header->HardVer = 0x0100;
    header->SoftVer = 0x0100;
    header->Date = "15.12.2026";
    header->CountryCode = "643";
  }
  // Header 1 keeps the constructor's BLVer 0x0100, so the file is format 1.00; only its SoftVer
  // differs from header 2.
  file.Header1.SoftVer = 0x0101;  // the version the image brings
  file.Header2.BLVer = 0x0100;    // the loader it is made for
  file.Image = PatternImage(imageLength);
  return file;
}

}  // namespace testsupport
