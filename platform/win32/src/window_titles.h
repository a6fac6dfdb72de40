// Makes a window title visible to other processes of the same user: the owner holds an
// advisory lock on a file named after the title while the window exists. The folder is
// WIN32_WINDOW_DIR if set (tests give each run its own), else $XDG_RUNTIME_DIR/win32-windows,
// else /tmp/win32-windows-<uid>.
#pragma once

#include <memory>
#include <string>

namespace win32::detail {

class TitleLock {
 public:
  // Nothing for an empty title or when the lock cannot be taken.
  static std::unique_ptr<TitleLock> Publish(const std::string& title);
  static bool HeldElsewhere(const std::string& title);
  ~TitleLock();
  TitleLock(const TitleLock&) = delete;
  TitleLock& operator=(const TitleLock&) = delete;

 private:
  explicit TitleLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace win32::detail
