// A flashing library made from the design's interface alone, as a bench installs one in
// place of the stand-in: the ROM table is 20 entries of 352 bytes, each with the ROM's name at
// byte 0 and its file path at byte 80, and every text is an 8-bit path of at most 255 bytes.
// It serves the ROM entries the test gives it and records the paths handed back to it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#define LAYOUT_TEST_API __attribute__((visibility("default")))

namespace layout_library {

struct RomEntry {
  std::string name;
  std::string filePath;
};

// What every later scatter load reports; also forgets the paths recorded so far.
LAYOUT_TEST_API void ServeRomEntries(const std::vector<RomEntry>& entries);

// The paths of BromSetRomFile (by ROM index, in call order) and BromLoadBootLoader.
struct RomFileCall {
  int index;
  std::string path;
  bool operator==(const RomFileCall&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const RomFileCall& call) {
    return out << call.index << ": \"" << call.path << "\"";
  }
};
LAYOUT_TEST_API std::vector<RomFileCall> RomFileCalls();
LAYOUT_TEST_API std::vector<std::string> BootLoaderPaths();
LAYOUT_TEST_API int DownloadJobCalls();

}  // namespace layout_library
