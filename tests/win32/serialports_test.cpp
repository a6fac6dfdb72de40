/*
 * Checks the port list that comes from the SERIALCOMM environment variable, a list of COMn=device
 * entries separated by semicolons. The tests cover what ListSerialPorts and SerialDeviceFor
 * return, and the same map as seen in the registry key Hardware\DeviceMap\SerialComm, where the
 * device is the value name and the COM name is the data. Each test sets the variable through Use,
 * and TearDown removes it so that no map carries over into the next test.
 */
#include "win32/serialports.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "win32/registry.h"

namespace {

class SerialCommMap : public ::testing::Test {
 protected:
  void Use(const char* map) { ::setenv("SERIALCOMM", map, 1); }
  void TearDown() override { ::unsetenv("SERIALCOMM"); }

  // Enumerates the key's values by index until ERROR_NO_MORE_ITEMS. The lengths are reset each
  // round because RegEnumValueA writes back the sizes it used. The data can be read as a C string
  // because the REG_SZ data here includes its terminator.
  static std::vector<std::pair<std::string, std::string>> RegistryValues() {
    std::vector<std::pair<std::string, std::string>> values;
    HKEY key = nullptr;
    EXPECT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", 0, KEY_READ, &key),
        ERROR_SUCCESS);
    for (DWORD index = 0;; ++index) {
      char name[256];
      DWORD nameLength = sizeof name;
      BYTE data[64];
      DWORD dataLength = sizeof data;
      DWORD type = 0;
      const LONG result =
          RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataLength);
      if (result == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) break;
      EXPECT_EQ(result, ERROR_SUCCESS);
      EXPECT_EQ(type, REG_SZ);
      values.emplace_back(name, reinterpret_cast<char*>(data));
    }
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    return values;
  }
};

TEST_F(SerialCommMap, EnvironmentMapIsTheWholeListInComOrder) {
  // Spaces around an entry are dropped, a lower-case prefix is accepted and the entry without '='
  // is skipped. Three ports remain, sorted by number (2, 5, 12) rather than by their place in the
  // text.
  Use(" COM12=/dev/pts/9 ; com2=/dev/pts/7;bad;COM5=/dev/ttyUSB0;");
  const auto ports = win32::ListSerialPorts();
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_EQ(ports[0].comName, "COM2");
  EXPECT_EQ(ports[1].comName, "COM5");
  EXPECT_EQ(ports[2].comName, "COM12");
  EXPECT_EQ(win32::SerialDeviceFor("com12"), "/dev/pts/9");
  EXPECT_EQ(win32::SerialDeviceFor("COM3"), std::nullopt);
  EXPECT_EQ(win32::SerialDeviceFor(""), std::nullopt);

  const auto values = RegistryValues();
  ASSERT_EQ(values.size(), 3u);
  // The registry lists the ports in the same COM order.
  EXPECT_EQ(values[0], (std::pair<std::string, std::string>{"/dev/pts/7", "COM2"}));
  EXPECT_EQ(values[2].second, "COM12");
}

TEST_F(SerialCommMap, ComNumbersEndAtSixDigits) {
  // Leading zeros do not count; a number of seven digits is no COM number, whatever they are.
  Use("COM999999=/dev/a;COM0000001=/dev/b;COM1000000=/dev/c;COM1000005=/dev/d;COM9999999=/dev/e");
  const auto ports = win32::ListSerialPorts();
  ASSERT_EQ(ports.size(), 2u);
  // COM0000001 becomes COM1 and COM999999 is kept, while all three seven-digit numbers are
  // dropped; a lookup also accepts leading zeros, as in COM01.
  EXPECT_EQ(ports[0].comName, "COM1");
  EXPECT_EQ(ports[1].comName, "COM999999");
  EXPECT_EQ(win32::SerialDeviceFor("COM1000005"), std::nullopt);
  EXPECT_EQ(win32::SerialDeviceFor("COM01"), "/dev/b");
}

TEST_F(SerialCommMap, NoPortMeansTheKeyIsMissing) {
  // An empty map leaves no key at all, and the upper-case path here names the same key as the
  // mixed-case one in RegistryValues.
  Use("");
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST_F(SerialCommMap, ShortBuffersAskForMore) {
  Use("COM2=/dev/pts/7");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  // Four chars cannot hold /dev/pts/7 and its terminator.
  char name[4];
  DWORD nameLength = sizeof name;
  BYTE data[64];
  DWORD dataLength = sizeof data;
  EXPECT_EQ(RegEnumValueA(key, 0, name, &nameLength, nullptr, nullptr, data, &dataLength),
            static_cast<LONG>(ERROR_MORE_DATA));
  char longName[64];
  nameLength = sizeof longName;
  // The name now fits, but two data bytes are too few; dataLength then reports the size needed, 5
  // for COM2 and its terminating zero.
  dataLength = 2;
  EXPECT_EQ(RegEnumValueA(key, 0, longName, &nameLength, nullptr, nullptr, data, &dataLength),
            static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(dataLength, 5u);
  RegCloseKey(key);
}

}  // namespace
