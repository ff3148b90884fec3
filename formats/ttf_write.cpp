// TrueType out: an sfnt whose glyph outlines trace the pixels, so that every
// outline renderer shows the bitmap exactly at the font's height in pixels and
// at whole multiples of it.
//
// One pixel is a power of two of font units (64 unless the font reaches too
// far for 16-bit coordinates) and the em is the font's line in pixels, so at a
// size of one line in pixels per em FreeType's scale factor is a whole number
// and font units land on its 26.6 pixel grid with nothing to round. Any whole
// multiple of the size scales by a whole number too.
#include "formats/formats.h"
#include "formats/sfnt_tables.h"
#include "formats/ttf_outline.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

int TTF_WRITE(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
              std::vector<FORMAT_FILE>* files, std::string* error);
int TTF_WRITE(const CELL_FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
              std::vector<FORMAT_FILE>* files, std::string* error);

namespace {

// A simple glyph counts its points in 16 unsigned bits; FreeType takes one of
// fewer than 4,095 contours only.
constexpr size_t MOST_CONTOURS = 4094, MOST_POINTS = 65535;

// The glyf table as it grows, and the buffers every glyph reuses.
struct GLYF {
  SFNT_BYTES glyf;
  std::vector<uint32_t> starts;  // each glyph's offset in glyf, and the end
  TTF_OUTLINE outline;
  std::vector<unsigned char> head, flags;
  SFNT_BYTES xs, ys;
  size_t max_points = 0, max_contours = 0;
};

// Traces one glyph at its place against the origin and appends its glyf entry
// (none for a glyph without ink); false when it has more corners than a glyph may.
bool add_glyph(const GLYPH& g, int u, GLYF* t, SFNT_GLYPH_BOX* box) {
  t->starts.push_back(uint32_t(t->glyf.b.size()));
  box->advance = std::max(g.advance, 0) * u;
  box->ink = false;
  if (g.rows.size() < size_t(g.height) * size_t(GLYPH_ROW_BYTES(g.width))) return true;
  TTF_OUTLINE& o = t->outline;
  TTF_TRACE_ROWS(g.width, g.height, g.rows.data(), size_t(GLYPH_ROW_BYTES(g.width)), &o);
  if (o.ends.empty()) return true;
  if (o.ends.size() > MOST_CONTOURS || o.points.size() > MOST_POINTS) return false;
  t->max_points = std::max(t->max_points, o.points.size());
  t->max_contours = std::max(t->max_contours, o.ends.size());

  // The entry in place: header, end points, flags (runs folded), then the x
  // and y deltas; at most 5 bytes a point before the flags are folded. The
  // tracer's points are pixels from the bitmap's bottom-left corner: in font
  // units a point is ((x + x_off) u, (y + y_off) u), and a delta d pixels is d u.
  const size_t n = o.points.size(), contours = o.ends.size();
  // The scratch buffers only grow, so that after the first glyphs nothing is
  // allocated or cleared; the entry is copied into glyf once, at its size.
  auto room = [](std::vector<unsigned char>& v, size_t size) {
    if (v.size() < size) v.resize(size);
    return v.data();
  };
  unsigned char* const header = room(t->head, 12 + 2 * contours);
  unsigned char* p = header + 10;
  auto be16 = [](unsigned char*& to, int v) {
    *to++ = static_cast<unsigned char>(unsigned(v) >> 8 & 0xFF), *to++ = static_cast<unsigned char>(v & 0xFF);
  };
  for (int end : o.ends) be16(p, end);
  be16(p, 0);  // no instructions
  enum { ON_CURVE = 1, X_SHORT = 2, Y_SHORT = 4, REPEAT = 8, X_SAME_OR_PLUS = 16, Y_SAME_OR_PLUS = 32 };
  // Local pointers: stores through unsigned char may alias anything else.
  unsigned char *const flag = room(t->flags, n), *const xs0 = room(t->xs.b, 2 * n), *const ys0 = room(t->ys.b, 2 * n);
  unsigned char *xs = xs0, *ys = ys0;
  const TTF_POINT* const points = o.points.data();
  int last_x = -g.x_off, last_y = -g.y_off;  // the origin, in the tracer's pixels
  // The box of the ink in the tracer's corners (y up from the bottom), which is the box of its contours.
  const GLYPH_BOX ink = GLYPH_INK_BOX(g);
  int x_min = ink.left, x_max = ink.right, y_min = ink.empty() ? 0 : g.height - ink.bottom,
      y_max = ink.empty() ? 0 : g.height - ink.top;
  for (size_t i = 0; i < n; i++) {
    const int px = points[i].x, py = points[i].y;
    const int dx = (px - last_x) * u, dy = (py - last_y) * u;
    last_x = px, last_y = py;
    unsigned f = ON_CURVE;
    if (dx == 0) {
      f |= X_SAME_OR_PLUS;
    } else if (dx >= -255 && dx <= 255) {
      f |= dx > 0 ? X_SHORT | X_SAME_OR_PLUS : X_SHORT;
      *xs++ = static_cast<unsigned char>(dx > 0 ? dx : -dx);
    } else {
      *xs++ = static_cast<unsigned char>(unsigned(dx) >> 8 & 0xFF), *xs++ = static_cast<unsigned char>(dx & 0xFF);
    }
    if (dy == 0) {
      f |= Y_SAME_OR_PLUS;
    } else if (dy >= -255 && dy <= 255) {
      f |= dy > 0 ? Y_SHORT | Y_SAME_OR_PLUS : Y_SHORT;
      *ys++ = static_cast<unsigned char>(dy > 0 ? dy : -dy);
    } else {
      *ys++ = static_cast<unsigned char>(unsigned(dy) >> 8 & 0xFF), *ys++ = static_cast<unsigned char>(dy & 0xFF);
    }
    flag[i] = static_cast<unsigned char>(f);
  }
  x_min = (x_min + g.x_off) * u, x_max = (x_max + g.x_off) * u, y_min = (y_min + g.y_off) * u, y_max = (y_max + g.y_off) * u;
  *box = {box->advance, true, x_min, y_min, x_max, y_max};
  unsigned char* h = header;
  be16(h, int(o.ends.size()));
  be16(h, x_min), be16(h, y_min), be16(h, x_max), be16(h, y_max);
  // Runs of one flag fold in place: the folded flags never pass the ones still to read.
  unsigned char* folded = flag;
  for (size_t i = 0; i < n;) {
    const unsigned char f = flag[i];
    size_t run = 1;
    while (i + run < n && flag[i + run] == f && run < 256) run++;
    if (run > 1) {
      *folded++ = static_cast<unsigned char>(f | REPEAT), *folded++ = static_cast<unsigned char>(run - 1);
    } else {
      *folded++ = f;
    }
    i += run;
  }
  std::vector<unsigned char>& out = t->glyf.b;
  out.insert(out.end(), header, p);
  out.insert(out.end(), flag, folded);
  out.insert(out.end(), xs0, xs);
  out.insert(out.end(), ys0, ys);
  t->glyf.pad4();
  return true;
}

// The missing-character glyph: a hollow box on the baseline, as wide as the
// widest glyph less a pixel each side and as high as the ascent (none when
// that leaves under 3 pixels either way).
GLYPH notdef_of(int advance_px, int ascent_px) {
  const int w = advance_px - 2, h = std::min(ascent_px, GLYPH_MAX_SIZE);
  GLYPH g = w >= 3 && h >= 3 && w <= GLYPH_MAX_SIZE ? GLYPH_BLANK(w, h) : GLYPH_BLANK(0, 0);
  g.advance = advance_px, g.x_off = 1;
  for (int y = 0; y < g.height; y++)
    for (int x = 0; x < g.width; x++) GLYPH_SET(g, x, y, x == 0 || x == w - 1 || y == 0 || y == h - 1);
  return g;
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

std::vector<unsigned char> maxp_table(const SFNT_FACE& f, const GLYF& t) {
  SFNT_BYTES m;
  m.u32(0x00010000), m.u16(unsigned(f.glyphs.size())), m.u16(unsigned(t.max_points)), m.u16(unsigned(t.max_contours));
  m.u16(0), m.u16(0);                                // no composites
  m.u16(2), m.u16(0), m.u16(0), m.u16(0), m.u16(0);  // zones, twilight points, storage, FDEFs, IDEFs
  m.u16(8), m.u16(0), m.u16(0), m.u16(0);            // stack depth of prep, no glyph programs
  return m.b;
}

// What the PXT view cannot give the writer; empty when the font is fine.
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

}  // namespace

int TTF_WRITE(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
              std::vector<FORMAT_FILE>* files, std::string* /*error*/) {
  std::vector<std::string> notes;
  size_t dropped = 0;
  const std::vector<uint32_t> id = SFNT_GLYPH_IDS(font, &dropped);
  if (dropped) notes.push_back("ttf: " + FORMAT_COUNT(long(dropped), "glyph", "glyphs") + " past the 65,535 a TrueType font holds left out");
  if (!font.sequences.empty())
    notes.push_back("ttf: " + FORMAT_COUNT(long(font.sequences.size()), "sequence", "sequences") +
                    " (a character and its marks drawn by one glyph) left out; the glyphs are kept");
  SFNT_FACE face;
  SFNT_FACE_OF(font, path, options, id, &face);
  const int u = face.units_per_px;

  // Glyph 0 is .notdef, then the font's glyphs in their order.
  std::vector<const GLYPH*> order(1, nullptr);
  for (size_t i = 0; i < font.glyphs.size(); i++)
    if (id[i]) order.push_back(&font.glyphs[i]);
  const GLYPH notdef = notdef_of(FONT_MAX_ADVANCE(font), face.ascent / u);
  order[0] = &notdef;
  GLYF t;
  t.starts.reserve(order.size() + 1);
  face.glyphs.resize(order.size());
  size_t blank = 0;
  std::string first_blank;
  for (size_t i = 0; i < order.size(); i++)
    if (!add_glyph(*order[i], u, &t, &face.glyphs[i])) {
      face.glyphs[i] = {std::max(order[i]->advance, 0) * u, false, 0, 0, 0, 0};
      if (blank++ == 0)
        first_blank = SFNT_GLYPH_LABEL(font, size_t(order[i] - font.glyphs.data())) + " has " +
                      std::to_string(t.outline.ends.size()) + " contours and " + std::to_string(t.outline.points.size()) +
                      " corners";
    }
  if (blank)
    notes.push_back("ttf: " + (blank > 1 ? std::to_string(blank) + " glyphs have more contours or corners than a glyph holds (4094 and 65535; the first, " + first_blank + "); written blank"
                                         : first_blank + ", more than a glyph holds (4094 and 65535); written blank"));
  t.starts.push_back(uint32_t(t.glyf.b.size()));
  SFNT_SUM_UP(&face);
  // loca with short offsets while the glyph data is small enough for them.
  const bool long_loca = t.glyf.b.size() > 2 * 0xFFFF;
  SFNT_BYTES loca;
  loca.b.reserve(t.starts.size() * (long_loca ? 4 : 2));
  for (uint32_t s : t.starts) long_loca ? loca.u32(s) : loca.u16(s / 2);

  // File order as the format recommends; the directory is sorted by tag.
  std::vector<SFNT_TABLE> tables;
  tables.push_back({"head", SFNT_HEAD(face, long_loca)});
  tables.push_back({"hhea", SFNT_HHEA(face)});
  tables.push_back({"maxp", maxp_table(face, t)});
  tables.push_back({"OS/2", SFNT_OS2(face)});
  tables.push_back({"hmtx", SFNT_HMTX(face)});
  tables.push_back({"cmap", SFNT_CMAP(face.cmap)});
  tables.push_back({"prep", prep_table()});
  tables.push_back({"loca", std::move(loca.b)});
  tables.push_back({"glyf", std::move(t.glyf.b)});
  tables.push_back({"name", SFNT_NAME(face)});
  tables.push_back({"post", SFNT_POST(face)});
  files->push_back({path, SFNT_ASSEMBLE(tables), std::move(notes)});
  return 0;
}

int TTF_WRITE(const CELL_FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
              std::vector<FORMAT_FILE>* files, std::string* error) {
  if (const std::string why = refusal(font); !why.empty()) {
    if (error) *error = why;
    return -1;
  }
  CELL_FONT cells = font;
  cells.drop = std::clamp(cells.drop, 0, cells.max_y);
  return TTF_WRITE(FONT_FROM_CELLS(cells), path, options, files, error);
}
