// Reading a firmware image file into the main window and showing its attributes.
#include "Firmwarefile.h"

#include <cstring>

#include "Fieldtext.h"
#include "Main.h"
#include "windows.h"

// Each byte is XORed into the register and then shifted out over eight steps, with 0x31 XORed in
// whenever the top bit falls off. From start 0, the single byte 0x01 gives 0x31.
BYTE FileCrc8(const BYTE* data, BYTE start, DWORD count) {
  BYTE crc = start;
  for (DWORD i = 0; i < count; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x80) ? static_cast<BYTE>((crc << 1) ^ 0x31) : static_cast<BYTE>(crc << 1);
    }
  }
  return crc;
}

FirmwareHeader EmptyFirmwareHeader() {
  // Value-initialised first, so the versions are 0 and each run of dashes is followed by a zero
  // byte inside its field.
  FirmwareHeader header{};
  std::memcpy(header.DeviceName, "--------", 8);
  std::memcpy(header.Modification, "--------", 8);
  std::memcpy(header.Date, "-----------", 11);
  std::memcpy(header.CountryCode, "---", 3);
  return header;
}

namespace {

enum class ReadOutcome { kComplete, kShort, kError };

ReadOutcome ReadExactly(HANDLE file, void* buffer, DWORD count) {
  DWORD read = 0;
  if (!ReadFile(file, buffer, count, &read, nullptr)) return ReadOutcome::kError;
  // A read that returns fewer bytes than asked, as at the end of the file, is kShort rather than
  // an error.
  return read == count ? ReadOutcome::kComplete : ReadOutcome::kShort;
}

// Reads a record that the check byte covers; false on an error or a short read.
bool ReadCovered(HANDLE file, void* buffer, DWORD count, BYTE& crc) {
  if (ReadExactly(file, buffer, count) != ReadOutcome::kComplete) return false;
  // Continues the running CRC, so all records read through here form one checksum in file order.
  crc = FileCrc8(static_cast<const BYTE*>(buffer), crc, count);
  return true;
}

}  // namespace

unsigned TForm1::LoadFirmwareFile(const AnsiString& Path) {
  HANDLE file =
      CreateFileA(Path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kLoadCannotOpen;

  // Every path through the lambda returns a value, so the handle is closed exactly once after it,
  // whatever the outcome.
  auto readContent = [&]() -> unsigned {
    char tag[kFirmwareTagLength];
    switch (ReadExactly(file, tag, sizeof tag)) {
      case ReadOutcome::kError:
        return kLoadCannotOpen;
      case ReadOutcome::kShort:
        return kLoadUnknownFormat;
      case ReadOutcome::kComplete:
        if (std::memcmp(tag, kFirmwareTag, sizeof tag) != 0) return kLoadUnknownFormat;
    }
    // Header 1 is not covered by the check byte. Its BLVer is the file format, and it decides what
    // follows.
    if (ReadExactly(file, &Header1, sizeof Header1) != ReadOutcome::kComplete) {
      return kLoadUnknownFormat;
    }
    if (Header1.BLVer != kFileFormat100 && Header1.BLVer != kFileFormat101) {
      return kLoadUnsupportedVersion;
    }
    BYTE crc = 0;
    if (!ReadCovered(file, &Header2, sizeof Header2, crc)) return kLoadUnknownFormat;
    // Format 1.01 has six more covered bytes, four and then two, which are read only so that the
    // CRC includes them.
    if (Header1.BLVer == kFileFormat101) {
      BYTE unused32[4];
      BYTE unused16[2];
      if (!ReadCovered(file, unused32, sizeof unused32, crc) ||
          !ReadCovered(file, unused16, sizeof unused16, crc)) {
        return kLoadUnknownFormat;
      }
    }
    if (!ReadCovered(file, &ImageLength, sizeof ImageLength, crc)) return kLoadUnknownFormat;
    // Checked before the read, so the image read stays within kImageBufferSize bytes.
    if (ImageLength > kImageBufferSize) return kLoadUnknownFormat;
    if (!ReadCovered(file, ImageBuffer.get(), ImageLength, crc)) return kLoadUnknownFormat;
    BYTE checkByte = 0;
    if (ReadExactly(file, &checkByte, 1) != ReadOutcome::kComplete) return kLoadUnknownFormat;
    // The check byte brings the sum of CRC and check byte to zero modulo 256: a CRC of 0x3A needs
    // a check byte of 0xC6.
    return static_cast<BYTE>(crc + checkByte) == 0 ? kLoadOk : kLoadBadCheckByte;
  };

  const unsigned result = readContent();
  // A failed close turns even a good load into kLoadCannotOpen.
  if (!CloseHandle(file)) return kLoadCannotOpen;
  return result;
}

void TForm1::ShowFileAttributes(const FirmwareHeader& Header, WORD LoaderVersion) {
  DeviceNameLabel->SetCaption(FieldLabel(Header.DeviceName));
  ModificationLabel->SetCaption(FieldLabel(Header.Modification));
  HardVerLabel->SetCaption(VersionLabel(Header.HardVer));
  SoftVerLabel->SetCaption(VersionLabel(Header.SoftVer));
  BLLabel->SetCaption(VersionLabel(LoaderVersion));
  FormatBINLabel->SetCaption(VersionLabel(Header.BLVer));
  DateLabel->SetCaption(FieldLabel(Header.Date));
  LabelCountryCode->SetCaption(FieldLabel(Header.CountryCode));
}

void TForm1::FileOpen1Execute(TObject*) {
  if (!OpenDialog1->Execute()) return;
  const AnsiString path = OpenDialog1->FileName();
  const unsigned result = LoadFirmwareFile(path);
  if (result == kLoadOk) {
    // The attribute labels come from header 1, but the loader label comes from header 2's BLVer,
    // the loader version the image is for.
    ShowFileAttributes(Header1, Header2.BLVer);
    ShowStatus("BIN - файл готов к загрузке в память контроллера", clBlack);
    StatusBar1->Panels->Items(0)->SetText(path);
    Download->SetEnabled(true);
    return;
  }
  // After an unsupported format version, header 1 has been read whole, so its attributes are still
  // shown. Every other failure shows dashes.
  ShowFileAttributes(result == kLoadUnsupportedVersion ? Header1 : EmptyFirmwareHeader(), 0);
  Download->SetEnabled(false);
  ShowStatus("BIN - файл не загружен в память программатора", clBlack);
  // kLoadCannotOpen keeps this text. A bad check byte shows the unknown-format text with a final
  // point added.
  const char* message = "Невозможно открыть файл";
  switch (result) {
    case kLoadUnknownFormat:
      message = "Неизвестный формат файла";
      break;
    case kLoadBadCheckByte:
      message = "Неизвестный формат файла.";
      break;
    case kLoadUnsupportedVersion:
      message = "Версия bin файла не поддерживается. Используйте последнюю версию программатора";
      break;
  }
  Application->MessageBox(message, "Открытие BIN - файла", MB_OK | MB_ICONEXCLAMATION);
}
