// Telvo.cfg: the tag, the number N of the serial port "COMN" and a trailer, 28 bytes.
#include <cctype>
#include <cstring>

#include "Main.h"
#include "windows.h"

namespace {

constexpr char kSettingsFile[] = "Telvo.cfg";
constexpr char kNewFileSuffix[] = ".new";
constexpr char kSettingsTag[] = "[GravlikmendrostalkCfg]";
constexpr DWORD kSettingsTagLength = sizeof(kSettingsTag) - 1;  // stored without a zero
// Marks the file as this program's own.
constexpr DWORD kSettingsTrailer = 0x7C51A9E3;

bool ReadExactly(HANDLE file, void* buffer, DWORD count) {
  DWORD read = 0;
  return ReadFile(file, buffer, count, &read, nullptr) && read == count;
}

bool WriteExactly(HANDLE file, const void* buffer, DWORD count) {
  DWORD written = 0;
  return WriteFile(file, buffer, count, &written, nullptr) && written == count;
}

// The digits after "COM" up to the first non-digit, modulo 256; 0 when there are none.
BYTE PortNumber(const AnsiString& portName) {
  unsigned number = 0;
  for (int i = 3; i < portName.Length(); ++i) {
    const char c = portName.c_str()[i];
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    number = (number * 10 + static_cast<unsigned>(c - '0')) % 256;
  }
  return static_cast<BYTE>(number);
}

}  // namespace

int TForm1::LoadSettings() {
  const AnsiString path = WorkDir + kSettingsFile;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  char tag[kSettingsTagLength];
  BYTE port = 0;
  DWORD trailer = 0;
  const bool valid = ReadExactly(file, tag, sizeof tag) &&
                     std::memcmp(tag, kSettingsTag, sizeof tag) == 0 &&
                     ReadExactly(file, &port, 1) && ReadExactly(file, &trailer, sizeof trailer) &&
                     trailer == kSettingsTrailer;
  if (!CloseHandle(file) || !valid) return 1;
  if (port == 0) port = 2;
  ComPort1->SetPort("COM" + IntToStr(port));
  return 0;
}

// The new content goes into a file beside the old one and replaces it only when complete, so
// that a save that fails or is killed half-way leaves the old file, and the port, as they were.
int TForm1::SaveSettings() {
  const BYTE port = PortNumber(ComPort1->Port());
  const AnsiString path = WorkDir + kSettingsFile;
  const AnsiString newPath = path + kNewFileSuffix;
  DeleteFileA(newPath.c_str());  // what a save killed half-way left
  HANDLE file = CreateFileA(newPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  const bool written = WriteExactly(file, kSettingsTag, kSettingsTagLength) &&
                       WriteExactly(file, &port, 1) &&
                       WriteExactly(file, &kSettingsTrailer, sizeof kSettingsTrailer);
  const bool closed = CloseHandle(file);
  // A read-only file is not replaced.
  if (written && closed && MoveFileExA(newPath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
    return 0;
  DeleteFileA(newPath.c_str());
  return 1;
}
