#include "window_titles.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display_claim.h"
#include "win32/display.h"

namespace win32::detail {
namespace {

std::string SystemError(const std::string& path) {
  return path + ": " + std::strerror(errno);
}

// A folder of this user's that only this user may enter, so that no other user can make or
// take over anything in it.
bool ClosedFolderOfTheUser(const std::string& folder) {
  struct stat status {};
  return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

// A folder in which no other user may make or rename anything: the user's, or the system's.
bool FolderOthersCannotWrite(const std::string& folder) {
  struct stat status {};
  return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         (status.st_uid == ::getuid() || status.st_uid == 0) && (status.st_mode & 022) == 0;
}

std::string HomeFolderOfTheAccount() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return "";
  return found->pw_dir ? found->pw_dir : "";
}

// The folder made when missing and closed to others: this user's own, no link, mode 0700
// (given it where the user's own folder has another). Empty when it can serve, else why not.
std::string MakeUsable(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return SystemError(folder);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return errno == ELOOP || errno == ENOTDIR ? folder + " is not a folder" : SystemError(folder);
  struct stat status {};
  std::string problem;
  if (::fstat(fd, &status) != 0)
    problem = SystemError(folder);
  else if (status.st_uid != ::getuid())
    problem = folder + " belongs to another user";
  else if ((status.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
    problem = SystemError(folder);
  ::close(fd);
  return problem;
}

// The runtime folder where it is the user's own and closed to others (its maker's rule), else
// the account's home folder where no other user may write.
std::string TitleFolder(const char* runtimeFolder, const std::string& homeFolder,
                        std::string& problem) {
  std::string folder;
  if (runtimeFolder && runtimeFolder[0] == '/' && ClosedFolderOfTheUser(runtimeFolder))
    folder = std::string(runtimeFolder) + "/win32-windows";
  else if (homeFolder.starts_with('/') && FolderOthersCannotWrite(homeFolder))
    folder = homeFolder + "/.win32-windows";
  else {
    problem =
        "no runtime folder of this user's (XDG_RUNTIME_DIR) and no home folder closed "
        "to other users";
    return "";
  }
  problem = MakeUsable(folder);
  return problem.empty() ? folder : "";
}

// The folder for the titles, ready to use; empty, with problem set, when there is none.
std::string LockFolder(std::string& problem) {
  const char* dir = std::getenv("WIN32_WINDOW_DIR");
  if (!dir || !*dir)
    return TitleFolder(std::getenv("XDG_RUNTIME_DIR"), HomeFolderOfTheAccount(), problem);
  problem = MakeUsable(dir);
  return problem.empty() ? dir : "";
}

std::string Hexadecimal(const std::string& bytes) {
  std::string text;
  char digits[3];
  for (unsigned char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    text += digits;
  }
  return text;
}

// The desktop in a fixed length (FNV-1a), whatever its name.
std::string DesktopDigest(const std::string& desktop) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : desktop) hash = (hash ^ c) * 1099511628211ull;
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

// Titles may hold any bytes, so the file name holds their hexadecimal form, after the
// desktop's. The host counts, since a home folder may be shared between machines.
std::string LockName(const std::string& title) {
  utsname system{};
  const std::string host = ::uname(&system) == 0 ? system.nodename : "";
  return DesktopDigest(host + " " + CheckedDesktop()) + "-" + Hexadecimal(title).substr(0, 220) +
         ".lock";
}

// The lock file, this user's own: one that someone else put there while the folder was open
// to others goes.
int OpenLockFile(const std::string& path, int flags) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fd;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::getuid())
      return fd;
    ::close(fd);
    ::unlink(path.c_str());
  }
  errno = EPERM;
  return -1;
}

// The whole file, for writing.
struct flock WholeFileLock() {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return lock;
}

void SayCopiesCannotMeet(const std::string& problem) {
  static std::atomic<bool> said{false};
  if (said.exchange(true)) return;
  std::fprintf(stderr, "%s: copies of this program cannot find each other (%s)\n",
               program_invocation_short_name, problem.c_str());
}

}  // namespace

TitleLock::TitleLock(int fd, std::unique_ptr<DisplayClaim> onDisplay)
    : fd_(fd), onDisplay_(std::move(onDisplay)) {}

TitleLock::Claim TitleLock::Take(const std::string& title) {
  if (title.empty()) return {};
  // Another user's copy on this display is seen there only: its files are its user's own.
  DisplayClaim::Result onDisplay = DisplayClaim::Take(title);
  if (onDisplay.heldElsewhere) return {nullptr, true};
  const auto onlyOnDisplay = [&onDisplay]() -> Claim {
    if (!onDisplay.claim) return {};
    return {std::unique_ptr<TitleLock>(new TitleLock(-1, std::move(onDisplay.claim))), false};
  };
  std::string problem;
  const std::string folder = LockFolder(problem);
  if (folder.empty()) {
    SayCopiesCannotMeet(problem);
    return onlyOnDisplay();
  }
  const std::string path = folder + "/" + LockName(title);
  const int fd = OpenLockFile(path, O_RDWR | O_CREAT);
  if (fd < 0) {
    SayCopiesCannotMeet(SystemError(path));
    return onlyOnDisplay();
  }
  struct flock lock = WholeFileLock();
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    const bool held = errno == EAGAIN || errno == EACCES;
    ::close(fd);
    if (held) return {nullptr, true};
    SayCopiesCannotMeet(SystemError(path));
    return onlyOnDisplay();
  }
  // What an ended holder published is not this process's.
  (void)!::ftruncate(fd, 0);
  return {std::unique_ptr<TitleLock>(new TitleLock(fd, std::move(onDisplay.claim))), false};
}

bool TitleLock::HeldElsewhere(const std::string& title) {
  if (DisplayClaim::HeldElsewhere(title)) return true;
  std::string problem;
  const std::string folder = LockFolder(problem);
  if (folder.empty()) return false;
  const int fd = OpenLockFile(folder + "/" + LockName(title), O_RDONLY);
  if (fd < 0) return false;
  struct flock lock = WholeFileLock();
  const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

std::uint64_t TitleLock::PublishedWindow(const std::string& title) {
  std::string problem;
  const std::string folder = LockFolder(problem);
  if (folder.empty()) return 0;
  const int fd = OpenLockFile(folder + "/" + LockName(title), O_RDONLY);
  if (fd < 0) return 0;
  char text[24] = {};
  const ssize_t length = ::pread(fd, text, sizeof text - 1, 0);
  ::close(fd);
  return length > 0 ? std::strtoull(text, nullptr, 10) : 0;
}

void TitleLock::Publish(std::uint64_t nativeWindow) {
  published_ = nativeWindow;
  const std::string text = std::to_string(nativeWindow) + "\n";
  // Written whole at once, so a reader sees the old id, none or the new one.
  if (fd_ >= 0 && ::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, text.data(), text.size(), 0);
}

TitleLock::~TitleLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace win32::detail
