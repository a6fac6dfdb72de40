/*
 * Defines write, fsync, fdatasync, syncfs, rename, renameat and renameat2 with C linkage, so calls
 * in this process reach these versions first. Each one notes the call in a shared list while a
 * CallRecording lives, then passes it on to the next definition, found through dlsym(RTLD_NEXT). A
 * write records the stat and extended attributes of the file its descriptor names. A rename
 * records the stat of the destination's folder and the last component of the new name.
 * FailFolderFlushes makes fsync of a directory return EIO without reaching the kernel.
 */
#include "ObservedCalls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Guards recording and calls; every hook takes it, so calls made from several threads append one
// at a time.
std::mutex recordMutex;
bool recording = false;
std::vector<ObservedCall> calls;
// Atomic because fsync reads it without taking recordMutex.
std::atomic<bool> folderFlushesFail{false};

// The C library's own function of that name.
template <typename Function>
Function* Real(const char* name) {
  // RTLD_NEXT looks up the next definition after this object, so these hooks forward to the C
  // library instead of calling themselves again.
  return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

// The names and values of the attributes that a path (or /proc/self/fd/<n>) has.
std::string AttributesAt(const std::string& path) {
  // If the name list needs more than 4096 bytes, listxattr fails and the file is shown with no
  // attributes ("").
  std::string names(4096, '\0');
  const ssize_t length = ::listxattr(path.c_str(), names.data(), names.size());
  if (length < 0) return "";
  names.resize(static_cast<std::size_t>(length));
  // A map sorts by name, so the text does not depend on the order in which the file system lists
  // the attributes.
  std::map<std::string, std::string> byName;
  // The names are NUL-terminated one after another; for "a\0bc\0", at goes 0, then 2, then 5,
  // which ends the loop.
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const std::string name = names.c_str() + at;
    std::string value(4096, '\0');
    const ssize_t size = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    // A value that cannot be read is kept as an empty value.
    value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
    byName[name] = value;
  }
  std::string text;
  // For example, attributes b=2 and a=1 give "a=1;b=2;".
  for (const auto& [name, value] : byName) text += name + "=" + value + ";";
  return text;
}

// Adds a call to the recording, if one runs, with the file that fd names.
void Record(ObservedCall::Kind kind, int fd) {
  std::lock_guard lock(recordMutex);
  if (!recording) return;
  ObservedCall call{kind, {}, "", ""};
  // A descriptor that cannot be stat'ed is not recorded, but the caller's real call still runs.
  if (::fstat(fd, &call.file) != 0) return;
  if (kind == ObservedCall::Kind::kWrite) {
    if (!S_ISREG(call.file.st_mode)) return;  // the test's own pipes
    // Read through /proc/self/fd, so the attributes are those of the open file itself, whatever
    // its path now is.
    call.attributes = AttributesAt("/proc/self/fd/" + std::to_string(fd));
  }
  calls.push_back(call);
}

// A rename to the name to, which folder holds as renameat(2) takes it.
void RecordRename(int folder, const char* to) {
  std::lock_guard lock(recordMutex);
  if (!recording) return;
  const std::string name = to;
  // With no slash, npos + 1 wraps to 0: "a.cfg" keeps its whole name, and "dir/a.cfg" gives
  // "a.cfg" with path "dir/".
  const std::size_t slash = name.find_last_of('/');
  ObservedCall call{ObservedCall::Kind::kRename, {}, name.substr(slash + 1), ""};
  const std::string path = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  // Recorded before the real rename runs, so a rename that then fails is still listed, provided
  // its folder exists.
  if (::fstatat(folder, path.c_str(), &call.file, 0) == 0) calls.push_back(call);
}

}  // namespace

CallRecording::CallRecording() {
  std::lock_guard lock(recordMutex);
  // Drops the previous recording's calls, which stay readable until a new recording starts.
  calls.clear();
  recording = true;
}

CallRecording::~CallRecording() {
  std::lock_guard lock(recordMutex);
  recording = false;
}

// Returns a copy under the lock, so hooks on other threads can keep appending meanwhile.
std::vector<ObservedCall> CallRecording::Calls() const {
  std::lock_guard lock(recordMutex);
  return calls;
}

void FailFolderFlushes(bool fail) {
  folderFlushesFail = fail;
}

std::string AttributesOf(const std::string& path) {
  return AttributesAt(path);
}

extern "C" {

ssize_t write(int fd, const void* buffer, size_t count) {
  Record(ObservedCall::Kind::kWrite, fd);
  // Resolved once and kept for all later writes.
  static auto* const real = Real<ssize_t(int, const void*, size_t)>("write");
  return real(fd, buffer, count);
}

int fsync(int fd) {
  Record(ObservedCall::Kind::kFlush, fd);
  struct stat file {};
  // The flush is recorded before it fails; only directories fail, and regular files still flush.
  if (folderFlushesFail && ::fstat(fd, &file) == 0 && S_ISDIR(file.st_mode)) {
    errno = EIO;
    return -1;
  }
  return Real<int(int)>("fsync")(fd);
}

int fdatasync(int fd) {
  Record(ObservedCall::Kind::kFlush, fd);
  return Real<int(int)>("fdatasync")(fd);
}

int syncfs(int fd) noexcept {
  Record(ObservedCall::Kind::kFlushFileSystem, fd);
  return Real<int(int)>("syncfs")(fd);
}

int rename(const char* from, const char* to) noexcept {
  // Only the destination is recorded; from is passed through unexamined.
  RecordRename(AT_FDCWD, to);
  return Real<int(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
  RecordRename(toFolder, to);
  return Real<int(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
              unsigned flags) noexcept {
  RecordRename(toFolder, to);
  return Real<int(int, const char*, int, const char*, unsigned)>("renameat2")(fromFolder, from,
                                                                              toFolder, to, flags);
}

}  // extern "C"
