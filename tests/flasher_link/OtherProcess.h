// A process other than the test, holding a device open without any lock if asked to,
// until it is ended.
#pragma once

#include <sys/types.h>

#include <string>

class OtherProcess {
 public:
  // Holds nothing when deviceToHold is empty.
  explicit OtherProcess(const std::string& deviceToHold);
  ~OtherProcess();  // ends the process
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;

  // The process runs (and holds the device).
  bool Ready() const { return ready_; }
  pid_t Pid() const { return pid_; }
  void End();

 private:
  pid_t pid_ = -1;
  int finish_[2] = {-1, -1};
  bool ready_ = false;
};
