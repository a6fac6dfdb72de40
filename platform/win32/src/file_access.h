// What the file functions and the whole-file replace share.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "win32/types.h"

namespace win32::detail {

// The Windows error for a failed file call's errno.
DWORD ErrorFromErrno(int error);

// The Windows read-only attribute is "no write bit set", so that it holds for root too.
bool IsReadOnly(const struct stat& info);

// OpenRegularFile for a name in the folder open as folder (or AT_FDCWD). With O_NOFOLLOW a
// link in the name's place is not opened either (errno ELOOP).
int OpenRegularFileAt(int folder, const std::string& name, int flags, mode_t mode = 0666);

}  // namespace win32::detail
