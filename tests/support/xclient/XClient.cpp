/*
 * Uses one Xlib connection to act towards another program's windows as both window manager and
 * operator. ProtocolMessage builds WM_PROTOCOLS client messages, input is faked through the XTest
 * extension, and pixels are read back with XGetImage. Property reads EWMH properties from the root
 * window and from client windows, and it yields an empty list for any missing or mismatched
 * property. Each call that sends something flushes or syncs before it returns. No method checks
 * display_, so callers check Connected() first.
 */
#include "XClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <thread>
#include <vector>

namespace {

// For a ping, l[0] holds the protocol atom, l[1] the timestamp and l[2] the window; the close
// request passes 0 as its time.
XEvent ProtocolMessage(Display* display, Window window, Atom protocol, long time) {
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(protocol);
  message.xclient.data.l[1] = time;
  message.xclient.data.l[2] = static_cast<long>(window);
  return message;
}

// The items of a property of 32-bit items (a list of windows or of numbers); empty where the
// window has no such property.
std::vector<unsigned long> Property(Display* display, Window window, const char* name, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  // Reads up to 1024 items from offset 0 without deleting the property; a failed request, another
  // type or another format leaves items empty.
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type,
                         &actualType, &format, &count, &left, &data) == Success &&
      actualType == type && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const auto* values = reinterpret_cast<const long*>(data);
    for (unsigned long i = 0; i < count; ++i)
      items.push_back(static_cast<unsigned long>(values[i]));
  }
  // Data can come back even when the type does not match, so it is freed whenever it is set.
  if (data) XFree(data);
  return items;
}

}  // namespace

// XOpenDisplay returns null on failure, which leaves Connected() false.
XClient::XClient() : display_(XOpenDisplay(nullptr)) {}

XClient::XClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

XClient::~XClient() {
  // A failed connection has nothing to close.
  if (display_) XCloseDisplay(display_);
}

bool XClient::Ping(unsigned long window, std::chrono::milliseconds patience) {
  const Window root = DefaultRootWindow(display_);
  // The answer goes to the root window, for the window manager (which selects the redirect).
  XSelectInput(display_, root, StructureNotifyMask | SubstructureNotifyMask);
  const Atom ping = XInternAtom(display_, "_NET_WM_PING", False);
  // The reply is matched on this stamp, the ping atom and the window, so any other client message
  // on the root is passed over.
  const long stamp = 4242;  // the answer repeats it
  XEvent message = ProtocolMessage(display_, window, ping, stamp);
  // Sent with an empty event mask, so the event goes to the client that created the window.
  XSendEvent(display_, window, False, NoEventMask, &message);
  XFlush(display_);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    // Drains every queued event before waiting again, and unmatched events are dropped.
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == ClientMessage && event.xclient.window == root &&
          static_cast<Atom>(event.xclient.data.l[0]) == ping && event.xclient.data.l[1] == stamp &&
          static_cast<Window>(event.xclient.data.l[2]) == window) {
        return true;
      }
    }
    // Waits at most 10 ms for the connection to become readable, so the deadline is checked at
    // least that often.
    pollfd watch{ConnectionNumber(display_), POLLIN, 0};
    ::poll(&watch, 1, 10);
  }
  return false;
}

void XClient::CoverAndUncover(int x, int y, int width, int height) {
  XSetWindowAttributes attributes{};
  // Override-redirect keeps the window manager from framing or placing the cover, so it lies
  // exactly on the given rectangle.
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
  const Window cover =
      XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display_, cover);
  // Syncs before sleeping so the cover is really mapped for the 200 ms, and syncs again after
  // destroying it so the uncovering has reached the server on return.
  XSync(display_, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  XDestroyWindow(display_, cover);
  XSync(display_, False);
}

double XClient::BlackShare(unsigned long window, int x, int y, int width, int height) {
  XImage* image = XGetImage(display_, window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  // A failed read counts as all black.
  if (!image) return 1.0;
  int black = 0;
  int all = 0;
  // Samples every fourth pixel in each direction, so a 100 x 100 area gives 25 x 25 = 625 samples.
  for (int row = 0; row < height; row += 4) {
    for (int column = 0; column < width; column += 4) {
      // The mask keeps the 24 colour bits, so a pixel counts only when red, green and blue are all
      // zero.
      black += (XGetPixel(image, column, row) & 0xFFFFFF) == 0;
      ++all;
    }
  }
  XDestroyImage(image);
  // An empty rectangle has no samples and also reports 1.0.
  return all ? static_cast<double>(black) / all : 1.0;
}

unsigned long long XClient::ContentDigest(unsigned long window, int x, int y, int width,
                                          int height) {
  XImage* image = XGetImage(display_, window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  // A failed read gives 0.
  if (!image) return 0;
  // 64-bit FNV-1a offset basis and prime, applied to each pixel's 24-bit value as one unit rather
  // than byte by byte.
  unsigned long long digest = 14695981039346656037ull;  // FNV-1a
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      digest ^= XGetPixel(image, column, row) & 0xFFFFFF;
      digest *= 1099511628211ull;
    }
  }
  XDestroyImage(image);
  return digest;
}

void XClient::Click(int x, int y) {
  // Moves the pointer first so that the press and release land at (x, y).
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
}

void XClient::AskToClose(unsigned long window) {
  XEvent message =
      ProtocolMessage(display_, window, XInternAtom(display_, "WM_DELETE_WINDOW", False), 0);
  XSendEvent(display_, window, False, NoEventMask, &message);
  // A sync rather than a flush, so the server has processed the request when this returns.
  XSync(display_, False);
}

void XClient::PressKey(const char* keysymName) {
  // An unknown keysym name gives NoSymbol, and that gives key code 0.
  const KeyCode key = XKeysymToKeycode(display_, XStringToKeysym(keysymName));
  XTestFakeKeyEvent(display_, key, True, CurrentTime);
  XTestFakeKeyEvent(display_, key, False, CurrentTime);
  XSync(display_, False);
}

bool XClient::WindowManagerRunning() {
  // The check window names itself as well, so that a stale property of an ended manager
  // does not count.
  const auto check =
      Property(display_, DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  // Without a check window no manager counts as running.
  if (check.empty()) return false;
  const auto own = Property(display_, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  // Counts only when the check window's own property names the window itself.
  return !own.empty() && own[0] == check[0];
}

unsigned long XClient::ManagedWindowOf(long processId) {
  // Returns the first managed window, in list order, whose _NET_WM_PID matches; windows without
  // that property are skipped.
  for (const unsigned long window :
       Property(display_, DefaultRootWindow(display_), "_NET_CLIENT_LIST", XA_WINDOW)) {
    const auto pid = Property(display_, window, "_NET_WM_PID", XA_CARDINAL);
    if (!pid.empty() && pid[0] == static_cast<unsigned long>(processId)) return window;
  }
  // 0 is None.
  return 0;
}

unsigned long XClient::ActiveWindow() {
  const auto active =
      Property(display_, DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  // 0 when the manager sets no active window.
  return active.empty() ? 0 : active[0];
}

XClient::Rectangle XClient::ClientRectangle(unsigned long window) {
  XWindowAttributes attributes{};
  // A failed request gives an all-zero rectangle.
  if (!XGetWindowAttributes(display_, window, &attributes)) return {};
  int x = 0;
  int y = 0;
  Window child = None;
  // The attributes give the position relative to the parent, which may be a frame, so the origin
  // is translated to root coordinates.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

std::optional<XClient::Rectangle> XClient::FrameRectangle(unsigned long window) {
  const auto extents = Property(display_, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  // Anything but four values means the manager has not set the extents.
  if (extents.size() != 4) return std::nullopt;
  // Left, right, top, bottom.
  const int left = static_cast<int>(extents[0]);
  const int top = static_cast<int>(extents[2]);
  const Rectangle client = ClientRectangle(window);
  // A client at (100, 130) of 800 x 600 with extents 4, 4, 26, 4 gives a frame at (96, 104) of 808
  // x 630.
  return Rectangle{client.x - left, client.y - top,
                   client.width + left + static_cast<int>(extents[1]),
                   client.height + top + static_cast<int>(extents[3])};
}

XClient::Rectangle XClient::WorkArea() {
  const Window root = DefaultRootWindow(display_);
  const auto areas = Property(display_, root, "_NET_WORKAREA", XA_CARDINAL);
  const auto desktop = Property(display_, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
  // _NET_WORKAREA holds four values per desktop, so desktop 2 starts at item 8; without a current
  // desktop, desktop 0 is used.
  const std::size_t first = 4 * (desktop.empty() ? 0 : desktop[0]);
  // A list too short for that desktop falls back to the whole default screen.
  if (areas.size() >= first + 4) {
    return {static_cast<int>(areas[first]), static_cast<int>(areas[first + 1]),
            static_cast<int>(areas[first + 2]), static_cast<int>(areas[first + 3])};
  }
  const int screen = DefaultScreen(display_);
  return {0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
}
