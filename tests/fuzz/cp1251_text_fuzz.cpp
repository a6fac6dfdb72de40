// Eight-bit text of image headers and controller identities shown as UTF-8, against the code
// page's own table: every byte becomes its one character, the bytes below 0x80 themselves,
// the undefined 0x98 the replacement character.
#include "Fieldtext.h"
#include "FuzzTarget.h"

namespace {

// The characters of the bytes 0x80 to 0xBF, as they look; the few that do not show are
// written by number.
constexpr const char* kUpperHalf[64] = {
    "Ђ",      "Ѓ", "‚", "ѓ", "„", "…", "†", "‡", "€",      "‰", "Љ", "‹", "Њ", "Ќ",      "Ћ", "Џ",
    "ђ",      "‘", "’", "“", "”", "•", "–", "—", "\uFFFD", "™", "љ", "›", "њ", "ќ",      "ћ", "џ",
    "\u00A0", "Ў", "ў", "Ј", "¤", "Ґ", "¦", "§", "Ё",      "©", "Є", "«", "¬", "\u00AD", "®", "Ї",
    "°",      "±", "І", "і", "ґ", "µ", "¶", "·", "ё",      "№", "є", "»", "ј", "Ѕ",      "ѕ", "ї",
};
// The bytes 0xC0 to 0xFF: the Russian alphabet without Ё, capitals first.
constexpr const char* kAlphabet[64] = {
    "А", "Б", "В", "Г", "Д", "Е", "Ж", "З", "И", "Й", "К", "Л", "М", "Н", "О", "П",
    "Р", "С", "Т", "У", "Ф", "Х", "Ц", "Ч", "Ш", "Щ", "Ъ", "Ы", "Ь", "Э", "Ю", "Я",
    "а", "б", "в", "г", "д", "е", "ж", "з", "и", "й", "к", "л", "м", "н", "о", "п",
    "р", "с", "т", "у", "ф", "х", "ц", "ч", "ш", "щ", "ъ", "ы", "ь", "э", "ю", "я",
};

std::string CharacterOf(unsigned char byte) {
  if (byte < 0x80) return std::string(1, static_cast<char>(byte));
  return byte < 0xC0 ? kUpperHalf[byte - 0x80] : kAlphabet[byte - 0xC0];
}

}  // namespace

FUZZ_TARGET(cp1251_text) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string expected;
  for (const unsigned char byte : bytes) expected += CharacterOf(byte);
  FUZZ_CHECK(Cp1251ToUtf8(bytes).str() == expected);
  return 0;
}
