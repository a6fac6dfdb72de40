// An Xvfb of the test's own, on a display number that the server chooses itself.
#pragma once

#include <sys/types.h>

#include <string>

struct XServer {
  pid_t pid = 0;        // 0 when the server did not start
  std::string display;  // ":<number>"
};

// Starts the server with one screen ("<width>x<height>x<depth>") and returns once it accepts
// clients.
XServer StartXvfb(const char* screen = "1024x768x24");
void StopXvfb(const XServer& server);
