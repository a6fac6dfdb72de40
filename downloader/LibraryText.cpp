/*
 * Copies texts into the vendor libraries' fixed buffers, refusing any text that would not leave
 * room for the zero, and builds the refusal text.
 */
#include "LibraryText.h"

#include <cstring>

bool CopyLibraryText(const CString& text, char (&buffer)[kLibraryTextSize]) {
  std::memset(buffer, 0, sizeof buffer);
  const auto length = static_cast<std::size_t>(text.GetLength());
  if (length >= sizeof buffer) return false;
  std::memcpy(buffer, text.GetString(), length);
  return true;
}

CString PathTooLongText(const CString& path) {
  CString text;
  text.Format("Path is longer than the %zu bytes the library takes: %s", kLibraryTextSize - 1,
              path.GetString());
  return text;
}
