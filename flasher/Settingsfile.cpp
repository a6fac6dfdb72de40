// Telvo.cfg: the tag, the number N of the serial port "COMN" and a trailer, 28 bytes.
#include <cctype>
#include <cstring>
#include <string>

#include "Main.h"
#include "windows.h"

namespace {

constexpr char kSettingsFile[] = "Telvo.cfg";
constexpr char kSettingsTag[] = "[GravlikmendrostalkCfg]";
constexpr DWORD kSettingsTagLength = sizeof(kSettingsTag) - 1;  // stored without a zero
// Marks the file as this program's own.
constexpr DWORD kSettingsTrailer = 0x7C51A9E3;

bool ReadExactly(HANDLE file, void* buffer, DWORD count) {
  DWORD read = 0;
  return ReadFile(file, buffer, count, &read, nullptr) && read == count;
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

// Replaced whole, as every settings file is, so that a save that fails or is killed half-way
// leaves the old file, and the port, as they were.
int TForm1::SaveSettings() {
  const BYTE port = PortNumber(ComPort1->Port());
  std::string content(kSettingsTag, kSettingsTagLength);
  content += static_cast<char>(port);
  content.append(reinterpret_cast<const char*>(&kSettingsTrailer), sizeof kSettingsTrailer);
  return win32::ReplaceFileContent(win32::HostPath((WorkDir + kSettingsFile).c_str()), content) ? 0
                                                                                                : 1;
}
