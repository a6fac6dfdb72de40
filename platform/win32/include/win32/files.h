// File access with Windows paths and the read-only attribute ("no write bit set"). Only
// regular files open as files: a FIFO, a device or a socket in a file's place fails at once as
// a file that cannot be opened, instead of blocking the first read.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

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
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 1;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;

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
// Only the replacing move (MOVEFILE_REPLACE_EXISTING) is offered, as win32::ReplaceFileWith.
BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);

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

// Files are replaced whole: new content beside the file, then renamed over it, so that a write
// that fails or is killed half-way leaves the old file. A path that is a symbolic link (or a
// chain of them) is written through: the file it finally names is replaced, the links stay.
// A read-only file, or one that is no regular file, is not replaced (ERROR_ACCESS_DENIED).
//
// Renames replacement over the file that target names; the new file takes the permissions of
// the one it replaces. On failure the last error is set and replacement stays where it is.
bool ReplaceFileWith(const std::string& replacement, const std::string& target);
// Writes content into a temporary file beside the file hostPath names and replaces it with
// that; on failure the last error is set and no temporary file is left.
bool ReplaceFileContent(const std::string& hostPath, const std::string& content);

namespace testing {
// Makes the n-th file read from now on (1: the next one) fail with EIO, as a failing disk
// would; 0 cancels a pending failure.
void FailNthFileRead(unsigned n);
// The same for writes, which fail with ENOSPC, as on a full disk.
void FailNthFileWrite(unsigned n);
}  // namespace testing
}  // namespace win32
