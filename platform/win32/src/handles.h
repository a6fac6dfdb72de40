// The process's handle table: files, threads and folder listings share one HANDLE space, as
// on Windows.
#pragma once

#include <memory>
#include <optional>
#include <variant>

#include "win32/types.h"

namespace win32::detail {

struct FileObject {
  int fd;
};
struct ThreadObject;  // threads.cpp
struct SearchObject;  // files.cpp: an open folder listing

using HandleObject =
    std::variant<FileObject, std::shared_ptr<ThreadObject>, std::shared_ptr<SearchObject>>;

HANDLE AddHandle(HandleObject object);
// Nothing when the handle is unknown (closed or never issued).
std::optional<HandleObject> LookupHandle(HANDLE handle);
std::optional<HandleObject> RemoveHandle(HANDLE handle);

// The handle's object when it is one of that kind; nothing when the handle is unknown or of
// another kind.
template <typename Object>
std::optional<Object> LookupHandleOf(HANDLE handle) {
  const std::optional<HandleObject> object = LookupHandle(handle);
  if (!object) return std::nullopt;
  if (const auto* found = std::get_if<Object>(&*object)) return *found;
  return std::nullopt;
}

}  // namespace win32::detail
