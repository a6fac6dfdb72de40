// Makes a window title visible to other processes of the same user on the same desktop,
// whatever their environment: the owner holds a lock on a file named after the desktop and
// the title while the window exists. The lock is one of the open file (an OFD lock), so it
// ends with its owner, also when the owner dies, and a look at it never takes it, so that
// looking cannot make a start fail. The file holds the window system's id of the holder's
// window, once it has one, so that another process can place a window of its own over it.
// The files lie where no other user can make or take over the folder: the user's runtime
// folder (XDG_RUNTIME_DIR, when it is the user's own and closed to others), otherwise the
// home folder of the user's account; WIN32_WINDOW_DIR, if set, in place of both (tests give
// each run its own). The desktop is the one that the display check found (win32/display.h)
// on this host. On an X desktop the title is claimed on the display as well, where the copies
// of every user of that display see it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace win32::detail {

class DisplayClaim;

class TitleLock {
 public:
  struct Claim {
    std::unique_ptr<TitleLock> lock;  // the title is this process's while it exists
    bool heldElsewhere = false;       // another process has the title
  };
  // Takes the title in one step. No lock for an empty title, when another process holds it,
  // or when the folder or the file cannot be used; then one line on standard error, once a
  // process, says that copies cannot find each other, and why.
  static Claim Take(const std::string& title);
  // Another process holds the title; this process's own locks count as well.
  static bool HeldElsewhere(const std::string& title);
  // The window system's id of the window that holds the title, as its holder published it;
  // 0 when none is published.
  static std::uint64_t PublishedWindow(const std::string& title);
  // Publishes the window system's id of the window that holds the title.
  void Publish(std::uint64_t nativeWindow);
  std::uint64_t Published() const { return published_; }
  ~TitleLock();
  TitleLock(const TitleLock&) = delete;
  TitleLock& operator=(const TitleLock&) = delete;

 private:
  TitleLock(int fd, std::unique_ptr<DisplayClaim> onDisplay);
  int fd_;  // -1 where only the display holds the claim
  std::unique_ptr<DisplayClaim> onDisplay_;
  std::uint64_t published_ = 0;
};

}  // namespace win32::detail
