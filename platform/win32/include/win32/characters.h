// Limits in characters for UTF-8 texts. The design's code page took one byte a letter, so its
// limits ("at most 255 characters") count letters; in UTF-8 a letter takes up to four bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace win32 {

constexpr std::size_t kMaxBytesPerCharacter = 4;

// The bytes a buffer needs for that many characters and the terminating zero.
constexpr std::size_t CharacterBufferSize(std::size_t characters) {
  return characters * kMaxBytesPerCharacter + 1;
}

// The characters of a UTF-8 text. A byte that does not begin a whole sequence (a lead byte
// and its continuation bytes) counts as one, so that n characters never take more than
// CharacterBufferSize(n) - 1 bytes, whatever the bytes are.
constexpr std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                                                              : 1;
    std::size_t next = at + 1;
    while (next < at + length && next < text.size() &&
           (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
      ++next;
    at = next == at + length ? next : at + 1;
    ++count;
  }
  return count;
}

}  // namespace win32
