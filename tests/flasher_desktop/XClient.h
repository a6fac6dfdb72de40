// A second client of the X server that plays the window manager and the operator. Kept apart
// from the tests, since the X headers' macros clash with Qt's and GoogleTest's names.
#pragma once

#include <chrono>

class XClient {
 public:
  XClient();  // connects to $DISPLAY
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool Connected() const { return display_ != nullptr; }
  // Sends the window manager's liveness ping to a top-level window; true when the answer
  // arrived within the patience.
  bool Ping(unsigned long window, std::chrono::milliseconds patience);
  // Covers a rectangle of the screen with a black window for a moment, then uncovers it.
  void CoverAndUncover(int x, int y, int width, int height);
  // The share of pure black pixels in a rectangle of a window (window coordinates).
  double BlackShare(unsigned long window, int x, int y, int width, int height);
  // A click of the first button at a point of the screen, through the server's input.
  void Click(int x, int y);
  // The window manager's close request (the close box).
  void AskToClose(unsigned long window);

 private:
  struct _XDisplay* display_;
};
