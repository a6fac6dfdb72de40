// The firmware image loader against a model of the file layout: tag, header 1 (its version
// decides the layout), header 2, the two extra words of format 1.01, the length, the image
// and a check byte that makes the CRC-8 over the covered records 0.
#include <cstring>

#include "Firmwarefile.h"
#include "FlasherWindow.h"
#include "FuzzTarget.h"

namespace {

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Take(std::size_t count, const std::uint8_t** bytes) {
    if (size_ - at_ < count) return false;
    *bytes = data_ + at_;
    at_ += count;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

unsigned ExpectedResult(const std::uint8_t* data, std::size_t size) {
  Reader file(data, size);
  const std::uint8_t* bytes = nullptr;
  if (!file.Take(kFirmwareTagLength, &bytes) ||
      std::memcmp(bytes, kFirmwareTag, kFirmwareTagLength) != 0)
    return kLoadUnknownFormat;
  if (!file.Take(sizeof(FirmwareHeader), &bytes)) return kLoadUnknownFormat;
  const unsigned version =
      bytes[offsetof(FirmwareHeader, BLVer)] | bytes[offsetof(FirmwareHeader, BLVer) + 1] << 8;
  if (version != kFileFormat100 && version != kFileFormat101) return kLoadUnsupportedVersion;
  BYTE crc = 0;
  const auto covered = [&](std::size_t count) {
    if (!file.Take(count, &bytes)) return false;
    crc = FileCrc8(bytes, crc, static_cast<DWORD>(count));
    return true;
  };
  if (!covered(sizeof(FirmwareHeader))) return kLoadUnknownFormat;
  if (version == kFileFormat101 && !covered(6)) return kLoadUnknownFormat;
  if (!covered(4)) return kLoadUnknownFormat;
  const std::uint32_t length =
      bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  if (length > kImageBufferSize || !covered(length)) return kLoadUnknownFormat;
  if (!file.Take(1, &bytes)) return kLoadUnknownFormat;
  return static_cast<BYTE>(crc + bytes[0]) == 0 ? kLoadOk : kLoadBadCheckByte;
}

}  // namespace

FUZZ_TARGET(firmware_image) {
  TForm1& window = fuzzing::FlasherWindow();
  const std::string path = fuzzing::WriteScratchFile("image.bin", data, size);
  const unsigned result = window.LoadFirmwareFile(path.c_str());
  FUZZ_CHECK(result == ExpectedResult(data, size));
  if (result == kLoadOk) {
    FUZZ_CHECK(std::memcmp(&window.Header1, data + kFirmwareTagLength, sizeof window.Header1) == 0);
    FUZZ_CHECK(window.ImageLength <= kImageBufferSize);
  }
  return 0;
}
