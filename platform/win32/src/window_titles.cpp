#include "window_titles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

std::unique_ptr<TitleLock> TitleLock::Publish(const std::string& title) {
  if (title.empty() || !UsableLockFolder(LockFolder())) return nullptr;
  const int fd = ::open(LockPath(title).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {  // another window has the title already
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<TitleLock>(new TitleLock(fd));
}

bool TitleLock::HeldElsewhere(const std::string& title) {
  if (!UsableLockFolder(LockFolder())) return false;
  const int fd = ::open(LockPath(title).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

TitleLock::~TitleLock() {
  ::close(fd_);
}

}  // namespace win32::detail
