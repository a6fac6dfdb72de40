/*
 * Holds the flashing library's one shared state and turns its result codes into texts. Instance
 * builds a single BromLibrary on first use and returns that same object on every call.
 * BromErrorText maps each known code to a fixed string.
 */
#include "brom_library.h"

namespace vendor_sim::detail {

// A function-local static, so C++ builds it once, on the first call, even when threads reach it
// together, and every later call gets the same object.
BromLibrary& BromLibrary::Instance() {
  static BromLibrary library;
  return library;
}

}  // namespace vendor_sim::detail

extern "C" const char* BromErrorText(int32_t code) {
  switch (code) {
    case BROM_OK:
      return "Success";
    case BROM_ERROR_INVALID_ARGUMENT:
      return "Invalid argument";
    case BROM_ERROR_INVALID_HANDLE:
      return "Invalid handle";
    case BROM_ERROR_FILE_OPEN:
      return "Cannot read the file";
    case BROM_ERROR_DA_FORMAT:
      return "Not a download agent file";
    case BROM_ERROR_SCATTER_FORMAT:
      return "Bad scatter file format";
    case BROM_ERROR_ROM_INDEX:
      return "No such ROM entry";
    case BROM_ERROR_ROM_FILE:
      return "ROM image is empty or too large";
    case BROM_ERROR_NO_DA:
      return "No download agent loaded";
    case BROM_ERROR_NO_SCATTER:
      return "No scatter file loaded";
    case BROM_ERROR_NO_ROM_ENABLED:
      return "No ROM enabled for download";
    case BROM_ERROR_DA_CHIP_MISMATCH:
      return "Download agent does not support the target chip";
    case BROM_ERROR_STOPPED:
      return "Stopped by request";
    case BROM_ERROR_NO_MODULE:
      return "No target on the COM port";
    case BROM_ERROR_PORT_IN_USE:
      return "COM port in use by another download";
    case BROM_ERROR_CHIP_MISMATCH:
      return "Target chip does not match";
    case BROM_ERROR_WRITE:
      return "Writing to the target failed";
    case BROM_ERROR_PATH_TOO_LONG:
      return "A path is longer than the 255 bytes the library takes";
    case BROM_ERROR_NO_BOOT_LOADER:
      return "No boot loader loaded for NAND flash";
    case BROM_BUSY:
      return "Library is busy with a download";
    default:
      // Listed cases are matched first, so only a code with no case of its own reaches here: any
      // such code at or above BROM_ERROR_BOOT reads as a boot failure, so a whole range of boot
      // codes shares one text, and anything below it is unknown.
      return code >= BROM_ERROR_BOOT ? "Target boot failed" : "Unknown error";
  }
}
