// Basic Windows types and constants used by the programs.
#pragma once

#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using CHAR = char;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPDWORD = DWORD*;
using LPBYTE = BYTE*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;

// A pointer to an incomplete struct, so a window handle is a type of its own and does not convert
// to or from a HANDLE or HKEY without a cast.
struct HWND__;
using HWND = HWND__*;
using HANDLE = void*;
// Distinct from HANDLE for the same reason; HKEY_LOCAL_MACHINE is made from an integer.
struct HKEY__;
using HKEY = HKEY__*;
using HINSTANCE = void*;

#ifndef TRUE
// Guarded so that a definition made elsewhere is kept.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// All bits set, so it differs from a null handle.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))
#define MAX_PATH 260

// Error codes (GetLastError, registry results).
constexpr LONG ERROR_SUCCESS = 0;
// ERROR_SUCCESS is a LONG because registry calls return LONG; the codes below are DWORDs for
// GetLastError.
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;

// Closes file and thread handles alike.
BOOL CloseHandle(HANDLE handle);

DWORD GetLastError();
void SetLastError(DWORD code);
