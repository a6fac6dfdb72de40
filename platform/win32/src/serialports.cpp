/*
 * Builds the list of serial ports, each a COM name paired with a device path. When SERIALCOMM is
 * set in the environment, its text of semicolon-separated COMn=device pairs is the whole list.
 * Otherwise /dev is scanned for ttyS, ttyUSB and ttyACM nodes, and each family is given its own
 * COM range. ListSerialPorts sorts the result by COM number, and SerialDeviceFor looks a name up
 * in a freshly built list on each call.
 */
#include "win32/serialports.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace win32 {
namespace {

constexpr unsigned kLargestComNumber = 999999;

// The number n of "COMn" (any case), 0 when the name is no such name.
unsigned ComNumber(const std::string& name) {
  // At least one character must follow "COM"; "COM0" yields 0, which callers treat as no port.
  if (name.size() < 4) return 0;
  for (std::size_t i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
  unsigned number = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    number = number * 10 + static_cast<unsigned>(name[i] - '0');
    // The check runs after each digit, so the value stops at most one digit past the limit and
    // never wraps: "com12" gives 12, and "COM1234567" gives 0.
    if (number > kLargestComNumber) return 0;
  }
  return number;
}

std::string Trim(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

std::vector<SerialPortEntry> PortsFromMap(const std::string& map) {
  std::vector<SerialPortEntry> ports;
  std::size_t start = 0;
  // The comparison uses <= so that the text after the last ';' is parsed too; "COM1=a;" ends with
  // an empty item, which is skipped because it has no '='.
  while (start <= map.size()) {
    std::size_t end = map.find(';', start);
    if (end == std::string::npos) end = map.size();
    const std::string item = map.substr(start, end - start);
    const std::size_t equals = item.find('=');
    if (equals != std::string::npos) {
      const std::string com = Trim(item.substr(0, equals));
      const std::string device = Trim(item.substr(equals + 1));
      // The name is rebuilt from its number, so " com03 " becomes "COM3".
      if (ComNumber(com) > 0 && !device.empty())
        ports.push_back({"COM" + std::to_string(ComNumber(com)), device});
    }
    start = end + 1;
  }
  return ports;
}

// A ttyS node exists for every possible UART; only those with hardware behind them count.
bool HasUart(const std::string& ttyName) {
  std::ifstream type("/sys/class/tty/" + ttyName + "/type");
  int value = 0;
  // An unreadable type file, or a type of 0, counts as no UART.
  return static_cast<bool>(type >> value) && value != 0;
}

std::vector<SerialPortEntry> PortsFromDevices() {
  struct Kind {
    const char* prefix;
    unsigned firstCom;
    bool needsUart;
  };
  // ttyS n becomes COM(n+1), ttyUSB n becomes COM(33+n) and ttyACM n becomes COM(65+n); for
  // example, ttyUSB0 is COM33.
  static const Kind kinds[] = {{"ttyS", 1, true}, {"ttyUSB", 33, false}, {"ttyACM", 65, false}};
  std::vector<SerialPortEntry> ports;
  DIR* dev = ::opendir("/dev");
  if (dev == nullptr) return ports;
  while (const dirent* entry = ::readdir(dev)) {
    const std::string name = entry->d_name;
    for (const Kind& kind : kinds) {
      const std::string prefix = kind.prefix;
      if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string digits = name.substr(prefix.size());
      // At most three digits are accepted, which keeps std::stoul in range.
      if (digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
      if (kind.needsUart && !HasUart(name)) continue;
      ports.push_back({"COM" + std::to_string(kind.firstCom + std::stoul(digits)), "/dev/" + name});
    }
  }
  ::closedir(dev);
  return ports;
}

}  // namespace

std::vector<SerialPortEntry> ListSerialPorts() {
  const char* map = std::getenv("SERIALCOMM");
  std::vector<SerialPortEntry> ports = map ? PortsFromMap(map) : PortsFromDevices();
  // The sort is stable, so entries with the same number keep their input order, and
  // SerialDeviceFor returns the first of them.
  std::stable_sort(ports.begin(), ports.end(), [](const auto& a, const auto& b) {
    return ComNumber(a.comName) < ComNumber(b.comName);
  });
  return ports;
}

std::optional<std::string> SerialDeviceFor(const std::string& comName) {
  const unsigned number = ComNumber(comName);
  // A malformed name returns nothing without enumerating the ports.
  if (number == 0) return std::nullopt;
  for (const SerialPortEntry& port : ListSerialPorts())
    if (ComNumber(port.comName) == number) return port.device;
  return std::nullopt;
}

}  // namespace win32
