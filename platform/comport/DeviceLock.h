// Exclusive use of a serial device between processes, as a COM port has on Windows: the
// UUCP lock file LCK..<name> of the device, and a look for other processes that hold the
// device open without any lock.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace comport {

// The lock file of a device: LCK.. followed by the device's path below /dev with '/' as '_'
// (LCK..ttyUSB0, LCK..pts_7), in the first writable of /var/lock and /run/lock, or in
// COMPORT_LOCK_DIR where that is set. Nothing when no folder is writable.
std::optional<std::string> LockFilePath(const std::string& device);

// The lock file of a device, held by this process while the object lives.
class DeviceLock {
 public:
  // Takes the lock, removing a stale one (its process has ended). Nothing, with error set to
  // EBUSY, when a living process holds it; a lock that cannot be written (no writable lock
  // folder, a stale lock that this user may not remove) is not required and yields an empty
  // lock.
  static std::unique_ptr<DeviceLock> Acquire(const std::string& device, int& error);
  ~DeviceLock();  // removes the lock file while it still names this process
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  explicit DeviceLock(std::string path) : path_(std::move(path)) {}
  std::string path_;  // empty: nothing to remove
};

// True when another process has the device open, as far as this user may look into /proc.
bool HeldByAnotherProcess(const std::string& device);

}  // namespace comport
