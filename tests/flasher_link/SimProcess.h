// Runs zdu-sim as a child process for tests and benchmarks.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class SimProcess {
 public:
  // Starts the simulator with these options (a frame log is always added) and waits until
  // its device exists.
  explicit SimProcess(const std::vector<std::string>& options = {});
  ~SimProcess();  // ends the simulator
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The pseudo-terminal the host opens.
  const std::string& Device() const { return device_; }
  // What the simulator received so far: one unit (frame or text) per line, in hex.
  std::vector<std::string> LogLines() const;
  // Ends the simulator now; the device disappears.
  void Stop();

 private:
  pid_t pid_ = -1;
  std::string folder_;
  std::string device_;
};

// A frame in the log's form ("05 11 00 00 EF") from its bytes.
std::string HexLine(const std::vector<unsigned char>& bytes);
