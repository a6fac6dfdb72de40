/*
 * Emulates the registry calls needed to list serial ports, and only for
 * HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM. RegOpenKeyExA takes a snapshot of
 * win32::ListSerialPorts and files it in openKeys under a new made-up handle. RegEnumValueA reads
 * entries from that snapshot by index, so ports that appear later stay unseen until the key is
 * reopened. RegCloseKey drops the snapshot, and all three calls share the map under keysMutex.
 */
#include "win32/registry.h"

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "win32/serialports.h"

namespace {

constexpr const char* kSerialCommKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

std::mutex keysMutex;
std::map<HKEY, std::vector<win32::SerialPortEntry>> openKeys;  // a snapshot per open key
// Handles are plain counter values cast to HKEY and never dereferenced; each successful open takes
// the next one.
std::uintptr_t nextKey = 0x1000;

// Registry paths compare without regard to case, so "hardware\\devicemap\\serialcomm" matches
// kSerialCommKey.
bool SameKeyPath(const char* a, const char* b) {
  if (std::strlen(a) != std::strlen(b)) return false;
  for (; *a; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) !=
        std::toupper(static_cast<unsigned char>(*b)))
      return false;
  return true;
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, DWORD /*desired*/, HKEY* result) {
  if (result == nullptr) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  if (key != HKEY_LOCAL_MACHINE || subKey == nullptr || !SameKeyPath(subKey, kSerialCommKey))
    return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  std::vector<win32::SerialPortEntry> ports = win32::ListSerialPorts();
  // Windows creates the key only when a serial port exists.
  if (ports.empty()) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  std::lock_guard lock(keysMutex);
  *result = reinterpret_cast<HKEY>(nextKey++);
  openKeys.emplace(*result, std::move(ports));
  return ERROR_SUCCESS;
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameLength,
                   LPDWORD /*reserved*/, LPDWORD type, LPBYTE data, LPDWORD dataLength) {
  std::lock_guard lock(keysMutex);
  const auto it = openKeys.find(key);
  if (it == openKeys.end()) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  if (valueName == nullptr || valueNameLength == nullptr)
    return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  if (index >= it->second.size()) return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
  const win32::SerialPortEntry& port = it->second[index];

  // The buffer must hold the name plus its terminator: for "/dev/ttyS0" (10 chars)
  // *valueNameLength must be at least 11, and on success it is set to 10.
  if (*valueNameLength <= port.device.size()) return static_cast<LONG>(ERROR_MORE_DATA);
  std::memcpy(valueName, port.device.c_str(), port.device.size() + 1);
  *valueNameLength = static_cast<DWORD>(port.device.size());
  if (type) *type = REG_SZ;
  const DWORD needed = static_cast<DWORD>(port.comName.size() + 1);
  // With no data length given, only the name and type are returned.
  if (dataLength == nullptr) return ERROR_SUCCESS;
  // A null data pointer with a length is a size query: it gets the needed size and succeeds.
  if (data != nullptr && *dataLength < needed) {
    *dataLength = needed;
    return static_cast<LONG>(ERROR_MORE_DATA);
  }
  if (data != nullptr) std::memcpy(data, port.comName.c_str(), needed);
  *dataLength = needed;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  std::lock_guard lock(keysMutex);
  // Closing an unknown or already closed handle reports ERROR_INVALID_HANDLE.
  return openKeys.erase(key) ? ERROR_SUCCESS : static_cast<LONG>(ERROR_INVALID_HANDLE);
}
