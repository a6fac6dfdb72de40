// The process's handle table: files and threads share one HANDLE space, as on Windows.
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

using HandleObject = std::variant<FileObject, std::shared_ptr<ThreadObject>>;

HANDLE AddHandle(HandleObject object);
// Nothing when the handle is unknown (closed or never issued).
std::optional<HandleObject> LookupHandle(HANDLE handle);
std::optional<HandleObject> RemoveHandle(HANDLE handle);

}  // namespace win32::detail
