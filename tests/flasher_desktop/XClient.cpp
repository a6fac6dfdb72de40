/*
 * Drives the X server as a second client that plays both the window manager and the operator
 * toward the application under test. Ping and AskToClose send WM_PROTOCOLS client messages built
 * by ProtocolMessage. CoverAndUncover briefly maps a black window, BlackShare samples a window's
 * pixels, and Click injects pointer input through XTest. Every method uses the one connection
 * opened by the constructor, so each call needs Connected() to be true.
 */
#include "XClient.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <thread>

namespace {

// Puts the protocol atom in the first data word, the timestamp in the second and the target window
// in the third. Ping matches the answer against this same layout.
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

}  // namespace

// XOpenDisplay with nullptr takes the display name from DISPLAY and returns null on failure;
// Connected() reports that null.
XClient::XClient() : display_(XOpenDisplay(nullptr)) {}

XClient::~XClient() {
  if (display_) XCloseDisplay(display_);
}

bool XClient::Ping(unsigned long window, std::chrono::milliseconds patience) {
  const Window root = DefaultRootWindow(display_);
  // The answer goes to the root window, for the window manager (which selects the redirect).
  XSelectInput(display_, root, StructureNotifyMask | SubstructureNotifyMask);
  const Atom ping = XInternAtom(display_, "_NET_WM_PING", False);
  const long stamp = 4242;  // the answer repeats it
  XEvent message = ProtocolMessage(display_, window, ping, stamp);
  XSendEvent(display_, window, False, NoEventMask, &message);
  XFlush(display_);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    // XPending also reads whatever has reached the socket, so an answer that arrives between
    // rounds shows up here.
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == ClientMessage && event.xclient.window == root &&
          static_cast<Atom>(event.xclient.data.l[0]) == ping && event.xclient.data.l[1] == stamp &&
          static_cast<Window>(event.xclient.data.l[2]) == window) {
        return true;
      }
    }
    // Once the queue is drained, waiting up to 10 ms for the socket to become readable keeps the
    // loop from spinning until the deadline.
    pollfd watch{ConnectionNumber(display_), POLLIN, 0};
    ::poll(&watch, 1, 10);
  }
  return false;
}

void XClient::CoverAndUncover(int x, int y, int width, int height) {
  XSetWindowAttributes attributes{};
  // Override-redirect keeps any window manager from placing or decorating the cover, so it sits
  // exactly on the given rectangle.
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
  const Window cover =
      XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display_, cover);
  // Syncing before the pause makes the 200 ms start only after the server has mapped the cover.
  // Syncing after the destroy does the same for the uncovering.
  XSync(display_, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  XDestroyWindow(display_, cover);
  XSync(display_, False);
}

double XClient::BlackShare(unsigned long window, int x, int y, int width, int height) {
  XImage* image = XGetImage(display_, window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  // A failed capture reports 1.0, the same value as an all-black area.
  if (!image) return 1.0;
  int black = 0;
  int all = 0;
  // Samples every fourth pixel in both directions. A 10 by 10 rectangle gives rows and columns 0,
  // 4 and 8, so 9 samples. Only pixels whose low 24 bits are all zero count as black, and a
  // rectangle with no samples reports 1.0.
  for (int row = 0; row < height; row += 4) {
    for (int column = 0; column < width; column += 4) {
      black += (XGetPixel(image, column, row) & 0xFFFFFF) == 0;
      ++all;
    }
  }
  XDestroyImage(image);
  return all ? static_cast<double>(black) / all : 1.0;
}

void XClient::Click(int x, int y) {
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
}

void XClient::AskToClose(unsigned long window) {
  XEvent message =
      ProtocolMessage(display_, window, XInternAtom(display_, "WM_DELETE_WINDOW", False), 0);
  XSendEvent(display_, window, False, NoEventMask, &message);
  XSync(display_, False);
}
