// The whole-file replace that every writer of a settings or module file goes through.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "file_access.h"
#include "win32/files.h"

namespace {

using win32::detail::ErrorFromErrno;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The name that reaches the file itself through the descriptor, for calls that take no
// descriptor of a file opened for its path alone.
std::string ThroughDescriptor(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// Where a path leads: the folder that holds the file, open, and the file's name there, which is
// no link; the file need not be there yet.
struct Place {
  Descriptor folder;
  std::string name;
};

std::deque<std::string> ComponentsOf(std::string_view path) {
  std::deque<std::string> components;
  while (!path.empty()) {
    const std::size_t slash = std::min(path.find('/'), path.size());
    const std::string_view component = path.substr(0, slash);
    if (!component.empty() && component != ".") components.emplace_back(component);
    path.remove_prefix(std::min(slash + 1, path.size()));
  }
  return components;
}

// The rule by which the system protects links in shared folders: in a folder that everyone may
// write and that is sticky, so that each user's entries are that user's, a link is followed
// only when it belongs to the writer or to the folder's owner. Kept here whether the system
// keeps it or not, so that a link another user planted never leads a write.
bool MayFollow(int folder, const struct stat& link) {
  struct stat holder {};
  if (::fstat(folder, &holder) != 0) return false;
  const bool shared = (holder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
  return !shared || link.st_uid == ::geteuid() || link.st_uid == holder.st_uid;
}

std::optional<std::string> LinkTarget(int folder, const std::string& name) {
  std::string target(4096, '\0');
  const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) == target.size()) {
    if (length >= 0) errno = length == 0 ? ENOENT : ENAMETOOLONG;
    return std::nullopt;
  }
  target.resize(static_cast<std::size_t>(length));
  return target;
}

Descriptor OpenFolder(int from, const char* name) {
  return Descriptor(::openat(from, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Walks the path one name at a time, as the kernel would, following a link only where
// MayFollow lets it: the links of the last name and those in place of a folder on the way.
// Nothing, with errno set, when a name on the way is missing, a link may not be followed
// (EACCES) or the links loop (ELOOP).
std::optional<Place> PlaceOf(const std::string& path) {
  constexpr int kMostLinks = 40;  // the kernel's own limit before ELOOP
  Descriptor folder = OpenFolder(AT_FDCWD, path.starts_with('/') ? "/" : ".");
  std::deque<std::string> names = ComponentsOf(path);
  for (int links = 0; folder.IsOpen();) {
    if (names.empty()) {  // the path names a folder
      errno = EISDIR;
      return std::nullopt;
    }
    std::string name = std::move(names.front());
    names.pop_front();
    struct stat info {};
    if (name == "..") {
      folder = OpenFolder(folder.Get(), "..");
      continue;
    }
    if (::fstatat(folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && names.empty()) return Place{std::move(folder), std::move(name)};
      return std::nullopt;
    }
    if (S_ISLNK(info.st_mode)) {
      if (!MayFollow(folder.Get(), info)) {
        errno = EACCES;
        return std::nullopt;
      }
      if (++links > kMostLinks) {
        errno = ELOOP;
        return std::nullopt;
      }
      const std::optional<std::string> target = LinkTarget(folder.Get(), name);
      if (!target) return std::nullopt;
      const std::deque<std::string> more = ComponentsOf(*target);
      names.insert(names.begin(), more.begin(), more.end());
      if (target->starts_with('/')) folder = OpenFolder(AT_FDCWD, "/");
      continue;
    }
    if (names.empty()) return Place{std::move(folder), std::move(name)};
    folder = OpenFolder(folder.Get(), name.c_str());
  }
  return std::nullopt;
}

// A file's extended attributes by name, its access list (system.posix_acl_access) among them.
using Attributes = std::map<std::string, std::string>;

// The names of a file's attributes, each ended by a zero byte.
std::optional<std::string> AttributeNamesOf(const std::string& file) {
  for (;;) {
    const ssize_t size = ::listxattr(file.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? std::optional<std::string>("") : std::nullopt;
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t listed = ::listxattr(file.c_str(), names.data(), names.size());
    if (listed >= 0) return names.substr(0, static_cast<std::size_t>(listed));
    if (errno != ERANGE) return std::nullopt;  // ERANGE: the list grew meanwhile
  }
}

// Nothing when they cannot all be read; none where the file system keeps none.
std::optional<Attributes> AttributesOf(int fd) {
  const std::string file = ThroughDescriptor(fd);
  const std::optional<std::string> names = AttributeNamesOf(file);
  if (!names) return std::nullopt;
  Attributes attributes;
  for (std::size_t at = 0; at < names->size(); at = names->find('\0', at) + 1) {
    const std::string name = names->c_str() + at;
    const ssize_t size = ::getxattr(file.c_str(), name.c_str(), nullptr, 0);
    std::string value(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size < 0 || ::getxattr(file.c_str(), name.c_str(), value.data(), value.size()) != size)
      return std::nullopt;
    attributes.emplace(name, std::move(value));
  }
  return attributes;
}

// Gives the open file exactly these attributes: those it was given on creation (a folder's
// default access list, a security label) and the old file lacks go.
bool TakeAttributes(int fd, const Attributes& wanted) {
  const std::optional<Attributes> has = AttributesOf(fd);
  if (!has) return false;
  const std::string file = ThroughDescriptor(fd);
  for (const auto& [name, value] : *has)
    if (!wanted.contains(name) && ::removexattr(file.c_str(), name.c_str()) != 0) return false;
  for (const auto& [name, value] : wanted) {
    const auto there = has->find(name);
    if ((there == has->end() || there->second != value) &&
        ::setxattr(file.c_str(), name.c_str(), value.data(), value.size(), 0) != 0)
      return false;
  }
  return true;
}

constexpr char kTemporarySuffix[] = ".tmp";  // then the writer's process id

// Removes the temporary files that writers of this file left when they died between naming
// theirs and renaming it over the file.
void RemoveStaleTemporaries(const Place& place) {
  const std::string prefix = place.name + kTemporarySuffix;
  const int readable = ::openat(place.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* folder = readable < 0 ? nullptr : ::fdopendir(readable);
  if (folder == nullptr) {
    if (readable >= 0) ::close(readable);
    return;
  }
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        digits.size() > 9)
      continue;
    const pid_t writer = static_cast<pid_t>(std::stol(digits));
    if (writer != ::getpid() && ::kill(writer, 0) != 0 && errno == ESRCH)
      ::unlinkat(::dirfd(folder), name.c_str(), 0);
  }
  ::closedir(folder);
}

bool WriteAll(int fd, std::string_view content) {
  for (std::size_t done = 0; done < content.size();) {
    const ssize_t n = win32::WriteFileContent(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAllFromStart(int fd, std::string_view content) {
  return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, content);
}

// The folder's entry for a renamed file reaches the disk, so that after a power cut the name
// holds the new content and not the old or none. A folder the writer may not read cannot be
// flushed alone: its whole file system is.
bool FlushFolder(const Place& place, int file) {
  const Descriptor folder(::openat(place.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.IsOpen()) return ::syncfs(file) == 0;
  return ::fsync(folder.Get()) == 0 || errno == EINVAL;  // EINVAL: nothing to flush
}

// The file that is to replace another, beside it and open for writing, with the other's owner,
// group, mode and attributes before its first byte; without a name until it is complete, where
// the file system has unnamed files. Removed again unless renamed.
class NewFile {
 public:
  struct Old {
    struct stat info;
    Attributes attributes;
  };

  NewFile(const Place& place, const Old* old)
      : place_(place), temporary_(place.name + kTemporarySuffix + std::to_string(::getpid())) {
    // A process writes each file from one thread at a time (the profile functions under their
    // lock, every other file by its one writer), so one name per process is enough; one that
    // is there already was left by a dead process with the same id.
    ::unlinkat(Folder(), temporary_.c_str(), 0);
    // Readable by the writer alone until it has the old file's owner and mode.
    const mode_t mode = old ? 0600 : 0666;
    fd_ = ::openat(Folder(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    named_ = fd_ < 0;
    if (named_)
      fd_ = ::openat(Folder(), temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ < 0) {
      named_ = false;
      refused_ = errno == EACCES || errno == EPERM;
      return;
    }
    if (old && !(TakeOwnerAndMode(old->info) && TakeAttributes(fd_, old->attributes))) {
      refused_ = true;
      Discard();
    }
  }
  ~NewFile() { Discard(); }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  int Fd() const { return fd_; }
  // The folder may not take a new file, or the writer may not give it all that the old one has.
  bool Refused() const { return refused_; }

  bool Name() {
    if (named_) return true;
    named_ = ::linkat(AT_FDCWD, ThroughDescriptor(fd_).c_str(), Folder(), temporary_.c_str(),
                      AT_SYMLINK_FOLLOW) == 0;
    return named_;
  }
  bool RenameOver() {
    if (::renameat(Folder(), temporary_.c_str(), Folder(), place_.name.c_str()) != 0) return false;
    named_ = false;
    return true;
  }

 private:
  int Folder() const { return place_.folder.Get(); }
  bool TakeOwnerAndMode(const struct stat& old) {
    struct stat now {};
    if (::fstat(fd_, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd_, old.st_uid, old.st_gid) != 0)
      return false;
    return ::fchmod(fd_, old.st_mode & 07777) == 0;  // after the owner, which clears set-id bits
  }
  void Discard() {
    if (named_) ::unlinkat(Folder(), temporary_.c_str(), 0);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    named_ = false;
  }

  const Place& place_;
  std::string temporary_;
  int fd_ = -1;
  bool named_ = false;
  bool refused_ = false;
};

// Writes content over the file itself, for a file that a new one could not stand for. Room for
// the content comes first, so that a full disk stops the write before a byte changes; a write
// that fails on the way puts the old content back.
bool WriteInPlace(const Place& place, std::string_view content) {
  const Descriptor file(
      win32::detail::OpenRegularFileAt(place.folder.Get(), place.name, O_RDWR | O_NOFOLLOW));
  if (!file.IsOpen()) {
    SetLastError(ErrorFromErrno(errno));
    return false;
  }
  const int fd = file.Get();
  std::string old;
  if (!win32::ReadAllContent(fd, &old)) {
    SetLastError(ERROR_READ_FAULT);
    return false;
  }
  const auto size = [](std::string_view text) { return static_cast<off_t>(text.size()); };
  bool written = content.size() <= old.size() || ::fallocate(fd, 0, 0, size(content)) == 0 ||
                 errno == EOPNOTSUPP;
  written = written && WriteAllFromStart(fd, content) && ::ftruncate(fd, size(content)) == 0 &&
            ::fsync(fd) == 0;
  if (!written) {
    WriteAllFromStart(fd, old);
    static_cast<void>(::ftruncate(fd, size(old)));
    ::fsync(fd);
    SetLastError(ERROR_WRITE_FAULT);
  }
  return written;
}

}  // namespace

namespace win32 {

bool ReplaceFileContent(const std::string& hostPath, std::string_view content) {
  const std::optional<Place> place = PlaceOf(hostPath);
  if (!place) {
    SetLastError(errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? ERROR_PATH_NOT_FOUND
                                                                       : ErrorFromErrno(errno));
    return false;
  }
  const Descriptor oldFile(
      ::openat(place->folder.Get(), place->name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  std::optional<NewFile::Old> old;
  if (oldFile.IsOpen()) {
    old.emplace();
    if (::fstat(oldFile.Get(), &old->info) != 0) {
      SetLastError(ErrorFromErrno(errno));
      return false;
    }
    if (!S_ISREG(old->info.st_mode) || detail::IsReadOnly(old->info)) {
      SetLastError(ERROR_ACCESS_DENIED);  // Windows refuses to replace a read-only file
      return false;
    }
    const std::optional<Attributes> attributes = AttributesOf(oldFile.Get());
    // A new file would leave the other names with the old content, or lose what it cannot read.
    if (old->info.st_nlink > 1 || !attributes) return WriteInPlace(*place, content);
    old->attributes = *attributes;
  } else if (errno != ENOENT) {
    SetLastError(ErrorFromErrno(errno));
    return false;
  }
  RemoveStaleTemporaries(*place);
  NewFile replacement(*place, old ? &*old : nullptr);
  const int fd = replacement.Fd();
  if (fd < 0) {
    if (old && replacement.Refused()) return WriteInPlace(*place, content);
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (!WriteAll(fd, content) || ::fsync(fd) != 0 || !replacement.Name()) {
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  if (!replacement.RenameOver()) {
    // A file mounted in its place (EBUSY) can only be written where it is.
    if (old && (errno == EBUSY || errno == EXDEV)) return WriteInPlace(*place, content);
    SetLastError(ErrorFromErrno(errno));
    return false;
  }
  if (!FlushFolder(*place, fd)) {
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  return true;
}

}  // namespace win32
