/*
 * Claims a window title on the X display that the display check found, by owning a selection whose
 * name spells out the title's bytes in hexadecimal. Take and HeldElsewhere each open their own
 * connection through XDisplay and Connect. HeldElsewhere only looks, then disconnects. Take looks
 * and takes under a server grab, then keeps its connection inside the returned DisplayClaim, whose
 * destructor closes it and so gives the selection up.
 */
#include "display_claim.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

#include "win32/display.h"

namespace win32::detail {
namespace {

// The X display of the checked desktop ("x11 <host>:<display>.<screen>"), or empty.
std::string XDisplay() {
  // CheckedDesktop is empty until RequireDisplay finds a serving platform; a Wayland or other
  // desktop does not start with "x11 ", so it also gives empty and nothing is claimed.
  const std::string desktop = CheckedDesktop();
  constexpr const char kX[] = "x11 ";
  // The minus one leaves out the terminating zero, so "x11 :0.0" gives ":0.0".
  return desktop.starts_with(kX) ? desktop.substr(sizeof kX - 1) : std::string();
}

xcb_connection_t* Connect(const std::string& display) {
  // Empty means there is no X desktop, so no connection is attempted.
  if (display.empty()) return nullptr;
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  // xcb_connect hands back a connection object even when it fails, and that object still has to be
  // disconnected.
  if (xcb_connection_has_error(connection) == 0) return connection;
  xcb_disconnect(connection);
  return nullptr;
}

// Titles may hold any bytes, so the selection's name holds their hexadecimal form.
xcb_atom_t SelectionOf(xcb_connection_t* connection, const std::string& title, bool create) {
  std::string name = "WIN32_WINDOW_TITLE_";
  char digits[3];
  // Only the first 120 bytes count, so titles sharing them share one selection. Each byte becomes
  // two lowercase digits, so "A\n" adds "410a".
  for (unsigned char c : title.substr(0, 120)) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    name += digits;
  }
  // When not creating, only_if_exists is 1, so a title nobody has claimed gives XCB_ATOM_NONE
  // instead of a new atom.
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, create ? 0 : 1, static_cast<uint16_t>(name.size()), name.data()),
      nullptr);
  // A failed request has no reply and counts as no atom.
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

xcb_window_t OwnerOf(xcb_connection_t* connection, xcb_atom_t selection) {
  xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, selection), nullptr);
  // A failed query counts as no owner.
  const xcb_window_t owner = reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
  std::free(reply);
  return owner;
}

}  // namespace

DisplayClaim::Result DisplayClaim::Take(const std::string& title) {
  xcb_connection_t* connection = Connect(XDisplay());
  // Without a reachable X desktop the result is empty: neither claimed here nor held elsewhere.
  if (connection == nullptr) return {};
  const xcb_atom_t selection = SelectionOf(connection, title, true);
  if (selection == XCB_ATOM_NONE) {
    xcb_disconnect(connection);
    return {};
  }
  // The look and the take are one step for every client of the server.
  xcb_grab_server(connection);
  const bool held = OwnerOf(connection, selection) != XCB_WINDOW_NONE;
  if (!held) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    // A 1x1 input-only window on the first screen's root exists only to own the selection and
    // lives as long as this connection.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(connection, window, selection, XCB_CURRENT_TIME);
  }
  xcb_ungrab_server(connection);
  // The create, set-owner and ungrab requests are still buffered after the owner reply, so they
  // are sent here before the result is returned.
  xcb_flush(connection);
  if (held) {
    xcb_disconnect(connection);
    return {nullptr, true};
  }
  // The claim now owns the connection, and with it the selection.
  return {std::unique_ptr<DisplayClaim>(new DisplayClaim(connection)), false};
}

bool DisplayClaim::HeldElsewhere(const std::string& title) {
  xcb_connection_t* connection = Connect(XDisplay());
  if (connection == nullptr) return false;
  const xcb_atom_t selection = SelectionOf(connection, title, false);
  // A missing atom means the title was never claimed on this server.
  const bool held = selection != XCB_ATOM_NONE && OwnerOf(connection, selection) != XCB_WINDOW_NONE;
  xcb_disconnect(connection);
  return held;
}

DisplayClaim::~DisplayClaim() {
  // Closing the connection destroys the owner window, which frees the title for other clients.
  xcb_disconnect(connection_);
}

}  // namespace win32::detail
