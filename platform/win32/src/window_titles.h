// Makes a window title visible to other processes of the same user, whatever their
// environment: the owner holds an advisory lock on a file named after the title while the
// window exists. The folder is /tmp/win32-windows-<uid>, private to the user (a folder that
// is not, because someone else made it, is not used), or WIN32_WINDOW_DIR if set (tests give
// each run its own).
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
