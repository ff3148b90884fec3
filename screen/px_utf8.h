// UTF-8 decoding, for the typed text the backends and the script display take.
#pragma once
#include <cstddef>
#include <string_view>

// The code point at *at, with *at moved past it; -1, with *at moved one byte,
// where no well-formed character starts (overlong forms, surrogates and values
// past U+10FFFF included). *at must be inside s.
inline long PX_UTF8_NEXT(std::string_view s, size_t* at) {
  const unsigned char lead = static_cast<unsigned char>(s[*at]);
  const size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 9;
  if (extra > 3 || s.size() - *at <= extra) {
    (*at)++;
    return -1;
  }
  long cp = lead & (0x7F >> extra);
  for (size_t i = 1; i <= extra; i++) {
    const unsigned char b = static_cast<unsigned char>(s[*at + i]);
    if ((b & 0xC0) != 0x80) {
      (*at)++;
      return -1;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  constexpr long least[] = {0, 0x80, 0x800, 0x10000};
  if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    (*at)++;
    return -1;
  }
  *at += extra + 1;
  return cp;
}
