// Limits in characters for UTF-8 texts. The programs' own limits ("a name of at most 15
// characters") come from a code page of one byte a letter, so they count letters; in UTF-8 a
// letter takes up to four bytes. A buffer that a library reads or fills is bytes, and its
// limit counts bytes: that is no concern of this file.
#pragma once

#include <cstddef>
#include <string_view>

namespace win32 {

constexpr std::size_t kMaxBytesPerCharacter = 4;

// The bytes a buffer needs for that many characters and the terminating zero.
constexpr std::size_t CharacterBufferSize(std::size_t characters) {
  return characters * kMaxBytesPerCharacter + 1;
}

// Where the character that starts at byte `at` ends. A byte that does not begin a whole
// sequence (a lead byte and its continuation bytes) is a character of its own, so that n
// characters never take more than CharacterBufferSize(n) - 1 bytes, whatever the bytes are.
constexpr std::size_t CharacterEnd(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                                                            : 1;
  std::size_t next = at + 1;
  while (next < at + length && next < text.size() &&
         (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
    ++next;
  return next == at + length ? next : at + 1;
}

// The characters of a UTF-8 text.
constexpr std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at = CharacterEnd(text, at)) ++count;
  return count;
}

// The bytes of the text's first `characters` characters (the whole text when it has no more):
// a cut there never splits a character.
constexpr std::size_t CharacterPrefixSize(std::string_view text, std::size_t characters) {
  std::size_t at = 0;
  for (; characters > 0 && at < text.size(); --characters) at = CharacterEnd(text, at);
  return at;
}

}  // namespace win32
