// What the two sfnt writers (TrueType outlines, bitmap-only OpenType) share:
// the file's offset table and directory, and the font-wide tables built from
// the font's facts (head, hhea, hmtx, cmap, name, OS/2, post).
#pragma once
#include "formats/formats.h"

#include <cstdint>
#include <string>
#include <vector>

// Big-endian table bytes.
struct SFNT_BYTES {
  std::vector<unsigned char> b;
  void u8(unsigned v) { b.push_back(static_cast<unsigned char>(v)); }
  void i8(int v) { u8(static_cast<unsigned>(v) & 0xFF); }
  void u16(unsigned v) { u8(v >> 8 & 0xFF), u8(v & 0xFF); }
  void i16(int v) { u16(static_cast<unsigned>(v) & 0xFFFF); }
  void u32(uint32_t v) { u16(v >> 16), u16(v & 0xFFFF); }
  void i64(int64_t v) { u32(static_cast<uint32_t>(uint64_t(v) >> 32)), u32(static_cast<uint32_t>(v)); }
  void tag(const char* t) { b.insert(b.end(), t, t + 4); }
  void pad4() { while (b.size() % 4) u8(0); }
};

struct SFNT_TABLE {
  const char* tag;
  std::vector<unsigned char> data;
};
// The sfnt: offset table, the directory sorted by tag, then the tables in the
// order given (each on a 4-byte boundary), and head's checkSumAdjustment.
std::vector<unsigned char> SFNT_ASSEMBLE(const std::vector<SFNT_TABLE>& tables);

// The style the tables tell, from the font's weight and slant names.
struct SFNT_STYLE {
  int weight_class = 400;          // OS/2.usWeightClass
  bool bold = false, italic = false, oblique = false;  // oblique counts as italic too
  int italic_angle = 0;            // post.italicAngle in 16.16 degrees, negative leaning right
  std::u32string subfamily;        // "Regular", "Bold", "Italic" or "Bold Italic"
  std::u32string typographic;      // the whole style when it says more ("Light", "Bold Oblique"); else empty
};
SFNT_STYLE SFNT_STYLE_OF(const FONT& font);

// One glyph's place as the font-wide tables count it, in font units.
struct SFNT_GLYPH_BOX {
  int advance = 0;
  bool ink = false;  // whether it has a box (contours, or a bitmap)
  int x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// The font as the tables see it.
struct SFNT_FACE {
  int units_per_px = 64;
  int em = 0, ascent = 0, descent = 0;  // font units; descent positive
  int line_px = 0;                      // ascent + descent in pixels: the smallest readable size
  bool fixed_pitch = false;
  std::vector<SFNT_GLYPH_BOX> glyphs;   // glyph 0 is .notdef
  std::vector<std::pair<uint32_t, uint32_t>> cmap;  // code -> glyph id, sorted by code
  SFNT_STYLE style;
  std::u32string family, copyright, notice, foundry;
  // PostScript glyph names by glyph id (post format 2), when the font names its
  // glyphs; empty: none (post format 3).
  std::vector<std::string> glyph_names;
  // What the glyphs add up to (SFNT_SUM_UP).
  int x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  int advance_max = 0, min_lsb = 0, min_rsb = 0, max_extent = 0, average_advance = 0;
  int x_height = 0, cap_height = 0;
  size_t metrics = 0;  // advances stored in hmtx; the glyphs after it share the last one
};

// The line, the units and the facts of a font: everything but the glyphs.
// glyph_of maps each glyph index of the font to its glyph id (0: not written).
// A source without a line gets one from its glyphs' boxes.
void SFNT_FACE_OF(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
                  const std::vector<uint32_t>& glyph_of, SFNT_FACE* face);
// The glyph ids of a font's glyphs (index + 1; .notdef is 0), as many as an
// sfnt counts; the count of those left out in *dropped.
std::vector<uint32_t> SFNT_GLYPH_IDS(const FONT& font, size_t* dropped);
// Bounds, extremes and hmtx's length from face->glyphs (filled by the writer).
void SFNT_SUM_UP(SFNT_FACE* face);

std::vector<unsigned char> SFNT_HEAD(const SFNT_FACE& f, bool long_loca);
std::vector<unsigned char> SFNT_HHEA(const SFNT_FACE& f);
std::vector<unsigned char> SFNT_HMTX(const SFNT_FACE& f);
std::vector<unsigned char> SFNT_OS2(const SFNT_FACE& f);
std::vector<unsigned char> SFNT_POST(const SFNT_FACE& f);
std::vector<unsigned char> SFNT_NAME(const SFNT_FACE& f);
// Format 4 for the codes up to U+FFFE, and format 12 for all of them when
// some lie beyond (or format 4 cannot hold them all).
std::vector<unsigned char> SFNT_CMAP(const std::vector<std::pair<uint32_t, uint32_t>>& map);

// A glyph's code for a note: "U+0041", or "glyph 12" when it has none.
std::string SFNT_GLYPH_LABEL(const FONT& font, size_t glyph);
