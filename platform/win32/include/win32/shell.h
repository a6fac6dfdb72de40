// ShellExecuteA "open" of a web address or a mailto: link: starts xdg-open with the target as
// one argument (no shell) and does not wait for it. Tests see the target through the seam.
#pragma once

#include <functional>
#include <string>

#include "win32/types.h"

constexpr int SW_SHOWNORMAL = 1;

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int showCommand);

namespace win32 {
using ShellHandler = std::function<void(const std::string& verb, const std::string& target)>;
// An empty function restores xdg-open.
void SetShellHandler(ShellHandler handler);
}  // namespace win32
