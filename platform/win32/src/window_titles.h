// Makes a window title visible to other processes of the same user, whatever their
// environment: the owner holds a lock on a file named after the title while the window exists.
// The lock is one of the open file (an OFD lock), so it ends with its owner, also when the
// owner dies, and a look at it never takes it, so that looking cannot make a start fail.
// The folder is /tmp/win32-windows-<uid>, private to the user (a folder that is not, because
// someone else made it, is not used), or WIN32_WINDOW_DIR if set (tests give each run its own).
#pragma once

#include <memory>
#include <string>

namespace win32::detail {

class TitleLock {
 public:
  struct Claim {
    std::unique_ptr<TitleLock> lock;  // the title is this process's while it exists
    bool heldElsewhere = false;       // another process has the title
  };
  // Takes the title in one step. No lock for an empty title, when another process holds it,
  // or when the folder or the file cannot be used.
  static Claim Take(const std::string& title);
  // Another process holds the title; this process's own locks count as well.
  static bool HeldElsewhere(const std::string& title);
  ~TitleLock();
  TitleLock(const TitleLock&) = delete;
  TitleLock& operator=(const TitleLock&) = delete;

 private:
  explicit TitleLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace win32::detail
