// The SERIALCOMM map of the serial-port view against its rule: entries separated by ";", each
// a name, "=" and a device (split at the first "="), both without their surrounding blanks;
// the name is "COM" in any case and the decimal digits of a number from 1 to 999999 (leading
// zeros allowed), the device is not empty; anything else is skipped. The ports come ordered by
// number, entries of the same number in the map's order, each named "COM" and its number; a
// lookup by name finds the first entry of its number; the registry key lists the same ports
// (device as the value's name, COM name as its data) and is missing when there are none.
#include <stdlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "ReferenceText.h"
#include "win32/registry.h"
#include "win32/serialports.h"

namespace {

constexpr unsigned kLargestComNumber = 999999;

struct Port {
  unsigned number;
  std::string device;
};

std::string WithoutBlanks(const std::string& text) {
  return std::string(reference::TrimOf(text, " \t"));
}

// The number of a "COMn" name, nothing for any other name.
std::optional<unsigned> NumberOfName(const std::string& name) {
  if (name.size() < 4) return std::nullopt;
  for (std::size_t i = 0; i < 3; ++i)
    if (name[i] != "COM"[i] && name[i] != "com"[i]) return std::nullopt;
  unsigned number = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    number = std::min(number * 10 + static_cast<unsigned>(name[i] - '0'), kLargestComNumber + 1);
  }
  if (number == 0 || number > kLargestComNumber) return std::nullopt;
  return number;
}

std::vector<Port> ExpectedPorts(const std::string& map) {
  std::vector<Port> ports;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semicolon = map.find(';', start);
    const std::string entry = map.substr(start, semicolon - start);
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos) {
      const auto number = NumberOfName(WithoutBlanks(entry.substr(0, equals)));
      const std::string device = WithoutBlanks(entry.substr(equals + 1));
      if (number && !device.empty()) ports.push_back({*number, device});
    }
    if (semicolon == std::string::npos) break;
    start = semicolon + 1;
  }
  std::stable_sort(ports.begin(), ports.end(),
                   [](const Port& a, const Port& b) { return a.number < b.number; });
  return ports;
}

std::string ComName(unsigned number) {
  return "COM" + std::to_string(number);
}

std::optional<std::string> ExpectedDevice(const std::vector<Port>& ports, unsigned number) {
  for (const Port& port : ports)
    if (port.number == number) return port.device;
  return std::nullopt;
}

void CheckRegistryKey(const std::vector<Port>& ports, std::size_t longestDevice) {
  HKEY key = nullptr;
  const LONG opened =
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", 0, KEY_READ, &key);
  FUZZ_CHECK(opened == (ports.empty() ? static_cast<LONG>(ERROR_FILE_NOT_FOUND) : ERROR_SUCCESS));
  if (opened != ERROR_SUCCESS) return;
  std::vector<char> name(longestDevice + 1);
  for (DWORD index = 0;; ++index) {
    DWORD nameLength = static_cast<DWORD>(name.size());
    char comName[16] = {};
    DWORD dataLength = sizeof comName;
    DWORD type = 0;
    const LONG result = RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(comName), &dataLength);
    if (index == ports.size()) {
      FUZZ_CHECK(result == static_cast<LONG>(ERROR_NO_MORE_ITEMS));
      break;
    }
    FUZZ_CHECK(result == ERROR_SUCCESS);
    FUZZ_CHECK(type == REG_SZ);
    FUZZ_CHECK(std::string(name.data(), nameLength) == ports[index].device);
    FUZZ_CHECK(comName == ComName(ports[index].number));
    FUZZ_CHECK(dataLength == ComName(ports[index].number).size() + 1);
  }
  FUZZ_CHECK(RegCloseKey(key) == ERROR_SUCCESS);
}

}  // namespace

FUZZ_TARGET(serial_comm_map) {
  // An environment variable ends at its first NUL.
  const std::string map = std::string(reinterpret_cast<const char*>(data), size).c_str();
  ::setenv("SERIALCOMM", map.c_str(), 1);
  const std::vector<Port> expected = ExpectedPorts(map);

  const std::vector<win32::SerialPortEntry> ports = win32::ListSerialPorts();
  FUZZ_CHECK(ports.size() == expected.size());
  for (std::size_t i = 0; i < ports.size(); ++i) {
    FUZZ_CHECK(ports[i].comName == ComName(expected[i].number));
    FUZZ_CHECK(ports[i].device == expected[i].device);
  }

  // Every port found by its name in lower case and with a leading zero; the numbers around
  // each, and those of no port at all, as the map says.
  std::vector<unsigned> numbers = {0, 1, kLargestComNumber, kLargestComNumber + 1};
  for (const Port& port : expected) {
    numbers.push_back(port.number - 1);
    numbers.push_back(port.number);
    numbers.push_back(port.number + 1);
  }
  for (const unsigned number : numbers) {
    const auto device = ExpectedDevice(expected, number);
    FUZZ_CHECK(win32::SerialDeviceFor(ComName(number)) == device);
    FUZZ_CHECK(win32::SerialDeviceFor("com0" + std::to_string(number)) == device);
  }
  FUZZ_CHECK(win32::SerialDeviceFor("") == std::nullopt);
  FUZZ_CHECK(win32::SerialDeviceFor("COM") == std::nullopt);

  CheckRegistryKey(expected, map.size());
  ::unsetenv("SERIALCOMM");
  return 0;
}
