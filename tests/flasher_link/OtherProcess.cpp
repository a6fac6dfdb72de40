/*
 * Forks a child that may open a device, reports through one pipe that it runs, then blocks on a
 * second pipe until the parent closes it. End closes that pipe and reaps the child.
 */
#include "OtherProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

OtherProcess::OtherProcess(const std::string& deviceToHold) {
  int ready[2];
  if (::pipe(ready) != 0) return;
  if (::pipe(finish_) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(finish_[1]);
    if (!deviceToHold.empty() && ::open(deviceToHold.c_str(), O_RDWR | O_NOCTTY) < 0) ::_exit(1);
    char byte = 1;
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(finish_[0], &byte, 1);  // until the test closes its end
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  ready_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
}

OtherProcess::~OtherProcess() {
  End();
}

void OtherProcess::End() {
  if (finish_[0] >= 0) {
    ::close(finish_[0]);
    ::close(finish_[1]);
    finish_[0] = finish_[1] = -1;
  }
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}
