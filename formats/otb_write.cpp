// Bitmap-only OpenType out (.otb): the sfnt tables of the TrueType writer with
// the glyphs as one strike of bitmaps (EBLC/EBDT 2.0) at the font's pixel size
// and no outlines, the form in which a bitmap font reaches the programs that
// draw sfnt fonts only (Pango 1.44 and later).
//
// Each glyph keeps its box as the source gives it (bitmap size, bearings and
// advance), in image format 2: small metrics, then the rows bit-packed.
#include "formats/formats.h"
#include "formats/sfnt_tables.h"

#include <algorithm>
#include <array>
#include <bit>

int OTB_WRITE(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
              std::vector<FORMAT_FILE>* files, std::string* error);

namespace {

// A glyph as a strike holds it: every metric one byte.
struct STRIKE_GLYPH {
  const GLYPH* source = nullptr;
  int col = 0, row = 0;             // the source pixel of this bitmap's top-left
  int width = 0, height = 0;        // 0..255
  int bearing_x = 0, bearing_y = 0; // -128..127: left edge and top edge from the origin
  int advance = 0;                  // 0..255
};

bool fits(int width, int height, int bearing_x, int bearing_y, int advance) {
  return width <= 255 && height <= 255 && bearing_x >= -128 && bearing_x <= 127 && bearing_y >= -128 &&
         bearing_y <= 127 && advance >= 0 && advance <= 255;
}

// Inked pixels of each byte value (std::popcount is a library call on a plain x86-64 build).
constexpr auto INKED_IN = [] {
  std::array<unsigned char, 256> n{};
  for (int b = 0; b < 256; b++) n[size_t(b)] = static_cast<unsigned char>(std::popcount(unsigned(b)));
  return n;
}();

// The ink pixels of g in columns x0 to x1 and rows y0 to y1 (one past each),
// a byte of a row at a time.
long ink_in(const GLYPH& g, int x0, int x1, int y0, int y1) {
  x0 = std::max(x0, 0), x1 = std::min(x1, g.width), y0 = std::max(y0, 0), y1 = std::min(y1, g.height);
  if (x0 >= x1 || y0 >= y1) return 0;
  const size_t row_bytes = size_t(GLYPH_ROW_BYTES(g.width));
  const int first = x0 / 8, last = (x1 - 1) / 8;
  long n = 0;
  for (int y = y0; y < y1; y++) {
    const unsigned char* row = g.rows.data() + size_t(y) * row_bytes;
    for (int b = first; b <= last; b++) {
      unsigned mask = 0xFFu;
      if (b == first) mask &= 0xFFu >> (x0 % 8);
      if (b == last) mask &= 0xFF00u >> ((x1 - 1) % 8 + 1) & 0xFFu;
      n += INKED_IN[row[b] & mask];
    }
  }
  return n;
}

// The glyph's own box where the byte metrics hold it; else its ink's box, and
// what still lies past the bytes' reach is cut (false then).
bool place(const GLYPH& g, STRIKE_GLYPH* s) {
  *s = {&g, 0, 0, g.width, g.height, g.x_off, g.y_off + g.height, g.advance};
  const bool rows_whole = g.rows.size() >= size_t(g.height) * size_t(GLYPH_ROW_BYTES(g.width));
  if (!rows_whole) s->width = s->height = 0;
  if (fits(s->width, s->height, s->bearing_x, s->bearing_y, s->advance)) return true;
  // The ink's first and last column and row; no ink, no bitmap.
  const GLYPH_BOX box = GLYPH_INK_BOX(g);
  int x0 = box.left, x1 = box.right - 1, y0 = box.top, y1 = box.bottom - 1;
  // Columns left of -128 or past 255 wide, rows above 127 or past 255 high are cut.
  long left = long(g.x_off) + x0, top = long(g.y_off) + g.height - y0;
  if (left < -128) x0 += int(-128 - left), left = -128;
  if (top > 127) y0 += int(top - 127), top = 127;
  x1 = std::min(x1, x0 + 254), y1 = std::min(y1, y0 + 254);
  const bool whole = left <= 127 && top >= -128;
  s->col = x0, s->row = y0;
  s->width = whole ? std::max(x1 - x0 + 1, 0) : 0, s->height = whole ? std::max(y1 - y0 + 1, 0) : 0;
  s->bearing_x = int(std::clamp(left, -128L, 127L)), s->bearing_y = int(std::clamp(top, -128L, 127L));
  s->advance = std::clamp(g.advance, 0, 255);
  // Cut when ink was lost or the advance moved; a margin of paper dropped is no cut.
  const long ink = rows_whole ? ink_in(g, 0, g.width, 0, g.height) : 0;
  const long kept = rows_whole ? ink_in(g, s->col, s->col + s->width, s->row, s->row + s->height) : 0;
  return kept == ink && s->advance == g.advance;
}

// Image format 2: height, width, bearing x, bearing y, advance, then the rows bit-packed.
void add_image(const STRIKE_GLYPH& s, SFNT_BYTES* ebdt) {
  ebdt->u8(unsigned(s.height)), ebdt->u8(unsigned(s.width)), ebdt->i8(s.bearing_x), ebdt->i8(s.bearing_y);
  ebdt->u8(unsigned(s.advance));
  // The rows' bits one after another, taken eight at a time from where the box starts in each row.
  const GLYPH& g = *s.source;
  const size_t row_bytes = size_t(GLYPH_ROW_BYTES(g.width));
  unsigned pending = 0;  // the low `bits` bits are still to go out
  int bits = 0;
  for (int y = 0; y < s.height; y++) {
    const unsigned char* row = g.rows.data() + size_t(s.row + y) * row_bytes;
    for (int x = 0; x < s.width; x += 8) {
      const int n = std::min(8, s.width - x), at = s.col + x;
      const size_t byte = size_t(at / 8);
      // Past the row's last byte there is no ink; bits past the box are dropped.
      unsigned eight = unsigned(row[byte]) << 8 | (byte + 1 < row_bytes ? row[byte + 1] : 0u);
      eight = (eight << (at % 8) >> 8 & 0xFFu) >> (8 - n);
      pending = pending << n | eight;
      bits += n;
      if (bits >= 8) {
        bits -= 8;
        ebdt->u8(pending >> bits & 0xFFu);
        pending &= (1u << bits) - 1;
      }
    }
  }
  if (bits) ebdt->u8(pending << (8 - bits) & 0xFFu);
}

// The strike's line metrics (12 signed bytes; one byte unsigned, the widest bitmap).
void line_metrics(SFNT_BYTES* t, int ascent, int descent, const std::vector<STRIKE_GLYPH>& glyphs) {
  int width_max = 0, min_origin = 0, min_advance = 0, max_before = 0, min_after = 0;
  bool first = true;
  for (const STRIKE_GLYPH& s : glyphs) {
    if (s.width == 0 || s.height == 0) continue;
    const int origin = s.bearing_x, advance = s.advance - s.bearing_x - s.width;
    const int before = s.bearing_y, after = s.bearing_y - s.height;
    if (first) min_origin = origin, min_advance = advance, max_before = before, min_after = after, first = false;
    width_max = std::max(width_max, s.width), min_origin = std::min(min_origin, origin);
    min_advance = std::min(min_advance, advance), max_before = std::max(max_before, before);
    min_after = std::min(min_after, after);
  }
  auto byte = [](int v) { return std::clamp(v, -128, 127); };
  t->i8(byte(ascent)), t->i8(byte(-descent)), t->u8(unsigned(width_max));
  t->i8(1), t->i8(0), t->i8(0);  // upright caret
  t->i8(byte(min_origin)), t->i8(byte(min_advance)), t->i8(byte(max_before)), t->i8(byte(min_after));
  t->i8(0), t->i8(0);
}

}  // namespace

int OTB_WRITE(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
              std::vector<FORMAT_FILE>* files, std::string* /*error*/) {
  std::vector<std::string> notes;
  size_t dropped = 0;
  const std::vector<uint32_t> id = SFNT_GLYPH_IDS(font, &dropped);
  if (dropped) notes.push_back("otb: " + FORMAT_COUNT(long(dropped), "glyph", "glyphs") + " past the 65,535 an sfnt holds left out");
  if (!font.sequences.empty())
    notes.push_back("otb: " + FORMAT_COUNT(long(font.sequences.size()), "sequence", "sequences") +
                    " (a character and its marks drawn by one glyph) left out; the glyphs are kept");
  SFNT_FACE face;
  SFNT_FACE_OF(font, path, options, id, &face);
  const int u = face.units_per_px;
  const int ascent_px = face.ascent / u, descent_px = face.descent / u;
  const int asked = font.pixel_size > 0 ? font.pixel_size : face.line_px, ppem = std::clamp(asked, 1, 255);
  if (ppem != asked) notes.push_back("otb: pixel size " + std::to_string(asked) + " written as " + std::to_string(ppem) + ", the most a strike holds");
  if (ascent_px > 127 || descent_px > 128)
    notes.push_back("otb: the line of " + std::to_string(ascent_px) + " above and " + std::to_string(descent_px) +
                    " below the baseline is more than a strike's line metrics hold (127 and 128)");

  // Glyph 0 is .notdef (no ink, as wide as the widest glyph), then the font's glyphs.
  GLYPH notdef = GLYPH_BLANK(0, 0);
  notdef.advance = std::min(FONT_MAX_ADVANCE(font), 255);
  std::vector<STRIKE_GLYPH> strike;
  strike.reserve(font.glyphs.size() + 1);
  strike.emplace_back();
  place(notdef, &strike.back());
  size_t cut = 0;
  std::string first_cut;
  for (size_t i = 0; i < font.glyphs.size(); i++) {
    if (!id[i]) continue;
    strike.emplace_back();
    if (!place(font.glyphs[i], &strike.back()) && cut++ == 0) first_cut = SFNT_GLYPH_LABEL(font, i);
  }
  if (cut)
    notes.push_back("otb: " + std::to_string(cut) + (cut == 1 ? " glyph" : " glyphs") + " (" + first_cut +
                    (cut > 1 ? " and others" : "") + ") cut to the 255 pixels and -128..127 bearings a strike holds");

  SFNT_BYTES ebdt;
  ebdt.u32(0x00020000);
  std::vector<uint32_t> offsets;
  offsets.reserve(strike.size() + 1);
  face.glyphs.resize(strike.size());
  for (size_t i = 0; i < strike.size(); i++) {
    const STRIKE_GLYPH& s = strike[i];
    offsets.push_back(uint32_t(ebdt.b.size() - 4));
    add_image(s, &ebdt);
    SFNT_GLYPH_BOX& box = face.glyphs[i];
    box.advance = s.advance * u;
    box.ink = s.width > 0 && s.height > 0;
    if (box.ink) box.x_min = s.bearing_x * u, box.y_max = s.bearing_y * u, box.x_max = (s.bearing_x + s.width) * u,
                 box.y_min = (s.bearing_y - s.height) * u;
  }
  offsets.push_back(uint32_t(ebdt.b.size() - 4));
  SFNT_SUM_UP(&face);

  // EBLC: one strike, one index subtable (format 1: a 32-bit offset a glyph) over every glyph.
  const uint32_t count = uint32_t(strike.size());
  const uint32_t array_at = 8 + 48, index_size = 8 + 8 + 4 * (count + 1);
  SFNT_BYTES eblc;
  eblc.u16(2), eblc.u16(0), eblc.u32(1);
  eblc.u32(array_at), eblc.u32(index_size), eblc.u32(1), eblc.u32(0);
  line_metrics(&eblc, ascent_px, descent_px, strike);  // horizontal
  line_metrics(&eblc, ascent_px, descent_px, strike);  // vertical: the same, as no vertical layout is given
  eblc.u16(0), eblc.u16(count - 1);
  eblc.u8(unsigned(ppem)), eblc.u8(unsigned(ppem)), eblc.u8(1), eblc.i8(1);  // 1 bit deep, horizontal
  eblc.u16(0), eblc.u16(count - 1), eblc.u32(8);  // the index subtable right after this array
  eblc.u16(1), eblc.u16(2), eblc.u32(4);          // index format 1, image format 2, after EBDT's version
  for (uint32_t o : offsets) eblc.u32(o);

  SFNT_BYTES maxp;
  maxp.u32(0x00005000), maxp.u16(count);  // version 0.5: the glyph count only

  std::vector<SFNT_TABLE> tables;
  tables.push_back({"head", SFNT_HEAD(face, false)});
  tables.push_back({"hhea", SFNT_HHEA(face)});
  tables.push_back({"maxp", std::move(maxp.b)});
  tables.push_back({"OS/2", SFNT_OS2(face)});
  tables.push_back({"hmtx", SFNT_HMTX(face)});
  tables.push_back({"cmap", SFNT_CMAP(face.cmap)});
  tables.push_back({"EBLC", std::move(eblc.b)});
  tables.push_back({"EBDT", std::move(ebdt.b)});
  tables.push_back({"name", SFNT_NAME(face)});
  tables.push_back({"post", SFNT_POST(face)});
  files->push_back({path, SFNT_ASSEMBLE(tables), std::move(notes)});
  return 0;
}
