/*
 * Holds the engineering-mode library's single shared state object and turns its result codes into
 * English text. Instance hands every caller the same EngLibrary, so all calls share one mutex, one
 * handle table and one call log.
 */
#include "eng_library.h"

namespace vendor_sim::detail {

EngLibrary& EngLibrary::Instance() {
  // A function-local static is built once, on the first call, and C++ makes that first
  // construction thread-safe, so callers that arrive together still get one object.
  static EngLibrary library;
  return library;
}

}  // namespace vendor_sim::detail

// Every case returns a string literal, so the caller never frees the text and it stays valid; any
// code not listed here, known or not, gives "Unknown error".
extern "C" const char* EngErrorText(int32_t code) {
  switch (code) {
    case ENG_OK:
      return "Success";
    case ENG_ERROR_INVALID_ARGUMENT:
      return "Invalid argument";
    case ENG_ERROR_INVALID_HANDLE:
      return "Invalid handle";
    case ENG_ERROR_NOT_CONNECTED:
      return "Not connected to the target";
    case ENG_ERROR_NO_MODULE:
      return "No target on the COM port";
    case ENG_ERROR_PORT_IN_USE:
      return "Target in use by another connection";
    case ENG_ERROR_STOPPED:
      return "Stopped by request";
    case ENG_ERROR_CANCELLED:
      return "Cancelled";
    case ENG_ERROR_TIMEOUT:
      return "Target did not answer in time";
    case ENG_ERROR_FILE_NOT_FOUND:
      return "File not found on the target";
    case ENG_ERROR_FILE_ACCESS:
      return "File access failed";
    case ENG_ERROR_NOT_SUPPORTED:
      return "Function not supported by the target";
    case ENG_ERROR_CALDATA_LIST:
      return "Calibration item list unusable";
    case ENG_ERROR_CALDATA_MISSING:
      return "Calibration item missing";
    case ENG_ERROR_NO_SUCH_DRIVE:
      return "No such drive on the target";
    case ENG_ERROR_PATH_NOT_FOUND:
      return "Path not found on the target";
    case ENG_ERROR_NO_MORE_FILES:
      return "No more files";
    case ENG_ERROR_TEXT_TOO_LONG:
      return "A name or path is longer than the 255 bytes the library takes";
    case ENG_WARNING_PARTIAL:
      return "Done with a warning";
    case ENG_WARNING_RETRIED:
      return "Done after a retry";
    default:
      return "Unknown error";
  }
}
