#include "DeviceLock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <vector>

namespace comport {
namespace {

constexpr const char* kLockFolders[] = {"/var/lock", "/run/lock"};

// COMPORT_LOCK_DIR, where set (tests), is the only lock folder.
std::optional<std::string> WritableLockFolder() {
  std::vector<std::string> folders(std::begin(kLockFolders), std::end(kLockFolders));
  if (const char* folder = std::getenv("COMPORT_LOCK_DIR"); folder && *folder) folders = {folder};
  for (const std::string& folder : folders) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
        ::access(folder.c_str(), W_OK | X_OK) == 0) {
      return folder;
    }
  }
  return std::nullopt;
}

// The process id a lock file names (ASCII, as written by the usual tools), 0 when it names
// none.
pid_t LockOwner(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  char text[32] = {};
  const ssize_t count = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (count <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  if (end == text || pid <= 0 || pid > INT_MAX) return 0;
  return static_cast<pid_t>(pid);
}

bool ProcessLives(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Writes this process's lock into a fresh file beside the lock, so that the lock appears
// whole when it is linked into place.
std::string WriteLockContent(const std::string& path) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return "";
  char content[16];
  const int length = std::snprintf(content, sizeof content, "%10d\n", static_cast<int>(::getpid()));
  const bool written = ::fchmod(fd, 0644) == 0 && ::write(fd, content, length) == length;
  ::close(fd);
  if (!written) {
    ::unlink(temporary.c_str());
    return "";
  }
  return temporary;
}

}  // namespace

std::optional<std::string> LockFilePath(const std::string& device) {
  const std::optional<std::string> folder = WritableLockFolder();
  if (!folder) return std::nullopt;
  char resolved[PATH_MAX];
  std::string name = ::realpath(device.c_str(), resolved) ? resolved : device;
  if (name.rfind("/dev/", 0) == 0) name.erase(0, 5);
  while (!name.empty() && name.front() == '/') name.erase(0, 1);
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return *folder + "/LCK.." + name;
}

std::unique_ptr<DeviceLock> DeviceLock::Acquire(const std::string& device, int& error) {
  const std::optional<std::string> path = LockFilePath(device);
  if (!path) return std::unique_ptr<DeviceLock>(new DeviceLock(""));
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string temporary = WriteLockContent(*path);
    if (temporary.empty()) return std::unique_ptr<DeviceLock>(new DeviceLock(""));
    const bool linked = ::link(temporary.c_str(), path->c_str()) == 0;
    const int linkError = errno;
    ::unlink(temporary.c_str());
    if (linked) return std::unique_ptr<DeviceLock>(new DeviceLock(*path));
    if (linkError != EEXIST) return std::unique_ptr<DeviceLock>(new DeviceLock(""));
    const pid_t owner = LockOwner(*path);
    if (owner > 0 && ProcessLives(owner)) break;  // also a lock of this process: in use
    // Stale: its process has ended. One that this user may not remove (another user's in a
    // sticky folder) refuses nothing either; the exclusive open still guards the device.
    if (::unlink(path->c_str()) != 0 && errno != ENOENT)
      return std::unique_ptr<DeviceLock>(new DeviceLock(""));
  }
  error = EBUSY;
  return nullptr;
}

DeviceLock::~DeviceLock() {
  if (!path_.empty() && LockOwner(path_) == ::getpid()) ::unlink(path_.c_str());
}

bool HeldByAnotherProcess(const std::string& device) {
  struct stat target {};
  if (::stat(device.c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) return false;
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return false;
  const std::string self = std::to_string(::getpid());
  bool held = false;
  while (!held) {
    const dirent* process = ::readdir(processes);
    if (process == nullptr) break;
    const std::string_view pid = process->d_name;
    if (pid.find_first_not_of("0123456789") != std::string_view::npos || pid == self) continue;
    const std::string folder = "/proc/" + std::string(pid) + "/fd";
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) continue;  // ended meanwhile, or another user's
    DIR* descriptors = ::fdopendir(folderFd);
    if (descriptors == nullptr) {
      ::close(folderFd);
      continue;
    }
    while (const dirent* descriptor = ::readdir(descriptors)) {
      char link[64];
      const ssize_t length = ::readlinkat(folderFd, descriptor->d_name, link, sizeof link);
      // Only device nodes can be the device; the status of the open file itself decides.
      if (length < 5 || std::string_view(link, 5) != "/dev/") continue;
      struct stat status {};
      if (::fstatat(folderFd, descriptor->d_name, &status, 0) == 0 && S_ISCHR(status.st_mode) &&
          status.st_rdev == target.st_rdev) {
        held = true;
        break;
      }
    }
    ::closedir(descriptors);
  }
  ::closedir(processes);
  return held;
}

}  // namespace comport
