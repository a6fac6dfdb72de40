// Identifying a controller and downloading the loaded image into it.
#include <cstddef>
#include <cstring>
#include <memory>

#include "Fieldtext.h"
#include "Main.h"
#include "Readdata.h"

namespace {

// Link operations of the worker that the window runs.
constexpr std::int8_t kOpWriteAndVerify = 1;
// These numbers select what TReadData does over the link. The window runs them in this order:
// identify, prepare, write and verify, then restart.
constexpr std::int8_t kOpIdentify = 3;
constexpr std::int8_t kOpRestart = 8;
constexpr std::int8_t kOpPrepareDownload = 9;  // command 17
// The flash area that the write-and-verify step writes the image to.
constexpr std::int8_t kImageFlashArea = 3;

// A text field in a message: all its text, decoded.
template <std::size_t N>
AnsiString Text(const char (&field)[N]) {
  // Shows the whole field, unlike FieldLabel, which cuts it to one less than its size.
  return Cp1251ToUtf8(FieldBytes(field));
}

template <std::size_t N>
bool Differ(const char (&file)[N], const char (&device)[N]) {
  // Compares the bytes up to each field's first zero, so differences in the padding after it never
  // count.
  return FieldBytes(file) != FieldBytes(device);
}

}  // namespace

DeviceIdentity EmptyDeviceIdentity() {
  // The copy below fills the first 56 bytes with an empty header; this check keeps GSMIMEI
  // directly after those fields.
  static_assert(offsetof(DeviceIdentity, GSMIMEI) == sizeof(FirmwareHeader));
  DeviceIdentity identity{};
  const FirmwareHeader header = EmptyFirmwareHeader();
  std::memcpy(&identity, &header, sizeof header);
  // The 15 dashes are followed by the zero byte left by value-initialisation. DevSN stays all
  // zero, which the display shows as kDevSNDashes, and BLVer stays 0, which shows as --.--.
  std::memcpy(identity.GSMIMEI, "---------------", 15);
  return identity;
}

unsigned TForm1::RunWorker(TReadData* worker) {
  // Owns the worker from here, so it is deleted after WaitFor returns, and also when Resume or
  // WaitFor throws.
  std::unique_ptr<TReadData> owned(worker);
  worker->SetPriority(tpNormal);
  worker->Resume();
  // The worker's exit code; the callers take 0 as success.
  return worker->WaitFor();
}

bool TForm1::Identify(DeviceIdentity& identity) {
  DeviceIdentity read{};
  const unsigned code =
      RunWorker(new TReadData(true, kOpIdentify, reinterpret_cast<std::uint8_t*>(&read),
                              sizeof read, ComPort1, LabelOnForm));
  // Only a complete identification reaches the caller. On any other code the display gets the
  // dashed identity instead of a partial read.
  identity = code == 0 ? read : EmptyDeviceIdentity();
  return code == 0;
}

void TForm1::CheckVerExecute(TObject*) {
  CheckVer->SetEnabled(false);
  try {
    DeviceIdentity identity;
    Identify(identity);
    ShowDeviceIdentity(identity);
  } catch (const EThread& error) {
    ShowStatus(error.Message, clRed);  // as every other failure of the action
  }
  CheckVer->SetEnabled(true);
}

bool TForm1::ImageSuitsDevice(const DeviceIdentity& D) {
  const FirmwareHeader& F = Header2;
  AnsiString mismatch;
  // The checks run in this order and only the first mismatch is reported. An empty text field or a
  // zero version in the image accepts any value on the device.
  if (!FieldEmpty(F.DeviceName) && Differ(F.DeviceName, D.DeviceName)) {
    mismatch = "Устройство " + Text(D.DeviceName) +
               " несовместимо с микропрограммой\nдля устройства " + Text(F.DeviceName);
  } else if (!FieldEmpty(F.Modification) && Differ(F.Modification, D.Modification)) {
    mismatch = "Модификация " + Text(D.Modification) +
               " несовместима с микропрограммой\nпредназначенной для модификации " +
               Text(F.Modification);
  } else if (F.HardVer != 0 && F.HardVer != D.HardVer) {
    mismatch = "Аппаратная версия " + VersionText(D.HardVer) +
               " несовместима с микропрограммой\nпредназначенной для " + VersionText(F.HardVer);
  } else if (F.SoftVer != 0 && F.SoftVer != D.SoftVer) {
    mismatch = "Микропрограмма версии " + VersionText(D.SoftVer) + " не может быть обновлена до " +
               VersionText(F.SoftVer);
  } else if ((D.BLVer >> 8) != (F.BLVer >> 8)) {
    mismatch = "Версия загрузчика " + VersionText(D.BLVer) + " не может принять BIN-файл для " +
               VersionText(F.BLVer);
  } else if (Differ(F.CountryCode, D.CountryCode) && !FieldEmpty(F.CountryCode)) {
    mismatch = "Эта микропрограмма с кодом страны: " + Text(F.CountryCode) +
               ",\nне может быть загружена в контроллер с кодом страны: " + Text(D.CountryCode);
  }
  if (mismatch.IsEmpty()) return true;
  ShowStatus(mismatch, clRed);
  return false;
}

void TForm1::DownloadExecute(TObject*) {
  Download->SetEnabled(false);
  CheckVer->SetEnabled(false);
  try {
    DeviceIdentity identity;
    const bool identified = Identify(identity);
    ShowDeviceIdentity(identity);
    // Short-circuits: the prepare, write and restart steps each run only when every step before
    // them returned 0. A mismatch stops the chain before any link traffic beyond the
    // identification.
    if (identified && ImageSuitsDevice(identity) &&
        RunWorker(new TReadData(true, kOpPrepareDownload, nullptr, 0, ComPort1, LabelOnForm)) ==
            0 &&
        RunWorker(new TReadData(true, kOpWriteAndVerify, kImageFlashArea, ImageBuffer.get(),
                                ImageLength, 0, ComPort1, ProgressBar1, LabelOnForm)) == 0) {
      // The restart's result is not looked at: deleting the worker waits for its run.
      std::uint8_t restart = 0x00;
      auto* worker = new TReadData(true, kOpRestart, &restart, 1, ComPort1, LabelOnForm);
      worker->SetPriority(tpNormal);
      worker->Resume();
      delete worker;
    }
  } catch (const EThread& error) {
    ShowStatus(error.Message, clRed);
  }
  CheckVer->SetEnabled(true);
  Download->SetEnabled(true);
}

void TForm1::ShowDeviceIdentity(const DeviceIdentity& Identity) {
  iDeviceNameLabel->SetCaption(FieldLabel(Identity.DeviceName));
  iModificationLabel->SetCaption(FieldLabel(Identity.Modification));
  iHardVerLabel->SetCaption(VersionLabel(Identity.HardVer));
  iSoftVerLabel->SetCaption(VersionLabel(Identity.SoftVer));
  // The status panel shows the loader version only when one was read; a version of 0 clears it.
  StatusBar1->Panels->Items(2)->SetText(Identity.BLVer != 0 ? VersionText(Identity.BLVer)
                                                            : AnsiString());
  iBLLabel->SetCaption(VersionLabel(Identity.BLVer));
  iDateLabel->SetCaption(FieldLabel(Identity.Date));
  iLabelCountryCode->SetCaption(FieldLabel(Identity.CountryCode));
  iGSMIMEILabel->SetCaption(FieldLabel(Identity.GSMIMEI));
  const DWORD* sn = Identity.DevSN;
  if (sn[0] == 0 && sn[1] == 0 && sn[2] == 0 && sn[3] == 0) {
    iLabelDevSN->SetCaption(kDevSNDashes);
  } else {
    // Each number is printed as ten zero-padded digits, two numbers per line: 42 shows as
    // 0000000042.
    iLabelDevSN->SetCaption(
        AnsiString().sprintf("%010u %010u\r\n %010u %010u", sn[0], sn[1], sn[2], sn[3]));
  }
}
