// INI profile functions with the Windows rules: case-insensitive names, trimmed keys and
// values, defaults for anything missing. Writes are serialised process-wide and replace the
// file whole, so concurrent writers of different keys never lose each other's keys. A file is
// read once per change, not once per key, where its times show every change: what is kept of
// it is its headers and keys, within a budget of bytes. A write always reads the file itself.
#pragma once

#include <cstddef>

#include "win32/types.h"

UINT GetPrivateProfileIntA(LPCSTR appName, LPCSTR keyName, INT defaultValue, LPCSTR fileName);
DWORD GetPrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue,
                               LPSTR returnedString, DWORD size, LPCSTR fileName);
// A null value deletes the key, a null key the whole section.
BOOL WritePrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR value, LPCSTR fileName);

namespace win32::testing {
// The bytes that the profile functions keep of the files they read.
std::size_t ProfileBytesKept();
}  // namespace win32::testing
