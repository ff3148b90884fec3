// The whole-font check the BDF and PCF fuzz targets share: a font the reader
// takes is written, read back, and must keep every glyph's code, advance,
// offsets and ink; a second pass must change nothing at all.
#pragma once
#include "formats/formats.h"
#include "formats/freetype_read.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

// The inked pixels of a glyph, from the origin (x right, y up), with its advance.
inline std::set<std::pair<int, int>> FUZZ_INK(const GLYPH& g) {
  std::set<std::pair<int, int>> ink;
  for (int y = 0; y < g.height; y++)
    for (int x = 0; x < g.width; x++)
      if (GLYPH_INK(g, x, y)) ink.insert({g.x_off + x, g.y_off + g.height - 1 - y});
  return ink;
}

// Codes up to `last`, with the same glyph advance, bottom, left and ink (BDF:
// an advance to the left is written as 0).
inline bool FUZZ_SAME_GLYPHS(const FONT& a, const FONT& b, uint32_t last, bool bdf = false) {
  size_t j = 0;
  for (const FONT_CODE& c : a.codes) {
    if (c.code > last) continue;
    while (j < b.codes.size() && b.codes[j].code < c.code) j++;
    if (j == b.codes.size() || b.codes[j].code != c.code) return false;
    const GLYPH &ga = a.glyphs[c.glyph], &gb = b.glyphs[b.codes[j].glyph];
    if ((bdf ? std::max(ga.advance, 0) : ga.advance) != gb.advance || ga.x_off != gb.x_off || ga.y_off != gb.y_off || ga.height != gb.height ||
        FUZZ_INK(ga) != FUZZ_INK(gb))
      return false;
  }
  return true;
}

// Everything, as a second pass must keep it.
inline bool FUZZ_SAME_FONT(const FONT& a, const FONT& b) {
  if (!FUZZ_SAME_GLYPHS(a, b, UINT32_MAX) || a.codes.size() != b.codes.size()) return false;
  for (size_t i = 0; i < a.codes.size(); i++) {
    const GLYPH &ga = a.glyphs[a.codes[i].glyph], &gb = b.glyphs[b.codes[i].glyph];
    if (ga.name != gb.name || ga.swidth != gb.swidth || ga.width != gb.width || ga.rows != gb.rows) return false;
  }
  return std::tie(a.ascent, a.descent, a.pixel_size, a.point_size, a.res_x, a.res_y, a.default_char, a.family,
                  a.foundry, a.weight, a.slant, a.setwidth, a.add_style, a.spacing, a.registry, a.encoding,
                  a.copyright, a.notice, a.properties, a.unicode) ==
         std::tie(b.ascent, b.descent, b.pixel_size, b.point_size, b.res_x, b.res_y, b.default_char, b.family,
                  b.foundry, b.weight, b.slant, b.setwidth, b.add_style, b.spacing, b.registry, b.encoding,
                  b.copyright, b.notice, b.properties, b.unicode);
}

inline bool FUZZ_READ(const char* name, std::span<const unsigned char> bytes, FONT* font) {
  std::string error;
  *font = FONT{};
  if (FORMAT_NAMED(name)->read(bytes, FORMAT_OPTIONS{}, font, &error) != 0) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return false;
  }
  FONT_INDEX(font);
  return true;
}

inline std::vector<unsigned char> FUZZ_WRITE(const char* name, const FONT& font, std::vector<std::string>* notes) {
  std::vector<FORMAT_FILE> files;
  std::string error;
  if (FORMAT_NAMED(name)->write(font, "fuzz", FORMAT_OPTIONS{}, &files, &error) != 0) return {};
  if (files.size() != 1) __builtin_trap();
  if (notes) *notes = files[0].notes;
  FORMAT_GATHER(&files[0]);
  return files[0].bytes;
}

// Reads as `format`; an accepted font goes through BDF and PCF and back.
inline int FUZZ_WHOLE(const char* format, const uint8_t* data, size_t size) {
  const std::vector<unsigned char> bytes(data, data + size);
  std::vector<FONT_FACE> faces;
  std::string error;
  FONT_FACES(bytes, &faces, &error);
  FONT font;
  if (!FUZZ_READ(format, bytes, &font)) return 0;
  if (font.glyphs.empty()) __builtin_trap();  // a font with no glyph is refused
  for (const GLYPH& g : font.glyphs)
    if (g.width > GLYPH_MAX_SIZE || g.height > GLYPH_MAX_SIZE ||
        g.rows.size() != size_t(g.height) * size_t(GLYPH_ROW_BYTES(g.width)))
      __builtin_trap();
  // BDF keeps everything; a second pass changes nothing.
  const std::vector<unsigned char> bdf = FUZZ_WRITE("bdf", font, nullptr);
  if (bdf.empty()) __builtin_trap();
  FONT once, twice;
  if (!FUZZ_READ("bdf", bdf, &once) || !FUZZ_SAME_GLYPHS(font, once, UINT32_MAX, true)) __builtin_trap();
  if (!FUZZ_READ("bdf", FUZZ_WRITE("bdf", once, nullptr), &twice) || !FUZZ_SAME_FONT(once, twice)) __builtin_trap();
  // PCF keeps the codes up to U+FFFF, unless a metric had to be held to 16 bits.
  std::vector<std::string> notes;
  const std::vector<unsigned char> pcf = FUZZ_WRITE("pcf", font, &notes);
  if (pcf.empty()) return 0;  // no code up to U+FFFF
  bool held = false;
  for (const std::string& n : notes) held = held || n.find("16 bits") != std::string::npos;
  FONT compiled;
  if (!FUZZ_READ("pcf", pcf, &compiled)) __builtin_trap();
  if (!held && !FUZZ_SAME_GLYPHS(font, compiled, 0xFFFF)) __builtin_trap();
  return 0;
}
