#include "window_titles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace win32::detail {
namespace {

std::string LockFolder() {
  if (const char* dir = std::getenv("WIN32_WINDOW_DIR"); dir && *dir) return dir;
  return "/tmp/win32-windows-" + std::to_string(::getuid());
}

// The folder exists, is no link, belongs to this user and is closed to everyone else, so that
// nobody can plant or remove another user's windows. Made when missing.
bool UsableLockFolder(const std::string& folder) {
  ::mkdir(folder.c_str(), 0700);
  struct stat status {};
  return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

// Titles may hold any bytes, so the file name is their hexadecimal form.
std::string LockPath(const std::string& title) {
  std::string name;
  char digits[3];
  for (unsigned char c : title) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    name += digits;
  }
  return LockFolder() + "/" + name.substr(0, 240) + ".lock";
}

// The whole file, for writing.
struct flock WholeFileLock() {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return lock;
}

}  // namespace

TitleLock::Claim TitleLock::Take(const std::string& title) {
  if (title.empty() || !UsableLockFolder(LockFolder())) return {};
  const int fd = ::open(LockPath(title).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return {};
  struct flock lock = WholeFileLock();
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    const bool held = errno == EAGAIN || errno == EACCES;
    ::close(fd);
    return {nullptr, held};
  }
  return {std::unique_ptr<TitleLock>(new TitleLock(fd)), false};
}

bool TitleLock::HeldElsewhere(const std::string& title) {
  if (!UsableLockFolder(LockFolder())) return false;
  const int fd = ::open(LockPath(title).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct flock lock = WholeFileLock();
  const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

TitleLock::~TitleLock() {
  ::close(fd_);
}

}  // namespace win32::detail
