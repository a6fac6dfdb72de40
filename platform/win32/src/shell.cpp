#include "win32/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <thread>

#include "win32/windows_messages.h"

extern char** environ;

namespace {

win32::ShellHandler shellHandler;  // GUI thread only

bool StartXdgOpen(const std::string& target) {
  std::string program = "xdg-open";
  std::string argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  if (::posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // Not awaited; only reaped so that no zombie stays behind.
  std::thread([child] { ::waitpid(child, nullptr, 0); }).detach();
  return true;
}

}  // namespace

HINSTANCE ShellExecuteA(HWND /*owner*/, LPCSTR verb, LPCSTR file, LPCSTR /*parameters*/,
                        LPCSTR /*directory*/, int /*showCommand*/) {
  const std::string action = verb ? verb : "open";
  const std::string target = file ? file : "";
  bool started = false;
  win32::SendCall([&] {
    if (shellHandler) {
      shellHandler(action, target);
      started = true;
    } else {
      started = action == "open" && !target.empty() && StartXdgOpen(target);
    }
  });
  // Windows: a value above 32 means success.
  return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(started ? 42 : 2));
}

namespace win32 {
void SetShellHandler(ShellHandler handler) {
  shellHandler = std::move(handler);
}
}  // namespace win32
