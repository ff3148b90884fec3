// Arbitrary bytes as a BDF, read by our reader and by FreeType's BDF driver:
// wherever FreeType takes the file, ours takes it too (or says which limit of
// ours it passes), and every code FreeType's charmap reaches gives the same
// box, advance and ink. FreeType is the independent reading of the format.
#include "formats/formats.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace {

struct FreeType {
  FT_Library lib = nullptr;
  FreeType() { FT_Init_FreeType(&lib); }
  ~FreeType() { FT_Done_FreeType(lib); }
};

// A refusal that is one of our limits, which FreeType does not keep.
bool our_limit(const std::string& error) {
  for (const char* limit : {"MiB of bitmaps", "a font file may have", "a font may have", "no line to stand on",
                            "it holds no glyph"})
    if (error.find(limit) != std::string::npos) return true;
  return false;
}

// A pixel of FreeType's bitmap as ink: of a grey one, from half its depth up.
bool ink(const FT_Bitmap& b, int x, int y) {
  if (!b.buffer) return false;  // a box with no BITMAP lines
  const unsigned char* row = b.buffer + y * b.pitch;
  switch (b.pixel_mode) {
    case FT_PIXEL_MODE_GRAY2: return ((row[x / 4] >> (6 - 2 * (x % 4))) & 3) >= 2;
    case FT_PIXEL_MODE_GRAY4: return ((row[x / 2] >> (4 - 4 * (x % 2))) & 15) >= 8;
    case FT_PIXEL_MODE_GRAY: return row[x] >= 128;
    default: return (row[x / 8] >> (7 - x % 8)) & 1;
  }
}

bool same_glyph(const GLYPH& g, FT_GlyphSlot slot) {
  // A top past 16 bits wraps round in FreeType; ours is held to 32,767.
  if (g.y_off + g.height >= 32767) return true;
  const FT_Bitmap& b = slot->bitmap;
  const int width = std::min<int>(int(b.width), GLYPH_MAX_SIZE), height = std::min<int>(int(b.rows), GLYPH_MAX_SIZE);
  if (g.width != width || g.height != height || g.x_off != slot->bitmap_left ||
      g.y_off != slot->bitmap_top - height || g.advance != std::min<long>((slot->advance.x + 32) >> 6, 32767))
    return false;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      if (GLYPH_INK(g, x, y) != ink(b, x, y)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // FreeType's lines end at a NUL for some of its reading and not for the rest,
  // and it parts fields at spaces only, where X11's tools (and ours) take a tab as one.
  if (size == 0 || std::memchr(data, 0, size) || std::memchr(data, '\t', size)) return 0;
  static FreeType ft;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(ft.lib, data, FT_Long(size), 0, &face) != 0) return 0;
  const char* driver = FT_Get_Font_Format(face);
  if (!driver || std::strcmp(driver, "BDF") != 0 || face->num_fixed_sizes < 1 || FT_Select_Size(face, 0) != 0) {
    FT_Done_Face(face);
    return 0;
  }
  // A font of another charset has no Unicode table: the first gives the file's own codes.
  if (!face->charmap && face->num_charmaps > 0) FT_Set_Charmap(face, face->charmaps[0]);
  FONT font;
  std::string error;
  if (FORMAT_NAMED("bdf")->read(std::span<const unsigned char>(data, size), FORMAT_OPTIONS{}, &font, &error) != 0) {
    if (!our_limit(error)) __builtin_trap();  // FreeType read what we refused
    FT_Done_Face(face);
    return 0;
  }
  // Of two glyphs of one code FreeType may give either.
  std::map<uint32_t, int> times;
  for (const FONT_CODE& c : font.codes) times[c.code]++;
  FONT_INDEX(&font);
  size_t reached = 0;
  FT_UInt gi = 0;
  for (FT_ULong code = FT_Get_First_Char(face, &gi); gi != 0; code = FT_Get_Next_Char(face, code, &gi)) {
    reached++;
    if (times[uint32_t(code)] > 1) continue;
    const GLYPH* ours = FONT_GLYPH(font, uint32_t(code));
    if (!ours || FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT) != 0 || !same_glyph(*ours, face->glyph)) __builtin_trap();
  }
  if (reached != font.codes.size()) __builtin_trap();  // a code only one of the two reads
  FT_Done_Face(face);
  return 0;
}
