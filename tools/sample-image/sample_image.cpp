// sample-image [FILE]: writes a 64 KiB firmware image file (format 1.00) that zdu-sim's
// default controller accepts; FILE defaults to sample.bin.
#include <cstdio>
#include <exception>

#include "FirmwareImage.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: sample-image [FILE]\n");
    return 2;
  }
  const char* path = argc == 2 ? argv[1] : "sample.bin";
  try {
    testsupport::SimulatorImage(64 * 1024).WriteTo(path);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sample-image: %s\n", error.what());
    return 1;
  }
  return 0;
}
