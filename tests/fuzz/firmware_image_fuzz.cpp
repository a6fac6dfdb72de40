// The firmware image loader against a model of the file layout written from its rules: tag,
// header 1 (its version decides the layout), header 2, the two extra words of format 1.01,
// the length, the image and a check byte that makes CRC + check byte a multiple of 256. The
// CRC-8 is computed bit by bit from its definition, not with the program's routine.
#include <cstring>
#include <optional>
#include <string_view>

#include "FlasherWindow.h"
#include "FuzzTarget.h"

namespace {

// x^8 + x^5 + x^4 + 1, most significant bit first, no reflection, no final XOR.
constexpr std::uint8_t Crc8(std::string_view bytes, std::uint8_t crc = 0) {
  for (const char byte : bytes) {
    crc ^= static_cast<std::uint8_t>(byte);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint8_t>((crc & 0x80) != 0 ? (crc << 1) ^ 0x31 : crc << 1);
  }
  return crc;
}
static_assert(Crc8("123456789") == 0xA2 && Crc8("abc") == 0xA9);

constexpr std::string_view kTag = "[KOVR_Firmware_BIN_File]";
constexpr std::size_t kHeaderSize = 56;
constexpr std::size_t kVersionOffset = 22;  // BLVer within a header
constexpr std::uint32_t kMaxImageLength = 524288;

enum Result : unsigned { kLoaded = 0, kUnknownFormat = 2, kBadCheckByte = 3, kUnsupported = 4 };

struct Expected {
  unsigned result = kLoaded;
  std::string_view header1 = {};  // when the result is kLoaded or kUnsupported
  std::string_view header2 = {};  // these three when it is kLoaded
  std::uint32_t length = 0;
  std::string_view image = {};
};

std::uint32_t LittleEndian(std::string_view bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;)
    value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
  return value;
}

Expected Model(std::string_view file) {
  std::size_t at = 0;
  const auto take = [&](std::size_t count) -> std::optional<std::string_view> {
    if (file.size() - at < count) return std::nullopt;
    at += count;
    return file.substr(at - count, count);
  };
  const auto tag = take(kTag.size());
  if (!tag || *tag != kTag) return {kUnknownFormat};
  const auto header1 = take(kHeaderSize);
  if (!header1) return {kUnknownFormat};
  const std::uint32_t format = LittleEndian(header1->substr(kVersionOffset, 2));
  if (format != 0x0100 && format != 0x0101) return {kUnsupported, *header1};
  const auto header2 = take(kHeaderSize);
  const auto extra = format == 0x0101 ? take(6) : std::optional<std::string_view>("");
  const auto length = header2 && extra ? take(4) : std::nullopt;
  if (!length || LittleEndian(*length) > kMaxImageLength) return {kUnknownFormat};
  const auto image = take(LittleEndian(*length));
  const auto checkByte = image ? take(1) : std::nullopt;
  if (!checkByte) return {kUnknownFormat};
  const std::uint8_t crc = Crc8(*image, Crc8(*length, Crc8(*extra, Crc8(*header2))));
  if (static_cast<std::uint8_t>(crc + static_cast<std::uint8_t>((*checkByte)[0])) != 0)
    return {kBadCheckByte};
  return {kLoaded, *header1, *header2, LittleEndian(*length), *image};
}

std::string_view BytesOf(const void* data, std::size_t size) {
  return {static_cast<const char*>(data), size};
}

}  // namespace

FUZZ_TARGET(firmware_image) {
  TForm1& window = fuzzing::FlasherWindow();
  const std::string path = fuzzing::WriteScratchFile("image.bin", data, size);
  const unsigned result = window.LoadFirmwareFile(path.c_str());
  const Expected expected = Model(BytesOf(data, size));
  FUZZ_CHECK(result == expected.result);
  if (result == kLoaded || result == kUnsupported)
    FUZZ_CHECK(BytesOf(&window.Header1, sizeof window.Header1) == expected.header1);
  if (result == kLoaded) {
    FUZZ_CHECK(BytesOf(&window.Header2, sizeof window.Header2) == expected.header2);
    FUZZ_CHECK(window.ImageLength == expected.length);
    FUZZ_CHECK(BytesOf(window.ImageBuffer.get(), window.ImageLength) == expected.image);
  }
  return 0;
}
