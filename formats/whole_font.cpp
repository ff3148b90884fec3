// The whole font's glyphs and code map, and its PXT view of codes 32..127.
#include "formats/formats.h"
#include "formats/glyph_fit.h"

#include <algorithm>
#include <bit>

// Only exactly 1 takes the singular, so 0 gives "0 glyphs".
std::string FORMAT_COUNT(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The character itself is quoted only for 33..126, where it is visible ASCII: 65 gives "character
// 65 'A'", while 32 or 10 gives the number alone.
std::string FORMAT_CHARACTER(uint32_t code) {
  std::string s = "character " + std::to_string(code);
  if (code > 32 && code < 127) s += std::string(" '") + char(code) + "'";
  return s;
}

// *error is written only on failure, and must then point at a string. Either measure may be 0 as
// long as the two together give at least one row.
bool FONT_LINE_FITS(long ascent, long descent, std::string* error) {
  constexpr long MOST = 4 * GLYPH_MAX_SIZE;
  if (ascent < 0 || descent < 0 || ascent + descent < 1) {
    *error = "its ascent " + std::to_string(ascent) + " and descent " + std::to_string(descent) +
             " give no line to stand on";
    return false;
  }
  if (ascent + descent > MOST) {
    *error = "its line is " + std::to_string(ascent + descent) + " rows high (ascent " + std::to_string(ascent) +
             ", descent " + std::to_string(descent) + "), more than the " + std::to_string(MOST) + " a font may have";
    return false;
  }
  return true;
}

// Each side is clamped on its own and rows is sized from the clamped values, so an oversized
// request yields a smaller glyph with no error. Loop over the result's width and height, not the
// ones asked for.
GLYPH GLYPH_BLANK(int width_px, int height_px) {
  GLYPH g;
  g.width = std::clamp(width_px, 0, GLYPH_MAX_SIZE);
  g.height = std::clamp(height_px, 0, GLYPH_MAX_SIZE);
  g.rows.assign(size_t(g.height) * size_t(GLYPH_ROW_BYTES(g.width)), 0);
  return g;
}

// The box is half open: right and bottom lie one past the last inked column and row. A glyph with
// no ink, no width or too few row bytes gives the default box.
GLYPH_BOX GLYPH_INK_BOX(const GLYPH& g) {
  GLYPH_BOX box;
  const size_t row_bytes = size_t(GLYPH_ROW_BYTES(g.width));
  if (g.width <= 0 || g.rows.size() < size_t(g.height) * row_bytes) return box;
  // Every inked row's bytes together give the leftmost and rightmost inked columns.
  unsigned char columns[(GLYPH_MAX_SIZE + 7) / 8] = {};
  // Bounds the columns buffer: bytes of a row beyond it are not looked at.
  const size_t kept = std::min(row_bytes, sizeof columns);
  // Width 13 leaves 5 pixels in the last byte: 0xFF00 >> 5 ends in 0xF8, the five leftmost bits.
  // Stray bits past the width would otherwise widen the box.
  const unsigned char last = g.width % 8 ? static_cast<unsigned char>(0xFF00 >> (g.width % 8)) : 0xFF;
  bool any = false;
  // Only the row's own last byte has bits past the width to mask.
  const unsigned char kept_last = kept == row_bytes ? last : 0xFF;
  const unsigned char* row = g.rows.data();
  for (int y = 0; y < g.height; y++, row += row_bytes) {
    unsigned char inked = row[kept - 1] & kept_last;
    columns[kept - 1] |= inked;
    for (size_t b = 0; b + 1 < kept; b++) {
      columns[b] |= row[b];
      inked |= row[b];
    }
    if (!inked) continue;
    if (!any) box.top = y;
    box.bottom = y + 1;
    any = true;
  }
  if (!any) return box;
  // Some row had ink, so at least one byte of columns is non-zero and both scans stop inside the
  // array.
  size_t first = 0, end = kept;
  while (!columns[first]) first++;
  while (!columns[end - 1]) end--;
  // With only columns[1] = 0x18 set, left is 8 + 3 = 11 and right is 16 - 3 = 13: pixels 11 and
  // 12.
  box.left = int(first) * 8 + std::countl_zero(columns[first]);
  box.right = int(end) * 8 - std::countr_zero(columns[end - 1]);
  return box;
}

uint32_t FONT_ADD_UNMAPPED(FONT* font, GLYPH glyph) {
  font->glyphs.push_back(std::move(glyph));
  return uint32_t(font->glyphs.size() - 1);
}

// The code is appended unsorted, so FONT_INDEX has to run before FONT_GLYPH looks it up, unless
// codes were added in ascending order.
uint32_t FONT_ADD_GLYPH(FONT* font, GLYPH glyph, uint32_t code) {
  const uint32_t index = FONT_ADD_UNMAPPED(font, std::move(glyph));
  font->codes.push_back({code, index});
  return index;
}

// The stable sort keeps equal codes in the order they were added, so the first mapping wins: (65,
// 3), (32, 0), (65, 7) becomes (32, 0), (65, 3). Glyph 7 stays in the font without that code.
void FONT_INDEX(FONT* font) {
  std::stable_sort(font->codes.begin(), font->codes.end(),
                   [](const FONT_CODE& a, const FONT_CODE& b) { return a.code < b.code; });
  font->codes.erase(std::unique(font->codes.begin(), font->codes.end(),
                                [](const FONT_CODE& a, const FONT_CODE& b) { return a.code == b.code; }),
                    font->codes.end());
}

// A binary search, so codes must be sorted. A code whose glyph index is out of range counts as
// missing, and adding glyphs can invalidate the returned pointer.
const GLYPH* FONT_GLYPH(const FONT& font, uint32_t code) {
  const auto it = std::lower_bound(font.codes.begin(), font.codes.end(), code,
                                   [](const FONT_CODE& c, uint32_t v) { return c.code < v; });
  if (it == font.codes.end() || it->code != code || it->glyph >= font.glyphs.size()) return nullptr;
  return &font.glyphs[it->glyph];
}

GLYPH* FONT_GLYPH(FONT* font, uint32_t code) {
  return const_cast<GLYPH*>(FONT_GLYPH(static_cast<const FONT&>(*font), code));
}

const std::string* FONT_PROPERTY(const FONT& font, std::string_view key) {
  for (const auto& [k, v] : font.properties)
    if (k == key) return &v;
  return nullptr;
}

// Bounds the bitmaps as placed, blank margins included. Bitmaps at x_off -1, width 5, and x_off 0,
// width 8, span -1 to 8: a box 9 wide.
FONT_BOX FONT_BOUNDS(const FONT& font) {
  bool any = false;
  int left = 0, bottom = 0, right = 0, top = 0;
  for (const GLYPH& g : font.glyphs) {
    if (g.width <= 0 || g.height <= 0) continue;
    if (!any || g.x_off < left) left = g.x_off;
    if (!any || g.y_off < bottom) bottom = g.y_off;
    if (!any || g.x_off + g.width > right) right = g.x_off + g.width;
    if (!any || g.y_off + g.height > top) top = g.y_off + g.height;
    any = true;
  }
  return any ? FONT_BOX{left, bottom, right - left, top - bottom} : FONT_BOX{};
}

int FONT_MAX_ADVANCE(const FONT& font) {
  int widest = 0;
  for (const GLYPH& g : font.glyphs) widest = std::max(widest, g.advance);
  return widest;
}

// Glyphs without a code don't count, and a font with no mapped glyph counts as monospace. The -1
// means no advance has been seen yet.
bool FONT_MONOSPACE(const FONT& font) {
  int advance = -1;
  for (const FONT_CODE& c : font.codes) {
    if (c.glyph >= font.glyphs.size()) continue;
    const int a = font.glyphs[c.glyph].advance;
    if (advance >= 0 && a != advance) return false;
    advance = a;
  }
  return true;
}

// Looks glyphs up by code, so the font must be indexed first. Whatever *cells held is replaced.
void FONT_TO_CELLS(const FONT& font, const char* format, CELL_FONT* cells) {
  *cells = CELL_FONT{};
  cells->notes = font.notes;
  cells->name = font.family;
  cells->properties = font.properties;
  const int descent = std::max(font.descent, 0);
  cells->max_y = std::clamp(font.ascent + font.descent, 0, FONT_MAX_ROWS);
  cells->drop = std::clamp(descent, 0, cells->max_y);
  if (font.ascent + font.descent > FONT_MAX_ROWS)
    cells->notes.push_back((*format ? std::string(format) + ": " : std::string()) + "the line of " +
                           std::to_string(font.ascent + font.descent) + " rows (ascent " + std::to_string(font.ascent) +
                           ", descent " + std::to_string(font.descent) + ") is cut to the 48 a PXT font holds");
  bool mapped[96] = {};
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    const GLYPH* g = FONT_GLYPH(font, uint32_t(c));
    if (!g) continue;
    mapped[c - FONT_FIRST] = true;
    GLYPH_PLACE(cells, c, g->advance, g->x_off, g->y_off, descent, g->height, g->width,
                [g](int x, int y) { return GLYPH_INK(*g, x, y); }, format);
  }
  NOTE_MISSING_CODES(cells, mapped, format);
  // The glyphs no code of the view reaches are not in it: say how many.
  std::vector<bool> shown(font.glyphs.size(), false);
  // Marks glyphs rather than codes, so a glyph shared by two codes is counted once.
  for (int c = FONT_FIRST; c <= FONT_LAST; c++)
    if (FONT_GLYPH(font, uint32_t(c))) shown[size_t(FONT_GLYPH(font, uint32_t(c)) - font.glyphs.data())] = true;
  const size_t left_out = size_t(std::count(shown.begin(), shown.end(), false));
  if (left_out) {
    // Thousands grouped, as people read a count of glyphs: "1,204".
    const std::string digits = std::to_string(left_out);
    std::string count;
    for (size_t i = 0; i < digits.size(); i++) {
      // A comma goes in wherever a multiple of three digits remains: in "1204" at i = 1, with 3
      // left.
      if (i && (digits.size() - i) % 3 == 0) count += ',';
      count += digits[i];
    }
    cells->notes.push_back((*format ? std::string(format) + ": " : std::string()) + count +
                           (left_out == 1 ? " glyph" : " glyphs") + " outside 32..127 left out");
  }
  // Has to follow the placing above, which gives the cells their widths.
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) cells->max_x = std::max(cells->max_x, FONT_WIDTH(*cells, c));
}

FONT FONT_FROM_CELLS(const CELL_FONT& cells) {
  FONT font;
  font.family = cells.name;
  font.properties = cells.properties;
  font.notes = cells.notes;
  font.descent = cells.drop;
  // Splits the line so the two parts add up to max_y again: max_y 16 with drop 3 gives ascent 13
  // and descent 3.
  font.ascent = cells.max_y - cells.drop;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    const int width = FONT_WIDTH(cells, c), height = std::min(FONT_HEIGHT(cells, c), PXT_CELL_ROWS);
    // The pixels the PXT renderer draws: the whole last stored byte of each row.
    GLYPH g = GLYPH_BLANK(height ? FONT_DRAWN_WIDTH(width) : 0, height);
    g.advance = width;
    // Puts the bitmap's bottom row at the bottom of the line, drop rows below the baseline. Cells
    // store their rows bottom-aligned, hence the PXT_CELL_ROWS - g.height offset when reading
    // pixels.
    g.y_off = -cells.drop;
    for (int y = 0; y < g.height; y++)
      for (int x = 0; x < g.width; x++)
        if (FONT_PIXEL(cells, c, x, PXT_CELL_ROWS - g.height + y)) GLYPH_SET(g, x, y, true);
    FONT_ADD_GLYPH(&font, std::move(g), uint32_t(c));
  }
  return font;
}

int FORMAT_READ_CELLS(const FORMAT& format, std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options,
                      CELL_FONT* cells, std::string* error) {
  FONT font;
  if (format.read(bytes, options, &font, error) != 0) return -1;
  // FONT_TO_CELLS searches the codes by halving, so they are sorted here whatever order the reader
  // added them in.
  FONT_INDEX(&font);
  FONT_TO_CELLS(font, format.name, cells);
  if (const char* problem = FONT_CHECK(*cells)) {
    *error = problem;
    // *cells has already been overwritten by now, so callers must not use it after a -1 from this
    // check.
    return -1;
  }
  return 0;
}

int FORMAT_WRITE_CELLS(const FORMAT& format, const CELL_FONT& cells, const std::string& path,
                       const FORMAT_OPTIONS& options, std::vector<FORMAT_FILE>* files, std::string* error) {
  // Checked before converting, so nothing is added to *files for cells that fail.
  if (const char* problem = FONT_CHECK(cells)) {
    *error = problem;
    return -1;
  }
  const FONT font = FONT_FROM_CELLS(cells);
  if (format.write(font, path, options, files, error) != 0) return -1;
  // The font goes when this returns: what reads it is done with it first.
  for (FORMAT_FILE& file : *files) FORMAT_GATHER(&file);
  return 0;
}
