/*
 * Keeps one table, under one mutex, that maps handle values to the objects they stand for.
 * AddHandle issues the next value, LookupHandle returns a copy of the entry, and RemoveHandle
 * moves it out of the table. CloseHandle removes the entry, and only for a file does it close the
 * descriptor.
 */
#include "handles.h"

#include <mutex>
#include <unordered_map>

namespace win32::detail {
namespace {

std::mutex tableMutex;
std::unordered_map<std::uintptr_t, HandleObject> table;
// Issued values run 0x100, 0x104, 0x108, and so on, so no issued handle is zero.
std::uintptr_t nextHandle = 0x100;

}  // namespace

HANDLE AddHandle(HandleObject object) {
  std::lock_guard lock(tableMutex);
  const std::uintptr_t value = nextHandle;
  nextHandle += 4;
  table.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::optional<HandleObject> LookupHandle(HANDLE handle) {
  std::lock_guard lock(tableMutex);
  const auto it = table.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == table.end()) return std::nullopt;
  return it->second;
}

std::optional<HandleObject> RemoveHandle(HANDLE handle) {
  std::lock_guard lock(tableMutex);
  const auto it = table.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == table.end()) return std::nullopt;
  // extract unlinks the node, so the caller owns the moved object once the lock drops.
  return std::move(table.extract(it).mapped());
}

}  // namespace win32::detail

#include <unistd.h>

#include "win32/files.h"

BOOL CloseHandle(HANDLE handle) {
  auto object = win32::detail::RemoveHandle(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The entry is already gone from the table, so a failed close still leaves the handle unknown.
  if (const auto* file = std::get_if<win32::detail::FileObject>(&*object)) {
    if (::close(file->fd) != 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return FALSE;
    }
  }
  return TRUE;  // a thread or listing handle only lets go of its object
}
