/*
 * Reads a file whole into memory under a byte limit, reporting why a read failed, and hands writes
 * to the platform call that replaces a file in one step.
 */
#include "file_io.h"

#include <win32/files.h>

#include <fstream>
#include <system_error>

namespace vendor_sim::detail {

// The output string is set only on Ok; every failure leaves it as it was.
ReadStatus ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                         std::string* content) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return ReadStatus::Unreadable;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return ReadStatus::Unreadable;
  // The size is checked before anything is allocated, so an oversized file costs no memory.
  if (size > maxBytes) return ReadStatus::TooLarge;
  std::ifstream in(path, std::ios::binary);
  if (!in) return ReadStatus::Unreadable;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A short read counts as unreadable, as when the file shrank between the size query and the
  // read.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return ReadStatus::Unreadable;
  *content = std::move(bytes);
  return ReadStatus::Ok;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content) {
  return win32::ReplaceFileContent(path.string(), content);
}

}  // namespace vendor_sim::detail
