// Whole-file reads with a size limit, and writes that a reader never sees half done.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vendor_sim::detail {

enum class ReadStatus { Ok, Unreadable, TooLarge };

ReadStatus ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                         std::string* content);

// Replaces the file whole, as the programs' own settings files are (win32::ReplaceFileContent).
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

}  // namespace vendor_sim::detail
