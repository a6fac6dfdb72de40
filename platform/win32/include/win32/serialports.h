// Which Linux device a COM name stands for.
//
// With SERIALCOMM set in the environment ("COM2=/dev/pts/7;COM5=/dev/ttyUSB0") exactly that
// map is used. Otherwise the serial devices under /dev are numbered stably by kind:
// ttyS<k> is COM<k+1> (only ports with a UART behind them), ttyUSB<k> is COM<k+33>,
// ttyACM<k> is COM<k+65>.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace win32 {

struct SerialPortEntry {
  std::string comName;  // "COM5"
  std::string device;   // "/dev/ttyUSB0"
};

// Ordered by COM number.
std::vector<SerialPortEntry> ListSerialPorts();
// Case-insensitive "COMn" lookup, n from 1 to 999999 (leading zeros allowed); nothing for an
// unknown name.
std::optional<std::string> SerialDeviceFor(const std::string& comName);

}  // namespace win32
