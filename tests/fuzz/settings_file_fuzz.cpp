// Telvo.cfg against its model: 23 tag bytes, the port byte and the trailer word; anything
// else leaves the port as it was and reports the file unusable.
#include <cstring>

#include "FlasherWindow.h"
#include "FuzzTarget.h"
#include "windows.h"

FUZZ_TARGET(settings_file) {
  TForm1& window = fuzzing::FlasherWindow();
  fuzzing::WriteScratchFile("Telvo.cfg", data, size);
  window.ComPort1->SetPort("COM77");
  const int result = window.LoadSettings();

  static const char kTag[] = "[GravlikmendrostalkCfg]";
  const std::uint8_t kTrailer[] = {0xE3, 0xA9, 0x51, 0x7C};
  const bool valid =
      size >= 28 && std::memcmp(data, kTag, 23) == 0 && std::memcmp(data + 24, kTrailer, 4) == 0;
  FUZZ_CHECK(result == (valid ? 0 : 1));
  const int port = !valid ? 77 : data[23] == 0 ? 2 : data[23];
  FUZZ_CHECK(window.ComPort1->Port().str() == "COM" + std::to_string(port));
  return 0;
}
