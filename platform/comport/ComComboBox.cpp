/*
 * Reads each string value under the registry's serial-port map as a port name, sorts them and
 * fills the list once at construction. Binding a TComPort or choosing cpPort, in either order,
 * selects the entry matching the port's current name.
 */
#include "ComComboBox.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "win32/registry.h"

namespace {

// The COM names registered under the serial-port key, sorted as text.
std::vector<std::string> RegisteredPorts() {
  HKEY key = nullptr;
  LONG result =
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key);
  if (result != ERROR_SUCCESS) {
    throw EComPort(AnsiString().sprintf("Registry error (win error code: %d)", result), result);
  }
  std::vector<std::string> ports;
  for (DWORD index = 0;; ++index) {
    char name[MAX_PATH];
    DWORD nameLength = sizeof name;
    BYTE data[MAX_PATH];
    DWORD dataLength = sizeof data;
    DWORD type = 0;
    // Any failure ends the list, the normal end of values as well as a name or value too long for
    // MAX_PATH.
    if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataLength) !=
        ERROR_SUCCESS) {
      break;
    }
    if (type != REG_SZ) continue;
    const char* text = reinterpret_cast<const char*>(data);
    // strnlen keeps a value stored without a closing zero within the bytes read.
    ports.emplace_back(text, strnlen(text, dataLength));
  }
  RegCloseKey(key);
  std::sort(ports.begin(), ports.end());
  return ports;
}

}  // namespace

TComComboBox::TComComboBox(TComponent* owner) : TComboBox(owner) {
  SetStyle(csDropDownList);
  for (const std::string& port : RegisteredPorts()) Items->Add(port);
}

void TComComboBox::SetComPort(TComPort* port) {
  comPort_ = port;
  ShowCurrentSetting();
}

void TComComboBox::SetComProperty(TComProperty property) {
  comProperty_ = property;
  ShowCurrentSetting();
}

void TComComboBox::ShowCurrentSetting() {
  if (!comPort_ || comProperty_ != cpPort) return;
  SetItemIndex(Items->IndexOf(comPort_->Port()));
}
