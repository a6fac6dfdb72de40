// File access with Windows paths and the read-only attribute ("no write bit set"). Only
// regular files open as files: a FIFO, a device or a socket in a file's place fails at once as
// a file that cannot be opened, instead of blocking the first read.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "win32/types.h"

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 1;
constexpr DWORD FILE_SHARE_WRITE = 2;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;  // accepted, has no effect on Linux
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD ERROR_NO_MORE_FILES = 18;

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, void* security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);

DWORD GetFileAttributesA(LPCSTR fileName);
BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes);
BOOL DeleteFileA(LPCSTR fileName);
BOOL CreateDirectoryA(LPCSTR pathName, void* security);
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);

// Listing a folder. The pattern is "<folder>\*" (or "*" for the current folder): every entry,
// "." and ".." included, as Windows lists them, in the file system's order. Other patterns
// fail with ERROR_INVALID_PARAMETER. A name that does not fit cFileName is skipped, never cut,
// and so is an entry that is gone or a link to nothing by the time it is read. A folder that
// is not there fails with ERROR_PATH_NOT_FOUND; the end of the listing is FALSE with
// ERROR_NO_MORE_FILES.
struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;  // as GetFileAttributesA gives them
  CHAR cFileName[MAX_PATH];
};
HANDLE FindFirstFileA(LPCSTR fileName, WIN32_FIND_DATAA* findData);
BOOL FindNextFileA(HANDLE findFile, WIN32_FIND_DATAA* findData);
BOOL FindClose(HANDLE findFile);

namespace win32 {
// The file-system form of a Windows-style path: every '\' becomes '/'.
std::string HostPath(const std::string& windowsPath);

// open(2) for a file of the file system (flags O_RDONLY, O_RDWR, O_CREAT ...): -1 with errno set
// when it fails, and with errno ENODEV when the path is there but is no regular file.
int OpenRegularFile(const std::string& hostPath, int flags, mode_t mode = 0666);
// read(2) and write(2) for the layer's files; every read and write of a file's content goes
// through here.
ssize_t ReadFileContent(int fd, void* buffer, std::size_t count);
ssize_t WriteFileContent(int fd, const void* buffer, std::size_t count);
// Reads on to the end of the file, giving each chunk to take until it returns false; false
// when a read fails. A reader that most often needs only the file's start asks for a smaller
// first chunk.
bool ReadChunks(int fd, const std::function<bool(std::string_view chunk)>& take,
                std::size_t firstChunk = 65536);
// Appends the rest of the file to content; false when a read fails.
bool ReadAllContent(int fd, std::string* content);

// stat(2) and fstat(2) for callers that keep what they read as long as a file's state stays.
int StatFile(const std::string& hostPath, struct stat* info);
int StatFile(int fd, struct stat* info);
// Whether every change to the open file moves its size or its times as StatFile gives them:
// not where the times have no part below the second (FAT and exFAT, ext4 with small inodes,
// times set by hand) nor on a file system that answers from an attribute cache (network and
// user-space file systems).
bool ChangesShowInTimes(int fd, const struct stat& info);

// Files are replaced whole: new content beside the file, flushed, then renamed over it and the
// folder flushed, so that a write that fails, is killed half-way or meets a power cut leaves
// the old file or the new one. A path that is a symbolic link (or a chain of them) is written
// through: the file it finally names is replaced, the links stay. A link in a folder that
// everyone may write and that is sticky (mode 1777, as /tmp) is followed only when it belongs
// to the writer or to the folder's owner, whether the system enforces that or not, for every
// link on the way; any other such link makes the file one that cannot be written
// (ERROR_ACCESS_DENIED). A read-only file, or one that is no regular file, is not replaced
// (ERROR_ACCESS_DENIED).
//
// The new file has the mode, owner, group, access list and other extended attributes of the
// one it replaces before its first byte. Where it cannot have them all (the writer may not
// give it the old owner, or may not read or set an attribute), where the writer may not create
// a file in the folder, and for a file with more than one name (hard links) or that is
// mounted in its place, the content goes into the file itself, as Windows writes: that
// keeps all it has, a write that fails puts the old content back, but a writer killed half-way
// can leave it torn. A folder the writer may not read is flushed with its whole file system.
// A flush of the folder that fails after the rename fails the write (ERROR_WRITE_FAULT),
// though the file shows the new content: after a power cut it may hold the old. On failure
// the last error is set and no temporary file is left.
bool ReplaceFileContent(const std::string& hostPath, std::string_view content);

namespace testing {
// Makes the n-th file read from now on (1: the next one) fail with EIO, as a failing disk
// would; 0 cancels a pending failure.
void FailNthFileRead(unsigned n);
// The same for writes, which fail with ENOSPC, as on a full disk.
void FailNthFileWrite(unsigned n);
// From now on StatFile gives every file these modification and change times, as a file system
// whose times do not move with a change; nothing gives the real times again.
void FreezeFileTimes(std::optional<timespec> times);
}  // namespace testing
}  // namespace win32
