// A second client of the X server that plays the window manager and the operator. Kept apart
// from the tests, since the X headers' macros clash with Qt's and GoogleTest's names.
#pragma once

#include <chrono>
#include <optional>
#include <string>

class XClient {
 public:
  struct Rectangle {
    int x = 0;  // on the screen
    int y = 0;
    int width = 0;
    int height = 0;
    bool Contains(const Rectangle& other) const {
      return other.x >= x && other.y >= y && other.x + other.width <= x + width &&
             other.y + other.height <= y + height;
    }
  };

  XClient();  // connects to $DISPLAY
  explicit XClient(const std::string& display);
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
  // A digest of every pixel of a rectangle of a window (window coordinates): it changes with
  // what the window shows there.
  unsigned long long ContentDigest(unsigned long window, int x, int y, int width, int height);
  // A click of the first button at a point of the screen, through the server's input.
  void Click(int x, int y);
  // The window manager's close request (the close box).
  void AskToClose(unsigned long window);
  // A press and release of a key, by its keysym's name ("Return"), through the server's input.
  void PressKey(const char* keysymName);

  // What a window manager shows the clients through the root window's properties.
  bool WindowManagerRunning();
  // The top-level window that the window manager manages for a process, or 0.
  unsigned long ManagedWindowOf(long processId);
  unsigned long ActiveWindow();
  // The client area of a window, on the screen.
  Rectangle ClientRectangle(unsigned long window);
  // The client area with the window manager's frame (title bar, borders) around it, once the
  // window manager has told its size.
  std::optional<Rectangle> FrameRectangle(unsigned long window);
  // The current desktop's work area, or the whole screen where the window manager sets none.
  Rectangle WorkArea();

 private:
  struct _XDisplay* display_;
};
