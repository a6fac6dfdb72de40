/*
 * Maps Windows file calls onto POSIX calls. Each path first has its backslashes turned into
 * slashes by HostPath. Open files live in the handle table as FileObject values, and listings as
 * shared SearchObject pointers; every call looks its handle up by that type. Failures set the
 * Windows last error, mostly through ErrorFromErrno. Reads, writes and stats go through the win32
 * wrappers, where test seams can make the nth read or write fail or freeze the reported times.
 */
#include "win32/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "file_access.h"
#include "handles.h"

namespace {

using win32::detail::ErrorFromErrno;
using win32::detail::IsReadOnly;

// Read-only means none of these three bits is set.
constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

// Each counter counts down once per call; the call that takes it from 1 to 0 fails.
std::atomic<unsigned> readsUntilFault{0};   // 0: no failure pending
std::atomic<unsigned> writesUntilFault{0};  // 0: no failure pending

std::mutex seamMutex;
// While set, every successful StatFile reports this time as both modification and change time.
std::optional<timespec> frozenTimes;

int WithTestTimes(int result, struct stat* info) {
  std::lock_guard lock(seamMutex);
  // Only on success, because a failed stat leaves info unset.
  if (result == 0 && frozenTimes) info->st_mtim = info->st_ctim = *frozenTimes;
  return result;
}

// True when this call is the one that a pending injected fault falls on.
bool InjectedFaultIsDue(std::atomic<unsigned>& callsUntilFault) {
  unsigned left = callsUntilFault.load();
  // The decrement happens only above zero, and a failed exchange reloads left, so concurrent calls
  // each take a distinct count. For n=2, the first call goes 2 to 1 and returns false, the second
  // goes 1 to 0 and returns true, and later calls see 0.
  while (left > 0 && !callsUntilFault.compare_exchange_weak(left, left - 1)) {
  }
  return left == 1;
}

}  // namespace

namespace win32 {

std::string HostPath(const std::string& windowsPath) {
  std::string path = windowsPath;
  // Only separators change; drive letters and letter case are kept.
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

int OpenRegularFile(const std::string& hostPath, int flags, mode_t mode) {
  // AT_FDCWD resolves a relative path from the current directory.
  return detail::OpenRegularFileAt(AT_FDCWD, hostPath, flags, mode);
}

int detail::OpenRegularFileAt(int folder, const std::string& name, int flags, mode_t mode) {
  struct stat info {};
  // Look first, so that opening a device has no side effects, and again on the descriptor, in
  // case the path changed in between. O_NONBLOCK keeps a FIFO's open from waiting for a writer.
  const int lookFlags = (flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0;
  // A failed look, such as a name that O_CREAT is about to create, does not stop the open; only an
  // existing entry that is not a regular file is refused. A link shows up here only under
  // O_NOFOLLOW.
  if (::fstatat(folder, name.c_str(), &info, lookFlags) == 0 && !S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : S_ISLNK(info.st_mode) ? ELOOP : ENODEV;
    return -1;
  }
  const int fd = ::openat(folder, name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  // The descriptor's own type decides, whatever the name pointed to at the first look.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(info.st_mode) ? EISDIR : ENODEV;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

ssize_t ReadFileContent(int fd, void* buffer, std::size_t count) {
  if (InjectedFaultIsDue(readsUntilFault)) {
    errno = EIO;
    return -1;
  }
  return ::read(fd, buffer, count);
}

bool ReadChunks(int fd, const std::function<bool(std::string_view chunk)>& take,
                std::size_t firstChunk) {
  char chunk[65536];
  // The first read may be smaller: with firstChunk 512, the loop reads 512 bytes and then up to
  // 65536 each time.
  std::size_t size = std::min(firstChunk, sizeof chunk);
  for (;;) {
    const ssize_t n = ReadFileContent(fd, chunk, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // Both end of file and take returning false count as success; only a read error gives false.
    if (n == 0 || !take(std::string_view(chunk, static_cast<std::size_t>(n)))) return true;
    size = sizeof chunk;
  }
}

bool ReadAllContent(int fd, std::string* content) {
  // The lambda always returns true, so reading goes on to end of file. Content is appended to, not
  // cleared.
  return ReadChunks(fd, [content](std::string_view chunk) {
    content->append(chunk);
    return true;
  });
}

ssize_t WriteFileContent(int fd, const void* buffer, std::size_t count) {
  if (InjectedFaultIsDue(writesUntilFault)) {
    errno = ENOSPC;
    return -1;
  }
  return ::write(fd, buffer, count);
}

int StatFile(const std::string& hostPath, struct stat* info) {
  return WithTestTimes(::stat(hostPath.c_str(), info), info);
}

int StatFile(int fd, struct stat* info) {
  return WithTestTimes(::fstat(fd, info), info);
}

bool ChangesShowInTimes(int fd, const struct stat& info) {
  // A zero nanosecond part in either time is taken as times without sub-second precision.
  if (info.st_mtim.tv_nsec == 0 || info.st_ctim.tv_nsec == 0) return false;
  struct statfs fileSystem {};
  if (::fstatfs(fd, &fileSystem) != 0) return false;
  // FAT, exFAT, FUSE and the listed network and cluster file systems are not trusted to show
  // changes in their times. So is any descriptor whose file system cannot be queried.
  switch (static_cast<unsigned long>(fileSystem.f_type)) {
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case FUSE_SUPER_MAGIC:
    case V9FS_MAGIC:
    case CEPH_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case AFS_FS_MAGIC:
    case CODA_SUPER_MAGIC:
    case NCP_SUPER_MAGIC:
    case OCFS2_SUPER_MAGIC:
      return false;
    default:
      return true;
  }
}

DWORD detail::ErrorFromErrno(int error) {
  // Any errno not listed gives ERROR_INVALID_PARAMETER. EISDIR and ENODEV from OpenRegularFileAt
  // become access denied.
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENODEV:  // no regular file: not a file that opens as one
    case ENXIO:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

bool detail::IsReadOnly(const struct stat& info) {
  return (info.st_mode & kAnyWriteBit) == 0;
}

namespace testing {
// n counts from the next call: 1 fails the next read, and 0 cancels a pending fault.
void FailNthFileRead(unsigned n) {
  readsUntilFault = n;
}
void FailNthFileWrite(unsigned n) {
  writesUntilFault = n;
}
// nullopt brings back the real times.
void FreezeFileTimes(std::optional<timespec> times) {
  std::lock_guard lock(seamMutex);
  frozenTimes = times;
}
}  // namespace testing

}  // namespace win32

namespace {

DWORD AttributesOf(const struct stat& info) {
  DWORD attributes = 0;
  if (S_ISDIR(info.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (IsReadOnly(info)) attributes |= FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL is given only when no other bit applies.
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  // With no slash the folder is the current one. "/x" gives "/", and "a/b/c" gives "a/b".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::optional<int> FileDescriptor(HANDLE handle) {
  if (const auto file = win32::detail::LookupHandleOf<win32::detail::FileObject>(handle))
    return file->fd;
  return std::nullopt;
}

}  // namespace

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD /*shareMode*/, void* /*security*/,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = win32::HostPath(fileName);
  const bool wantsWrite = (desiredAccess & GENERIC_WRITE) != 0;
  const bool wantsRead = (desiredAccess & GENERIC_READ) != 0;

  struct stat info {};
  // stat follows links. exists decides both the read-only refusal and ERROR_ALREADY_EXISTS.
  const bool exists = ::stat(path.c_str(), &info) == 0;
  const bool replaces = creationDisposition == CREATE_ALWAYS;
  // An existing read-only file refuses write access and CREATE_ALWAYS here, even for root, whose
  // open would succeed.
  if (exists && IsReadOnly(info) && (wantsWrite || replaces)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }

  // Asking for neither access bit opens the file read-only.
  int flags = wantsWrite ? (wantsRead ? O_RDWR : O_WRONLY) : O_RDONLY;
  switch (creationDisposition) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case OPEN_EXISTING:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  const int fd = win32::OpenRegularFile(path, flags);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  // The read-only attribute is applied only to a file this call created, and only after the open,
  // so the descriptor itself stays writable.
  if ((flags & O_CREAT) && (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) && !exists)
    ::fchmod(fd, 0444);
  // When CREATE_ALWAYS or OPEN_ALWAYS finds an existing file, the call succeeds and still reports
  // ERROR_ALREADY_EXISTS.
  SetLastError(exists && (flags & O_CREAT) ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return win32::detail::AddHandle(win32::detail::FileObject{fd});
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void* /*overlapped*/) {
  // Zeroed first, so a bad handle also reports 0 bytes.
  if (read) *read = 0;
  const auto fd = FileDescriptor(file);
  if (!fd) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto* bytes = static_cast<char*>(buffer);
  DWORD total = 0;
  // The loop reads until toRead bytes or end of file, retrying on EINTR.
  while (total < toRead) {
    const ssize_t n = win32::ReadFileContent(*fd, bytes + total, toRead - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(ERROR_READ_FAULT);
      // Bytes read before the failure are still reported.
      if (read) *read = total;
      return FALSE;
    }
    if (n == 0) break;  // end of file: success with fewer bytes
    total += static_cast<DWORD>(n);
  }
  if (read) *read = total;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* /*overlapped*/) {
  if (written) *written = 0;
  const auto fd = FileDescriptor(file);
  if (!fd) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const auto* bytes = static_cast<const char*>(buffer);
  DWORD total = 0;
  while (total < toWrite) {
    const ssize_t n = win32::WriteFileContent(*fd, bytes + total, toWrite - total);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes also fails the call, so the loop cannot spin without progress.
    if (n <= 0) {
      // EBADF, for example writing through a descriptor opened for reading only, is reported as
      // access denied.
      SetLastError(errno == EBADF ? ERROR_ACCESS_DENIED : ERROR_WRITE_FAULT);
      if (written) *written = total;
      return FALSE;
    }
    total += static_cast<DWORD>(n);
  }
  if (written) *written = total;
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
  const auto fd = FileDescriptor(file);
  if (!fd) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  off_t offset = distance;
  // With distanceHigh, distance is the unsigned low half and *distanceHigh the signed high half:
  // high 1 and distance -1 give 0x1FFFFFFFF. Without it, distance is sign-extended.
  if (distanceHigh)
    offset = (static_cast<off_t>(*distanceHigh) << 32) | static_cast<DWORD>(distance);
  // Any other move method counts as FILE_BEGIN.
  const int whence = moveMethod == FILE_END       ? SEEK_END
                     : moveMethod == FILE_CURRENT ? SEEK_CUR
                                                  : SEEK_SET;
  const off_t position = ::lseek(*fd, offset, whence);
  if (position < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(position >> 32);
  SetLastError(ERROR_SUCCESS);
  // A low half of 0xFFFFFFFF looks like failure, so the last error is set to success to tell the
  // two apart.
  return static_cast<DWORD>(position);
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  const auto fd = FileDescriptor(file);
  struct stat info {};
  if (!fd || ::fstat(*fd, &info) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0xFFFFFFFFu;
  }
  // The high half is taken from the unsigned size, shifted by 32.
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(info.st_size) >> 32);
  return static_cast<DWORD>(info.st_size);
}

DWORD GetFileAttributesA(LPCSTR fileName) {
  struct stat info {};
  if (fileName == nullptr || ::stat(win32::HostPath(fileName).c_str(), &info) != 0) {
    SetLastError(fileName ? ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(info);
}

BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes) {
  struct stat info {};
  const std::string path = fileName ? win32::HostPath(fileName) : std::string();
  if (fileName == nullptr || ::stat(path.c_str(), &info) != 0) {
    SetLastError(fileName ? ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Setting read-only clears all three write bits. Clearing it adds only the owner's write bit, so
  // group and others stay as they were.
  const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (info.st_mode & ~kAnyWriteBit)
                                                             : (info.st_mode | S_IWUSR);
  // Only permission and special bits are passed on; the file type bits are dropped.
  if (::chmod(path.c_str(), mode & 07777) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileA(LPCSTR fileName) {
  struct stat info {};
  const std::string path = fileName ? win32::HostPath(fileName) : std::string();
  // lstat removes a link itself, not its target, and judges read-only by the link's own mode.
  if (fileName == nullptr || ::lstat(path.c_str(), &info) != 0) {
    SetLastError(fileName ? ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (S_ISDIR(info.st_mode) || IsReadOnly(info)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(path.c_str()) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR pathName, void* /*security*/) {
  if (pathName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (::mkdir(win32::HostPath(pathName).c_str(), 0777) != 0) {
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
  // The buffer starts at 4096 bytes and doubles on each ERANGE.
  std::string directory(4096, '\0');
  while (::getcwd(directory.data(), directory.size()) == nullptr) {
    if (errno != ERANGE) {
      SetLastError(ErrorFromErrno(errno));
      return 0;
    }
    directory.resize(directory.size() * 2);
  }
  const DWORD length = static_cast<DWORD>(std::strlen(directory.c_str()));
  // Too small a buffer: the size needed, terminating zero included; nothing copied.
  if (buffer == nullptr || bufferLength <= length) return length + 1;
  // On success the length returned leaves out the zero. For "/home", a bufferLength of 5 returns
  // 6; a bufferLength of 6 copies the name and returns 5.
  std::memcpy(buffer, directory.c_str(), length + 1);
  return length;
}

namespace win32::detail {

// An open folder listing. The folder closes with the last reference, so that a FindClose while
// another thread reads on leaves that read its listing.
struct SearchObject {
  explicit SearchObject(DIR* opened) : folder(opened) {}
  ~SearchObject() { ::closedir(folder); }
  SearchObject(const SearchObject&) = delete;
  SearchObject& operator=(const SearchObject&) = delete;

  std::mutex mutex;  // one reader of the listing at a time
  DIR* folder;
};

}  // namespace win32::detail

namespace {

std::shared_ptr<win32::detail::SearchObject> SearchFor(HANDLE handle) {
  // An unknown handle, or one holding another type, gives null.
  return win32::detail::LookupHandleOf<std::shared_ptr<win32::detail::SearchObject>>(handle)
      .value_or(nullptr);
}

// The listing's next entry into findData: ERROR_SUCCESS, ERROR_NO_MORE_FILES at its end, or
// ERROR_READ_FAULT when the folder cannot be read on.
DWORD NextFoundEntry(win32::detail::SearchObject& search, WIN32_FIND_DATAA* findData) {
  std::lock_guard lock(search.mutex);
  for (;;) {
    // errno is reset so that the end of the listing can be told apart from a read error.
    errno = 0;
    const dirent* entry = ::readdir(search.folder);
    if (entry == nullptr) return errno == 0 ? ERROR_NO_MORE_FILES : ERROR_READ_FAULT;
    const std::size_t length = std::strlen(entry->d_name);
    struct stat info {};
    // Names too long for cFileName are skipped without notice, as are entries that vanished or
    // cannot be looked at. Links are followed, so broken links are skipped and attributes are the
    // target's.
    if (length >= sizeof findData->cFileName ||
        ::fstatat(::dirfd(search.folder), entry->d_name, &info, 0) != 0)
      continue;
    findData->dwFileAttributes = AttributesOf(info);
    std::memcpy(findData->cFileName, entry->d_name, length + 1);
    return ERROR_SUCCESS;
  }
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR fileName, WIN32_FIND_DATAA* findData) {
  const std::string pattern = fileName ? win32::HostPath(fileName) : std::string();
  const std::size_t slash = pattern.find_last_of('/');
  // Only "*" as the last component is accepted: "dir\\*" lists dir, and "*.txt" is refused.
  if (findData == nullptr || pattern.substr(slash == std::string::npos ? 0 : slash + 1) != "*") {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  DIR* folder = ::opendir(FolderOf(pattern).c_str());
  if (folder == nullptr) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                     : ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_shared<win32::detail::SearchObject>(folder);
  // The first entry is read at once; readdir also yields "." and "..".
  if (const DWORD error = NextFoundEntry(*search, findData); error != ERROR_SUCCESS) {
    // No entries at all is reported as ERROR_FILE_NOT_FOUND, and the listing closes as search goes
    // out of scope.
    SetLastError(error == ERROR_NO_MORE_FILES ? ERROR_FILE_NOT_FOUND : error);
    return INVALID_HANDLE_VALUE;
  }
  return win32::detail::AddHandle(std::move(search));
}

BOOL FindNextFileA(HANDLE findFile, WIN32_FIND_DATAA* findData) {
  const auto search = SearchFor(findFile);
  if (!search || findData == nullptr) {
    SetLastError(search ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (const DWORD error = NextFoundEntry(*search, findData); error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE findFile) {
  // The type check keeps FindClose from removing a file's handle. Removal drops only the table's
  // reference to the listing.
  if (!SearchFor(findFile) || !win32::detail::RemoveHandle(findFile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
