// PCF, the compiled form X11 installs, out of the whole font: every table
// bdftopcf writes (properties, accelerators, metrics, bitmaps, ink metrics when
// they differ from the boxes, encodings, SWIDTHs, glyph names, BDF
// accelerators), big-endian with the leftmost pixel in the top bit and rows
// padded to 4 bytes, as bdftopcf does by default.
#include "formats/formats.h"
#include "formats/pcf.h"
#include "formats/xlfd.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr uint32_t PCF_OUT_FORMAT = PCF_BYTE_MSB | PCF_BIT_MSB | 2;  // rows padded to 1 << 2 bytes
constexpr int PAD = 4;

struct Metric {
  int lsb = 0, rsb = 0, width = 0, ascent = 0, descent = 0;
  bool operator==(const Metric&) const = default;
  bool fits_a_byte() const {
    for (int v : {lsb, rsb, width, ascent, descent})
      if (v < -128 || v > 127) return false;
    return true;
  }
};

// The metric of a glyph's box, each value held to 16 bits (*clamped counts the glyphs held).
Metric box_of(const GLYPH& g, const GLYPH_BOX& ink, int* clamped) {
  auto held = [&](long v) {
    const long c = std::clamp(v, -32768L, 32767L);
    if (c != v) (*clamped)++;
    return int(c);
  };
  return {held(g.x_off), held(long(g.x_off) + XLFD_BOX_WIDTH(g, ink)), held(g.advance), held(long(g.y_off) + g.height),
          held(-long(g.y_off))};
}

// The box of the ink, as X11 computes it; all 0 but the advance for a glyph with none.
Metric ink_of(const GLYPH& g, const GLYPH_BOX& box, const Metric& m) {
  Metric ink{0, 0, m.width, 0, 0};
  if (box.empty()) return ink;
  ink.ascent = m.ascent - box.top;
  ink.descent = m.descent - (g.height - box.bottom);
  ink.lsb = m.lsb + box.left;
  ink.rsb = m.lsb + box.right;
  return ink;
}

struct Out {
  std::vector<unsigned char> b;
  // n bytes added at the end, for the caller to fill.
  unsigned char* grow(size_t n) {
    b.resize(b.size() + n);
    return b.data() + b.size() - n;
  }
  void put(std::initializer_list<unsigned char> bytes) { b.insert(b.end(), bytes); }
  void u8(unsigned v) { b.push_back(static_cast<unsigned char>(v)); }
  void be16(int v) { put({static_cast<unsigned char>(unsigned(v) >> 8), static_cast<unsigned char>(v)}); }
  void be32(long v) {
    const uint32_t u = uint32_t(v);
    put({static_cast<unsigned char>(u >> 24), static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 8),
         static_cast<unsigned char>(u)});
  }
  void le32(uint32_t v) {
    put({static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
         static_cast<unsigned char>(v >> 24)});
  }
  void pad4() {
    while (b.size() % 4) u8(0);
  }
};

void put_metric(Out& o, const Metric& m, bool compressed) {
  const auto byte = [](int v) { return static_cast<unsigned char>(v + 0x80); };
  const auto hi = [](int v) { return static_cast<unsigned char>(unsigned(v) >> 8); };
  const auto lo = [](int v) { return static_cast<unsigned char>(v); };
  if (compressed) {
    o.put({byte(m.lsb), byte(m.rsb), byte(m.width), byte(m.ascent), byte(m.descent)});
  } else {
    o.put({hi(m.lsb), lo(m.lsb), hi(m.rsb), lo(m.rsb), hi(m.width), lo(m.width), hi(m.ascent), lo(m.ascent),
           hi(m.descent), lo(m.descent), 0, 0});  // the last two: attributes
  }
}

uint32_t metrics_table(Out& o, const std::vector<Metric>& ms) {
  const bool compressed = std::all_of(ms.begin(), ms.end(), [](const Metric& m) { return m.fits_a_byte(); });
  const uint32_t format = PCF_OUT_FORMAT | (compressed ? PCF_COMPRESSED : 0);
  o.le32(format);
  if (compressed) o.be16(int(ms.size()));
  else o.be32(long(ms.size()));
  for (const Metric& m : ms) put_metric(o, m, compressed);
  return format;
}

struct Bounds {
  Metric min{32767, 32767, 32767, 32767, 32767}, max{-32768, -32768, -32768, -32768, -32768};
  bool any = false;
  void add(const Metric& m) {
    any = true;
    min = {std::min(min.lsb, m.lsb), std::min(min.rsb, m.rsb), std::min(min.width, m.width),
           std::min(min.ascent, m.ascent), std::min(min.descent, m.descent)};
    max = {std::max(max.lsb, m.lsb), std::max(max.rsb, m.rsb), std::max(max.width, m.width),
           std::max(max.ascent, m.ascent), std::max(max.descent, m.descent)};
  }
};

// The accelerators: X11's flags and bounds of every glyph (and of their ink).
uint32_t accelerators(Out& o, const FONT& font, const std::vector<Metric>& ms, const std::vector<Metric>* inks) {
  Bounds b, ink;
  int max_overlap = -32768, negative = 0;
  for (size_t i = 0; i < ms.size(); i++) {
    const Metric& m = ms[i];
    if (m == Metric{}) continue;  // a glyph X11 counts as absent
    b.add(m);
    if (inks) ink.add((*inks)[i]);
    max_overlap = std::max(max_overlap, m.rsb - m.width);
    negative += m.width < 0 ? 1 : -1;
  }
  if (!b.any) {
    b.min = b.max = ink.min = ink.max = Metric{};
    max_overlap = 0;
  }
  const int ascent = font.ascent, descent = font.descent;
  const Metric &lo = b.min, &hi = b.max;
  const bool constant_metrics = lo == hi;
  const bool terminal = constant_metrics && hi.lsb == 0 && hi.rsb == hi.width && hi.ascent == ascent &&
                        hi.descent == descent;
  const bool ink_inside = lo.lsb >= 0 && max_overlap <= 0 && lo.ascent >= -descent && hi.ascent <= ascent &&
                          -lo.descent <= ascent && hi.descent <= descent;
  const uint32_t format = PCF_OUT_FORMAT | (inks ? PCF_ACCEL_W_INKBOUNDS : 0);
  o.le32(format);
  o.u8(max_overlap <= lo.lsb);  // no overlap
  o.u8(constant_metrics);
  o.u8(terminal);
  o.u8(lo.width == hi.width);  // constant width
  o.u8(ink_inside);
  o.u8(inks != nullptr);  // ink metrics
  o.u8(negative > 0);     // draws right to left
  o.u8(0);
  o.be32(ascent);
  o.be32(descent);
  o.be32(max_overlap);
  put_metric(o, lo, false);
  put_metric(o, hi, false);
  if (inks) {
    put_metric(o, ink.min, false);
    put_metric(o, ink.max, false);
  }
  return format;
}

// A pool of NUL-ended strings and their offsets.
struct Pool {
  std::vector<unsigned char> bytes;
  long add(const std::string& s) {
    const long at = long(bytes.size());
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    return at;
  }
};

uint32_t properties_table(Out& o, const std::vector<XLFD_PROPERTY>& props) {
  Pool pool;
  o.le32(PCF_OUT_FORMAT);
  o.be32(long(props.size()));
  for (const XLFD_PROPERTY& p : props) {
    o.be32(pool.add(p.key));
    o.u8(!p.integer);
    o.be32(p.integer ? std::strtol(p.value.c_str(), nullptr, 10) : pool.add(p.value));
  }
  o.pad4();
  o.be32(long(pool.bytes.size()));
  o.b.insert(o.b.end(), pool.bytes.begin(), pool.bytes.end());
  return PCF_OUT_FORMAT;
}

int row_bytes(int width, int pad) { return (width + 8 * pad - 1) / (8 * pad) * pad; }

// Each glyph's rows as wide as its metric (ms), padded to PAD bytes.
uint32_t bitmaps_table(Out& o, const std::vector<const GLYPH*>& glyphs, const std::vector<Metric>& ms) {
  o.le32(PCF_OUT_FORMAT);
  o.be32(long(glyphs.size()));
  long offset = 0;
  long sizes[4] = {};
  for (size_t i = 0; i < glyphs.size(); i++) {
    const int w = ms[i].rsb - ms[i].lsb;
    o.be32(offset);
    offset += long(glyphs[i]->height) * row_bytes(w, PAD);
    for (int p = 0; p < 4; p++) sizes[p] += long(glyphs[i]->height) * row_bytes(w, 1 << p);
  }
  for (long s : sizes) o.be32(s);
  unsigned char* at = o.grow(size_t(offset));  // zeroed: the padding stays clear
  for (size_t i = 0; i < glyphs.size(); i++) {
    const GLYPH* g = glyphs[i];
    const int kept = std::min(ms[i].rsb - ms[i].lsb, g->width);
    const size_t stored = size_t(GLYPH_ROW_BYTES(g->width)), padded = size_t(row_bytes(ms[i].rsb - ms[i].lsb, PAD));
    const size_t last_byte = size_t(GLYPH_ROW_BYTES(kept));
    const unsigned char last = kept % 8 ? static_cast<unsigned char>(0xFF00 >> (kept % 8)) : 0xFF;
    for (int y = 0; y < g->height; y++, at += padded) {
      if (last_byte == 0) continue;
      const unsigned char* row = g->rows.data() + size_t(y) * stored;
      // A row of a few bytes (most are) is copied in place of a call that costs more than it.
      switch (last_byte) {
        case 1: at[0] = row[0]; break;
        case 2: at[0] = row[0], at[1] = row[1]; break;
        default: std::memcpy(at, row, last_byte);
      }
      at[last_byte - 1] &= last;
    }
  }
  return PCF_OUT_FORMAT;
}

// The bytes the tables will take, near enough that the file is seldom moved as it grows.
size_t estimated_size(const std::vector<const GLYPH*>& glyphs, const std::vector<Metric>& ms,
                      const std::vector<XLFD_PROPERTY>& props, size_t cells) {
  size_t bytes = 1024 + 2 * cells;
  for (const XLFD_PROPERTY& p : props) bytes += 10 + p.key.size() + p.value.size();
  for (size_t i = 0; i < glyphs.size(); i++)
    bytes += 56 + glyphs[i]->name.size() + size_t(glyphs[i]->height) * size_t(row_bytes(ms[i].rsb - ms[i].lsb, PAD));
  return bytes;
}

}  // namespace

int PCF_WRITE(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
              std::vector<FORMAT_FILE>* files, std::string* error) {
  std::vector<std::string> notes;
  const std::string family = !options.name.empty() ? options.name : !font.family.empty() ? font.family : "PXT";
  const XLFD x = XLFD_OF(font, family);

  // PCF codes are two bytes: a glyph only codes above U+FFFF reach is left out.
  std::vector<int> reached(font.glyphs.size(), 0);  // 1 a code up to U+FFFF, 2 only beyond
  size_t beyond = 0;
  int first_row = 0xFF, last_row = 0, first_col = 0xFF, last_col = 0;
  for (const FONT_CODE& c : font.codes) {
    if (c.glyph >= font.glyphs.size()) continue;
    if (c.code > 0xFFFF) {
      beyond++;
      if (reached[c.glyph] == 0) reached[c.glyph] = 2;
      continue;
    }
    reached[c.glyph] = 1;
    first_row = std::min(first_row, int(c.code >> 8));
    last_row = std::max(last_row, int(c.code >> 8));
    first_col = std::min(first_col, int(c.code & 0xFF));
    last_col = std::max(last_col, int(c.code & 0xFF));
  }
  if (first_row > last_row) {
    *error = "the font has no glyph at a code up to U+FFFF, which is all a PCF holds";
    return -1;
  }
  if (beyond) notes.push_back("pcf: " + FORMAT_COUNT(long(beyond), "code", "codes") + " above U+FFFF left out (PCF codes are two bytes)");

  std::vector<const GLYPH*> glyphs;
  std::vector<uint32_t> index(font.glyphs.size(), UINT32_MAX);
  for (size_t i = 0; i < font.glyphs.size(); i++) {
    if (reached[i] == 2) continue;
    index[i] = uint32_t(glyphs.size());
    glyphs.push_back(&font.glyphs[i]);
  }
  int clamped = 0;
  std::vector<Metric> ms, inks;
  for (const GLYPH* g : glyphs) {
    const GLYPH_BOX ink = GLYPH_INK_BOX(*g);
    ms.push_back(box_of(*g, ink, &clamped));
    inks.push_back(ink_of(*g, ink, ms.back()));
  }
  // bdftopcf adds the ink metrics to a font whose boxes are all alike (a cell font), and only there.
  const bool with_ink = std::all_of(ms.begin(), ms.end(), [&](const Metric& m) { return m == ms.front(); });
  if (clamped) notes.push_back("pcf: " + FORMAT_COUNT(clamped, "metric", "metrics") + " held to the 16 bits a PCF metric has");

  if (glyphs.size() > PCF_NO_GLYPH)
    notes.push_back("pcf: glyphs past the 65,535th cannot be reached by a code in a PCF");
  const int cols = last_col - first_col + 1, rows = last_row - first_row + 1;
  const size_t cells = size_t(cols) * size_t(rows);
  const std::vector<XLFD_PROPERTY> props = XLFD_PROPERTIES(font, x, false, "pcf", &notes);

  // The tables follow the table of contents in one buffer, each padded to 4 bytes.
  struct Table {
    uint32_t type, format;
    size_t at, size;
  };
  std::vector<Table> tables;
  const size_t count = with_ink ? 9 : 8;
  Out file;
  file.b.reserve(estimated_size(glyphs, ms, props, cells));
  file.grow(8 + 16 * count);
  const auto table = [&](uint32_t type, uint32_t format) {
    const size_t at = tables.empty() ? 8 + 16 * count : tables.back().at + tables.back().size;
    file.pad4();
    tables.push_back({type, format, at, file.b.size() - at});
  };
  table(PCF_PROPERTIES, properties_table(file, props));
  const size_t accel_at = file.b.size();
  const uint32_t accel_format = accelerators(file, font, ms, with_ink ? &inks : nullptr);
  table(PCF_ACCELERATORS, accel_format);
  const std::vector<unsigned char> accel(file.b.begin() + ptrdiff_t(accel_at), file.b.end());
  table(PCF_METRICS, metrics_table(file, ms));
  table(PCF_BITMAPS, bitmaps_table(file, glyphs, ms));
  if (with_ink) table(PCF_INK_METRICS, metrics_table(file, inks));

  // The encodings; the first code of each glyph names it, as a BDF entry would.
  std::vector<uint32_t> first_code(glyphs.size(), 0);
  std::vector<bool> named(glyphs.size(), false);
  {
    const long d = XLFD_DEFAULT_CHAR(font);
    file.le32(PCF_OUT_FORMAT);
    file.be16(first_col);
    file.be16(last_col);
    file.be16(first_row);
    file.be16(last_row);
    file.be16(d >= 0 && d <= 0xFFFF ? int(d) : PCF_NO_GLYPH);
    unsigned char* cell = file.grow(2 * cells);
    std::memset(cell, 0xFF, 2 * cells);  // PCF_NO_GLYPH in every cell no code reaches
    for (const FONT_CODE& c : font.codes) {
      if (c.glyph >= font.glyphs.size() || c.code > 0xFFFF || index[c.glyph] == UINT32_MAX) continue;
      const uint32_t gi = index[c.glyph];
      if (gi >= PCF_NO_GLYPH) continue;  // an index the table cannot name
      unsigned char* at = cell + 2 * (size_t(int(c.code >> 8) - first_row) * size_t(cols) + size_t(int(c.code & 0xFF) - first_col));
      at[0] = static_cast<unsigned char>(gi >> 8);
      at[1] = static_cast<unsigned char>(gi);
      if (!named[gi]) {
        named[gi] = true;
        first_code[gi] = c.code;
      }
    }
    table(PCF_BDF_ENCODINGS, PCF_OUT_FORMAT);
  }
  file.le32(PCF_OUT_FORMAT);
  file.be32(long(glyphs.size()));
  for (const GLYPH* g : glyphs) file.be32(XLFD_SWIDTH(*g, x));
  table(PCF_SWIDTHS, PCF_OUT_FORMAT);
  {
    int cut = 0;
    Pool pool;
    file.le32(PCF_OUT_FORMAT);
    file.be32(long(glyphs.size()));
    for (size_t i = 0; i < glyphs.size(); i++)
      file.be32(pool.add(XLFD_GLYPH_NAME(*glyphs[i], first_code[i], named[i], font.unicode, &cut)));
    file.be32(long(pool.bytes.size()));
    file.b.insert(file.b.end(), pool.bytes.begin(), pool.bytes.end());
    table(PCF_GLYPH_NAMES, PCF_OUT_FORMAT);
    if (cut) notes.push_back("pcf: " + FORMAT_COUNT(cut, "glyph name", "glyph names") + " cut to the 99 bytes X11's tools read");
  }
  file.b.insert(file.b.end(), accel.begin(), accel.end());
  table(PCF_BDF_ACCELERATORS, accel_format);

  unsigned char* head = file.b.data();
  const auto put_le32 = [&](uint32_t v) {
    for (int k = 0; k < 32; k += 8) *head++ = static_cast<unsigned char>(v >> k);
  };
  *head++ = 1;
  *head++ = 'f';
  *head++ = 'c';
  *head++ = 'p';
  put_le32(uint32_t(tables.size()));
  for (const Table& t : tables) {
    put_le32(t.type);
    put_le32(t.format);
    put_le32(uint32_t(t.size));
    put_le32(uint32_t(t.at));
  }
  files->push_back({path, std::move(file.b), std::move(notes)});
  return 0;
}
