// TrueType out: an sfnt whose glyph outlines trace the pixels, so that every
// outline renderer shows the bitmap exactly at the font's height in pixels and
// at whole multiples of it.
//
// One pixel is UNITS_PER_PX font units and the em is the font's height in
// pixels, so at a size of MAX_Y pixels per em one unit is 1/64 pixel: FreeType's
// scale factor is exactly 1.0 (16.16) and font units are its 26.6 pixel
// coordinates, with nothing to round. Any whole multiple of the size scales by a
// whole number. The em runs from 64 (1 row) to 3072 (48 rows), inside the
// 16..16384 the format allows, and no coordinate passes 4096.
#include "formats/formats.h"
#include "formats/ttf_outline.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <string_view>

int TTF_WRITE(const CELL_FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
              std::vector<FORMAT_FILE>* files, std::string* error);

namespace {

constexpr int UNITS_PER_PX = 64;

// Big-endian table bytes.
struct BE {
  std::vector<unsigned char> b;
  void u8(unsigned v) { b.push_back(static_cast<unsigned char>(v)); }
  void u16(unsigned v) { u8(v >> 8 & 0xFF), u8(v & 0xFF); }
  void i16(int v) { u16(static_cast<unsigned>(v) & 0xFFFF); }
  void u32(uint32_t v) { u16(v >> 16), u16(v & 0xFFFF); }
  void i64(int64_t v) { u32(static_cast<uint32_t>(uint64_t(v) >> 32)), u32(static_cast<uint32_t>(v)); }
  void tag(const char* t) { b.insert(b.end(), t, t + 4); }
  void pad4() { while (b.size() % 4) u8(0); }
};

void put_u32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; k++) b[at + size_t(k)] = static_cast<unsigned char>(v >> (24 - 8 * k));
}

uint32_t checksum(const std::vector<unsigned char>& b, size_t from, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i < length; i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; k++) word = word << 8 | (i + k < length ? b[from + i + k] : 0u);
    sum += word;
  }
  return sum;
}

// ---- glyphs ----

struct GLYPH {
  int advance = 0;                    // font units
  std::vector<TTF_CONTOUR> contours;  // font units, y up, baseline at 0
  int x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  int points = 0;
};

void finish(GLYPH* g) {
  bool first = true;
  for (const TTF_CONTOUR& c : g->contours)
    for (const TTF_POINT& p : c) {
      g->points++;
      if (first) g->x_min = g->x_max = p.x, g->y_min = g->y_max = p.y, first = false;
      g->x_min = std::min(g->x_min, p.x), g->x_max = std::max(g->x_max, p.x);
      g->y_min = std::min(g->y_min, p.y), g->y_max = std::max(g->y_max, p.y);
    }
}

// Contours from pixel units of a grid whose bottom row stands `bottom_px`
// pixels above the baseline (negative below it) into font units.
std::vector<TTF_CONTOUR> to_units(std::vector<TTF_CONTOUR> contours, int bottom_px) {
  for (TTF_CONTOUR& c : contours)
    for (TTF_POINT& p : c) p = {p.x * UNITS_PER_PX, (p.y + bottom_px) * UNITS_PER_PX};
  return contours;
}

// A character: its height rows standing on the line bottom, as wide as the
// renderer draws its rows (width / 8 + 1 whole bytes), advancing by its width.
GLYPH glyph_of(const CELL_FONT& font, int code, int drop) {
  GLYPH g;
  const int h = FONT_HEIGHT(font, code), cols = FONT_DRAWN_WIDTH(FONT_WIDTH(font, code));
  g.advance = FONT_WIDTH(font, code) * UNITS_PER_PX;
  const int top = PXT_CELL_ROWS - h;
  g.contours = to_units(TTF_TRACE(cols, h, [&](int x, int row) { return FONT_PIXEL(font, code, x, top + row); }),
                        -drop);
  finish(&g);
  return g;
}

// The missing-character glyph: a hollow box on the baseline, as wide as the
// widest character less a pixel each side and as high as the ascent (none when
// that leaves under 3 pixels either way).
GLYPH notdef_of(int advance_px, int ascent_px) {
  GLYPH g;
  g.advance = advance_px * UNITS_PER_PX;
  const int w = advance_px - 2, h = ascent_px;
  if (w >= 3 && h >= 3)
    g.contours = to_units(TTF_TRACE(w, h, [&](int x, int row) { return x == 0 || x == w - 1 || row == 0 || row == h - 1; }), 0);
  for (TTF_CONTOUR& c : g.contours)
    for (TTF_POINT& p : c) p.x += UNITS_PER_PX;  // one pixel of side bearing
  finish(&g);
  return g;
}

// One glyph's glyf entry (empty for a glyph without contours), padded to 4 bytes.
std::vector<unsigned char> glyf_entry(const GLYPH& g) {
  BE t;
  if (g.contours.empty()) return t.b;
  t.i16(int(g.contours.size()));
  t.i16(g.x_min), t.i16(g.y_min), t.i16(g.x_max), t.i16(g.y_max);
  int end = -1;
  for (const TTF_CONTOUR& c : g.contours) t.u16(unsigned(end += int(c.size())));
  t.u16(0);  // no instructions
  enum { ON_CURVE = 1, X_SHORT = 2, Y_SHORT = 4, REPEAT = 8, X_SAME_OR_PLUS = 16, Y_SAME_OR_PLUS = 32 };
  std::vector<unsigned char> flags;
  BE xs, ys;
  auto coordinate = [](BE& out, int d, int short_bit, int same_bit) {
    if (d == 0) return same_bit;
    if (std::abs(d) <= 255) {
      out.u8(unsigned(std::abs(d)));
      return short_bit | (d > 0 ? same_bit : 0);
    }
    out.i16(d);
    return 0;
  };
  TTF_POINT last{0, 0};
  for (const TTF_CONTOUR& c : g.contours)
    for (const TTF_POINT& p : c) {
      const int f = ON_CURVE | coordinate(xs, p.x - last.x, X_SHORT, X_SAME_OR_PLUS) |
                    coordinate(ys, p.y - last.y, Y_SHORT, Y_SAME_OR_PLUS);
      flags.push_back(static_cast<unsigned char>(f));
      last = p;
    }
  for (size_t i = 0; i < flags.size();) {
    size_t run = 1;
    while (i + run < flags.size() && flags[i + run] == flags[i] && run < 256) run++;
    if (run > 1) {
      t.u8(flags[i] | REPEAT), t.u8(unsigned(run - 1));
    } else {
      t.u8(flags[i]);
    }
    i += run;
  }
  t.b.insert(t.b.end(), xs.b.begin(), xs.b.end());
  t.b.insert(t.b.end(), ys.b.begin(), ys.b.end());
  t.pad4();
  return t.b;
}

// ---- names ----

// UTF-8 to code points; a byte that starts no valid sequence becomes U+FFFD.
std::u32string decode_utf8(std::string_view s) {
  constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};  // the shortest form rule
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    bool ok = n >= 0 && i + size_t(n) < s.size();
    char32_t cp = n == 0 ? c : n == 1 ? c & 0x1F : n == 2 ? c & 0x0F : c & 0x07;
    for (int k = 1; ok && k <= n; k++) {
      const unsigned char more = static_cast<unsigned char>(s[i + size_t(k)]);
      ok = (more & 0xC0) == 0x80;
      cp = cp << 6 | (more & 0x3F);
    }
    if (ok && (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    out.push_back(ok ? cp : U'\uFFFD');
    i += ok ? size_t(n) + 1 : 1;
  }
  return out;
}

// A family name as people see it: no control characters, spaces single and
// trimmed, at most 63 characters (what the systems that limit it allow).
std::u32string clean_family(std::string_view raw) {
  std::u32string out;
  for (char32_t c : decode_utf8(raw)) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = U' ';
    if (c == U' ' && (out.empty() || out.back() == U' ')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == U' ') out.pop_back();
  if (out.size() > 63) out.resize(63);
  while (!out.empty() && out.back() == U' ') out.pop_back();
  return out;
}

// The output file's name without its folders and its extension.
std::string stem_of(const std::string& path) {
  std::string s = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  const size_t dot = s.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? s : s.substr(0, dot);
}

// PostScript names are printable ASCII without spaces or []{}()<>/%, at most 63 bytes.
std::u32string postscript_name(const std::u32string& family) {
  std::u32string ps;
  for (char32_t c : family)
    if (c > 0x20 && c < 0x7F && std::u32string_view(U"[](){}<>/%").find(c) == std::u32string_view::npos) ps.push_back(c);
  if (ps.empty()) ps = U"PXTFont";
  if (ps.size() > 55) ps.resize(55);
  return ps + U"-Regular";
}

void utf16be(BE& out, const std::u32string& s) {
  for (char32_t c : s) {
    if (c >= 0x10000) {
      out.u16(0xD800 + ((c - 0x10000) >> 10)), out.u16(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out.u16(c);
    }
  }
}

std::vector<unsigned char> name_table(const std::u32string& family) {
  const std::u32string version = U"Version 1.000";
  const std::array<std::pair<int, std::u32string>, 6> names = {{
      {1, family},
      {2, U"Regular"},
      {3, family + U" Regular; " + version},
      {4, family},
      {5, version},
      {6, postscript_name(family)},
  }};
  BE strings;
  BE t;
  t.u16(0), t.u16(names.size()), t.u16(6 + 12 * names.size());
  for (const auto& [id, text] : names) {
    const size_t at = strings.b.size();
    utf16be(strings, text);
    t.u16(3), t.u16(1), t.u16(0x0409), t.u16(unsigned(id));  // Windows, Unicode BMP, US English
    t.u16(unsigned(strings.b.size() - at)), t.u16(unsigned(at));
  }
  t.b.insert(t.b.end(), strings.b.begin(), strings.b.end());
  return t.b;
}

// ---- the other tables ----

// Format 4: codes 32..127 to glyphs 1..96, then the closing 0xFFFF segment.
std::vector<unsigned char> cmap_table() {
  struct SEGMENT { unsigned first, last; int delta; };
  constexpr SEGMENT segments[] = {{FONT_FIRST, FONT_LAST, 1 - FONT_FIRST}, {0xFFFF, 0xFFFF, 1}};
  const unsigned count = std::size(segments);
  unsigned power = 1, log2 = 0;
  while (power * 2 <= count) power *= 2, log2++;
  BE sub;
  sub.u16(4), sub.u16(16 + 8 * count), sub.u16(0);
  sub.u16(2 * count), sub.u16(2 * power), sub.u16(log2), sub.u16(2 * count - 2 * power);
  for (const SEGMENT& s : segments) sub.u16(s.last);
  sub.u16(0);
  for (const SEGMENT& s : segments) sub.u16(s.first);
  for (const SEGMENT& s : segments) sub.i16(s.delta);
  for (size_t i = 0; i < count; i++) sub.u16(0);
  BE t;
  t.u16(0), t.u16(2);
  t.u16(0), t.u16(3), t.u32(4 + 2 * 8);  // Unicode BMP
  t.u16(3), t.u16(1), t.u32(4 + 2 * 8);  // Windows Unicode BMP, the same subtable
  t.b.insert(t.b.end(), sub.b.begin(), sub.b.end());
  return t.b;
}

// Control value program: dropout control at every size, so that strokes one
// pixel wide stay whole when the font is shown smaller than its own size. A
// font with no program at all is taken by FreeType to need its auto-hinter,
// which moves edges that already lie on the pixel grid.
std::vector<unsigned char> prep_table() {
  return {0xB8, 0x01, 0xFF,  // PUSHW 511: dropout control on at every size
          0x85,              // SCANCTRL
          0xB0, 0x04,        // PUSHB 4: smart dropout control, stubs included
          0x8D};             // SCANTYPE
}

int64_t font_time() {
  // Seconds since 1904; SOURCE_DATE_EPOCH makes the output reproducible.
  int64_t now = int64_t(std::time(nullptr));
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    const long long v = std::strtoll(epoch, &end, 10);
    if (end != epoch && *end == 0 && v >= 0) now = v;
  }
  return now + 2082844800;
}

struct TABLE {
  const char* tag;
  std::vector<unsigned char> data;
};

// The sfnt: offset table, the directory sorted by tag, then the tables in the
// order given (each on a 4-byte boundary), and head's checkSumAdjustment.
std::vector<unsigned char> assemble(const std::vector<TABLE>& tables) {
  std::vector<const TABLE*> sorted;
  for (const TABLE& t : tables) sorted.push_back(&t);
  std::sort(sorted.begin(), sorted.end(),
            [](const TABLE* a, const TABLE* b) { return std::string_view(a->tag, 4) < std::string_view(b->tag, 4); });
  const unsigned n = unsigned(tables.size());
  unsigned power = 1, log2 = 0;
  while (power * 2 <= n) power *= 2, log2++;
  BE f;
  f.u32(0x00010000), f.u16(n), f.u16(power * 16), f.u16(log2), f.u16(n * 16 - power * 16);
  const size_t directory = f.b.size();
  f.b.resize(directory + 16 * n);
  std::vector<size_t> offset(tables.size());
  size_t head_at = 0;
  for (size_t i = 0; i < tables.size(); i++) {
    offset[i] = f.b.size();
    if (std::string_view(tables[i].tag, 4) == "head") head_at = offset[i];
    f.b.insert(f.b.end(), tables[i].data.begin(), tables[i].data.end());
    f.pad4();
  }
  for (size_t k = 0; k < sorted.size(); k++) {
    const size_t i = size_t(sorted[k] - tables.data());
    const size_t at = directory + 16 * k;
    std::copy(sorted[k]->tag, sorted[k]->tag + 4, f.b.begin() + long(at));
    put_u32(f.b, at + 4, checksum(f.b, offset[i], tables[i].data.size()));
    put_u32(f.b, at + 8, uint32_t(offset[i]));
    put_u32(f.b, at + 12, uint32_t(tables[i].data.size()));
  }
  put_u32(f.b, head_at + 8, 0xB1B0AFBAu - checksum(f.b, 0, f.b.size()));
  return f.b;
}

// What the writer cannot take; empty when the font is fine.
std::string refusal(const CELL_FONT& font) {
  if (font.buffer.size() != size_t(PXT_BUFFER_SIZE)) return "the font's buffer has the wrong size";
  if (font.max_y < 1 || font.max_y > PXT_CELL_ROWS)
    return "font height " + std::to_string(font.max_y) + " is outside 1..48";
  for (int c = FONT_FIRST; c <= FONT_LAST; c++)
    if (FONT_WIDTH(font, c) > 64 || FONT_HEIGHT(font, c) > PXT_CELL_ROWS)
      return "character " + std::to_string(c) + " is " + std::to_string(FONT_WIDTH(font, c)) + " by " +
             std::to_string(FONT_HEIGHT(font, c)) + ", more than a 64 by 48 cell";
  return "";
}

// The font as the tables see it: its glyphs in font units and what they add up to.
struct FACE {
  int em = 0, ascent = 0, descent = 0;  // font units; descent positive
  int max_y = 0;                        // font height in pixels
  bool fixed_pitch = false;             // every character as wide as the others
  std::vector<GLYPH> glyphs;
  int x_min = 0, y_min = 0, x_max = 0, y_max = 0;  // over the glyphs with contours
  int max_points = 0, max_contours = 0;
  int advance_max = 0, min_lsb = 0, min_rsb = 0, max_extent = 0, average_advance = 0;
  int x_height = 0, cap_height = 0;
  size_t metrics = 0;  // advances stored in hmtx; the glyphs after it share the last one
};

FACE face_of(const CELL_FONT& font) {
  FACE f;
  const int drop = std::clamp(font.drop, 0, font.max_y), ascent_px = font.max_y - drop;
  f.max_y = font.max_y;
  f.em = font.max_y * UNITS_PER_PX, f.ascent = ascent_px * UNITS_PER_PX, f.descent = drop * UNITS_PER_PX;
  int widest = 0;
  f.fixed_pitch = true;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    widest = std::max(widest, FONT_WIDTH(font, c));
    f.fixed_pitch = f.fixed_pitch && FONT_WIDTH(font, c) == FONT_WIDTH(font, FONT_FIRST);
  }
  f.fixed_pitch = f.fixed_pitch && widest > 0;
  // Glyph 0 is .notdef, then codes 32..127 in order, so glyph c - 31 is code c.
  f.glyphs.push_back(notdef_of(widest, ascent_px));
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) f.glyphs.push_back(glyph_of(font, c, drop));

  long advance_sum = 0, advanced = 0;
  bool first = true;
  for (const GLYPH& g : f.glyphs) {
    f.advance_max = std::max(f.advance_max, g.advance);
    if (g.advance > 0) advance_sum += g.advance, advanced++;
    if (g.contours.empty()) continue;
    if (first) {
      f.x_min = g.x_min, f.y_min = g.y_min, f.x_max = g.x_max, f.y_max = g.y_max;
      f.min_lsb = g.x_min, f.min_rsb = g.advance - g.x_max, f.max_extent = g.x_max;
      first = false;
    }
    f.x_min = std::min(f.x_min, g.x_min), f.y_min = std::min(f.y_min, g.y_min);
    f.x_max = std::max(f.x_max, g.x_max), f.y_max = std::max(f.y_max, g.y_max);
    f.min_lsb = std::min(f.min_lsb, g.x_min), f.min_rsb = std::min(f.min_rsb, g.advance - g.x_max);
    f.max_extent = std::max(f.max_extent, g.x_max);
    f.max_points = std::max(f.max_points, g.points);
    f.max_contours = std::max(f.max_contours, int(g.contours.size()));
  }
  // Over the glyphs that advance at all, as OS/2 version 3 and later count it.
  f.average_advance = int(advanced ? (advance_sum + advanced / 2) / advanced : 0);
  auto top_of = [&](int code) {
    const GLYPH& g = f.glyphs[size_t(code - FONT_FIRST + 1)];
    return g.contours.empty() ? 0 : g.y_max;
  };
  f.x_height = top_of('x'), f.cap_height = top_of('H');
  f.metrics = f.glyphs.size();
  while (f.metrics > 1 && f.glyphs[f.metrics - 2].advance == f.glyphs.back().advance) f.metrics--;
  return f;
}

// glyf, and loca with short offsets while the glyph data is small enough for them.
struct GLYF_LOCA {
  std::vector<unsigned char> glyf, loca;
  bool long_loca = false;
};

GLYF_LOCA glyf_loca(const FACE& f) {
  GLYF_LOCA t;
  std::vector<size_t> starts;
  for (const GLYPH& g : f.glyphs) {
    starts.push_back(t.glyf.size());
    const std::vector<unsigned char> e = glyf_entry(g);
    t.glyf.insert(t.glyf.end(), e.begin(), e.end());
  }
  starts.push_back(t.glyf.size());
  t.long_loca = t.glyf.size() > 2 * 0xFFFF;
  BE loca;
  for (size_t s : starts) t.long_loca ? loca.u32(uint32_t(s)) : loca.u16(unsigned(s / 2));
  t.loca = loca.b;
  return t;
}

std::vector<unsigned char> head_table(const FACE& f, bool long_loca) {
  BE t;
  t.u32(0x00010000), t.u32(0x00010000), t.u32(0), t.u32(0x5F0F3CF5);  // checkSumAdjustment comes last
  t.u16(1 | 2 | 8);  // baseline at y 0, side bearing point at x 0, whole ppem only
  t.u16(unsigned(f.em));
  t.i64(font_time()), t.i64(font_time());
  t.i16(f.x_min), t.i16(f.y_min), t.i16(f.x_max), t.i16(f.y_max);
  t.u16(0), t.u16(unsigned(f.max_y));  // macStyle; smallest readable size: the font's own
  t.i16(2), t.i16(long_loca ? 1 : 0), t.i16(0);
  return t.b;
}

std::vector<unsigned char> hhea_table(const FACE& f) {
  BE t;
  t.u32(0x00010000), t.i16(f.ascent), t.i16(-f.descent), t.i16(0);
  t.u16(unsigned(f.advance_max)), t.i16(f.min_lsb), t.i16(f.min_rsb), t.i16(f.max_extent);
  t.i16(1), t.i16(0), t.i16(0);            // upright caret
  for (int i = 0; i < 5; i++) t.i16(0);   // reserved, then metricDataFormat
  t.u16(unsigned(f.metrics));
  return t.b;
}

std::vector<unsigned char> maxp_table(const FACE& f) {
  BE t;
  t.u32(0x00010000), t.u16(unsigned(f.glyphs.size())), t.u16(unsigned(f.max_points)), t.u16(unsigned(f.max_contours));
  t.u16(0), t.u16(0);                                // no composites
  t.u16(2), t.u16(0), t.u16(0), t.u16(0), t.u16(0);  // zones, twilight points, storage, FDEFs, IDEFs
  t.u16(8), t.u16(0), t.u16(0), t.u16(0);            // stack depth of prep, no glyph programs
  return t.b;
}

std::vector<unsigned char> os2_table(const FACE& f) {
  BE t;
  const int third = f.em / 3 / UNITS_PER_PX * UNITS_PER_PX;  // whole pixels
  t.u16(4), t.i16(f.average_advance);
  t.u16(400), t.u16(5), t.u16(0);  // regular weight, normal width, installable
  for (int sign : {-1, 1})  // subscript, then superscript: two-thirds size, a third down or up
    t.i16(2 * third), t.i16(2 * third), t.i16(0), t.i16(sign < 0 ? third / 2 : third);
  const int strike = (f.x_height > 0 ? f.x_height / 2 : f.ascent / 3) / UNITS_PER_PX * UNITS_PER_PX;
  t.i16(UNITS_PER_PX), t.i16(strike), t.i16(0);
  const std::array<unsigned, 10> panose = {f.fixed_pitch ? 2u : 0u, 0, 0, f.fixed_pitch ? 9u : 0u, 0, 0, 0, 0, 0, 0};
  for (unsigned p : panose) t.u8(p);
  t.u32(1), t.u32(0), t.u32(0), t.u32(0);  // Basic Latin
  t.tag("    ");
  t.u16(0x40 | 0x80);  // regular; line spacing from the typographic ascent and descent
  t.u16(FONT_FIRST), t.u16(FONT_LAST);
  t.i16(f.ascent), t.i16(-f.descent), t.i16(0);
  t.u16(unsigned(std::max(f.ascent, f.y_max))), t.u16(unsigned(std::max(f.descent, -f.y_min)));
  t.u32(1), t.u32(0);  // Latin 1 code page
  t.i16(f.x_height), t.i16(f.cap_height), t.u16(0), t.u16(' '), t.u16(0);
  return t.b;
}

std::vector<unsigned char> hmtx_table(const FACE& f) {
  BE t;
  for (size_t i = 0; i < f.glyphs.size(); i++) {
    if (i < f.metrics) t.u16(unsigned(f.glyphs[i].advance));
    t.i16(f.glyphs[i].contours.empty() ? 0 : f.glyphs[i].x_min);
  }
  return t.b;
}

std::vector<unsigned char> post_table(const FACE& f) {
  BE t;
  t.u32(0x00030000), t.u32(0);
  // Underline: the pixel row under the baseline (FreeType reads the position as its middle).
  t.i16(f.descent > 0 ? -UNITS_PER_PX / 2 : 0), t.i16(UNITS_PER_PX);
  t.u32(f.fixed_pitch ? 1 : 0);
  for (int i = 0; i < 4; i++) t.u32(0);
  return t.b;
}

std::u32string family_of(const CELL_FONT& font, const std::string& path, const FORMAT_OPTIONS& options) {
  std::string input = options.input;
  if (input.size() > 3 && input.compare(input.size() - 3, 3, ".gz") == 0) input.resize(input.size() - 3);
  for (const std::string& source : {options.name, font.name, stem_of(input), stem_of(path)})
    if (std::u32string family = clean_family(source); !family.empty()) return family;
  return U"PXT Font";
}

}  // namespace

int TTF_WRITE(const CELL_FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
              std::vector<FORMAT_FILE>* files, std::string* error) {
  if (const std::string why = refusal(font); !why.empty()) {
    if (error) *error = why;
    return -1;
  }
  const FACE face = face_of(font);
  const GLYF_LOCA outlines = glyf_loca(face);
  // File order as the format recommends; the directory is sorted by tag.
  const std::vector<TABLE> tables = {
      {"head", head_table(face, outlines.long_loca)},
      {"hhea", hhea_table(face)},
      {"maxp", maxp_table(face)},
      {"OS/2", os2_table(face)},
      {"hmtx", hmtx_table(face)},
      {"cmap", cmap_table()},
      {"prep", prep_table()},
      {"loca", outlines.loca},
      {"glyf", outlines.glyf},
      {"name", name_table(family_of(font, path, options))},
      {"post", post_table(face)},
  };
  files->push_back({path, assemble(tables)});
  return 0;
}
