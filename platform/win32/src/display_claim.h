// A window title claimed on the X display itself, so that every client of that display sees
// it, whichever user runs it, as a window search sees every window of its desktop: the claim
// is the ownership of a selection named after the title, taken under a server grab so that of
// two claimants exactly one gets it. The server ends it when the owner's connection closes,
// also when the owner dies. Only on an X desktop; elsewhere there is nothing to claim.
#pragma once

#include <memory>
#include <string>

struct xcb_connection_t;

namespace win32::detail {

class DisplayClaim {
 public:
  struct Result {
    std::unique_ptr<DisplayClaim> claim;  // the title is this process's on the display
    bool heldElsewhere = false;           // a client of the display holds it
  };
  // Takes the title on the desktop that the display check found.
  static Result Take(const std::string& title);
  // A client of the display holds the title; this process counts as well.
  static bool HeldElsewhere(const std::string& title);
  ~DisplayClaim();
  DisplayClaim(const DisplayClaim&) = delete;
  DisplayClaim& operator=(const DisplayClaim&) = delete;

 private:
  explicit DisplayClaim(xcb_connection_t* connection) : connection_(connection) {}
  xcb_connection_t* connection_;
};

}  // namespace win32::detail
