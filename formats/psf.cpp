// PSF, the Linux console's font. PSF1 and PSF2 read whole: every glyph, and the
// Unicode table with every code and sequence of each glyph (no table: glyph
// index = code, not Unicode). Written as PSF2 (or PSF1, `--to psf1`): every
// glyph in one cell, the font's bounding box, with the whole Unicode table.
//
// What the file was is kept in the font's properties, so the same variant can
// be written back: psf-version ("1" or "2"), psf1-mode (PSF1's mode byte),
// psf2-flags (PSF2's flags word) and psf-table ("yes" or "no").
#include "formats/formats.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>

namespace {

constexpr unsigned char PSF1_MAGIC[] = {0x36, 0x04};
constexpr unsigned char PSF2_MAGIC[] = {0x72, 0xb5, 0x4a, 0x86};
constexpr int PSF1_MODE512 = 0x01, PSF1_MODEHASTAB = 0x02, PSF1_MODESEQ = 0x04;
constexpr uint32_t PSF2_HAS_UNICODE_TABLE = 1;
constexpr int PSF2_HEADER_SIZE = 32;
constexpr int PSF1_WIDTH = 8, PSF1_MAX_ROWS = 255;
constexpr uint32_t CONSOLE_GLYPHS = 256, CONSOLE_MAX_GLYPHS = 512;  // what the console takes
constexpr size_t KBD_LARGEST_FONT_BYTES = 65536;  // what kbd's setfont and psf tools read
constexpr uint32_t PSF2_MAX_SLOTS = 65536;         // glyphs a PSF2 of ours holds
constexpr uint32_t LAST_UNICODE = 0x10ffff;
// Table entries a font may carry: each costs the font more than its bytes in the file.
constexpr size_t MAX_TABLE_CODES = size_t(LAST_UNICODE) + 1, MAX_SEQUENCE_CODES = size_t(1) << 20;

using Bytes = std::span<const unsigned char>;

bool starts_with(Bytes bytes, std::span<const unsigned char> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

uint32_t le32(Bytes b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Where the glyphs are and how they are cut, as the header claims and the size allows.
struct LAYOUT {
  size_t glyphs_at = 0, table_at = 0;
  uint64_t count = 0;
  int width = 0, height = 0, row_bytes = 0;
  bool table = false, psf1 = false;
  uint32_t mode = 0;  // PSF1's mode byte or PSF2's flags
};

int fail(std::string* error, std::string reason) {
  *error = std::move(reason);
  return -1;
}

int psf1_layout(Bytes bytes, LAYOUT* l, std::string* error) {
  if (bytes.size() < 4) return fail(error, "PSF1 header truncated");
  l->mode = bytes[2];
  l->psf1 = true;
  l->count = l->mode & PSF1_MODE512 ? 512 : 256;
  l->table = l->mode & (PSF1_MODEHASTAB | PSF1_MODESEQ);
  l->width = PSF1_WIDTH;
  l->row_bytes = 1;
  l->height = bytes[3];
  l->glyphs_at = 4;
  if (l->height == 0) return fail(error, "PSF1 glyphs of no height");
  return 0;
}

int psf2_layout(Bytes bytes, LAYOUT* l, std::string* error) {
  if (bytes.size() < size_t(PSF2_HEADER_SIZE)) return fail(error, "PSF2 header truncated");
  const uint32_t header = le32(bytes, 8), flags = le32(bytes, 12), count = le32(bytes, 16),
                 charsize = le32(bytes, 20), height = le32(bytes, 24), width = le32(bytes, 28);
  if (header < uint32_t(PSF2_HEADER_SIZE) || header > bytes.size())
    return fail(error, "PSF2 header size " + std::to_string(header) + " lies outside the file");
  if (width == 0 || height == 0) return fail(error, "PSF2 glyphs of no width or no height");
  if (width > uint32_t(GLYPH_MAX_SIZE))
    return fail(error, "PSF2 glyphs are " + std::to_string(width) + " pixels wide, more than " +
                           std::to_string(GLYPH_MAX_SIZE));
  if (height > uint32_t(GLYPH_MAX_SIZE))
    return fail(error, "PSF2 glyphs are " + std::to_string(height) + " rows high, more than " +
                           std::to_string(GLYPH_MAX_SIZE));
  const uint32_t row_bytes = (width + 7) / 8;
  if (charsize != height * row_bytes)
    return fail(error, "PSF2 glyph size " + std::to_string(charsize) + " bytes does not match " +
                           std::to_string(width) + " by " + std::to_string(height) + " pixels");
  l->glyphs_at = header;
  l->count = count;
  l->width = int(width);
  l->height = int(height);
  l->row_bytes = int(row_bytes);
  l->mode = flags;
  l->table = flags & PSF2_HAS_UNICODE_TABLE;
  return 0;
}

int layout_of(Bytes bytes, LAYOUT* l, std::string* error) {
  const int rv = starts_with(bytes, PSF2_MAGIC) ? psf2_layout(bytes, l, error)
                 : starts_with(bytes, PSF1_MAGIC) ? psf1_layout(bytes, l, error)
                                                  : fail(error, "not a PSF font (no PSF1 or PSF2 signature)");
  if (rv != 0) return rv;
  if (l->count == 0) return fail(error, "the font has no glyphs");
  if (l->count > uint64_t(FONT_MAX_GLYPHS))
    return fail(error, "the font claims " + std::to_string(l->count) + " glyphs, more than " +
                           std::to_string(FONT_MAX_GLYPHS));
  const uint64_t need = l->glyphs_at + l->count * uint64_t(l->height) * uint64_t(l->row_bytes);
  if (need > bytes.size())
    return fail(error, "truncated: " + std::to_string(l->count) + " glyphs need " + std::to_string(need) +
                           " bytes, the file has " + std::to_string(bytes.size()));
  l->table_at = size_t(need);
  return 0;
}

// One code point of UTF-8 at *at (advanced past it); -1 when malformed.
long utf8_next(Bytes b, size_t* at) {
  const unsigned char lead = b[*at];
  const int extra = lead < 0x80 ? 0 : (lead & 0xe0) == 0xc0 ? 1 : (lead & 0xf0) == 0xe0 ? 2 : (lead & 0xf8) == 0xf0 ? 3 : -1;
  if (extra < 0 || *at + size_t(extra) >= b.size()) return -1;
  long cp = extra == 0 ? lead : lead & (0x3f >> extra);
  for (int k = 1; k <= extra; k++) {
    if ((b[*at + size_t(k)] & 0xc0) != 0x80) return -1;
    cp = cp << 6 | (b[*at + size_t(k)] & 0x3f);
  }
  *at += size_t(extra) + 1;
  return cp;
}

// The Unicode table: each glyph's codes into font->codes, its sequences into
// font->sequences. A code given to two glyphs keeps the first (FONT_INDEX).
int read_table(Bytes bytes, const LAYOUT& l, FONT* font, std::string* error) {
  size_t at = l.table_at, sequence_codes = 0;
  const size_t unit = l.psf1 ? 2 : 1;
  for (uint64_t g = 0; g < l.count; g++) {
    FONT_SEQUENCE* sequence = nullptr;  // the sequence being read, if any
    for (;;) {
      if (at + unit > bytes.size())
        return fail(error, "the Unicode table ends at glyph " + std::to_string(g) + " of " + std::to_string(l.count));
      long cp;
      bool starts_sequence = false;
      if (l.psf1) {
        cp = bytes[at] | bytes[at + 1] << 8;
        at += 2;
        if (cp == 0xffff) break;
        starts_sequence = cp == 0xfffe;
      } else if (bytes[at] == 0xff || bytes[at] == 0xfe) {
        starts_sequence = bytes[at++] == 0xfe;
        if (!starts_sequence) break;
        cp = 0;
      } else {
        cp = utf8_next(bytes, &at);
        if (cp < 0) return fail(error, "the Unicode table holds bad UTF-8 at byte " + std::to_string(at));
      }
      if (starts_sequence) {
        if (sequence && sequence->codes.empty()) font->sequences.pop_back();
        font->sequences.push_back({{}, uint32_t(g)});
        sequence = &font->sequences.back();
        continue;
      }
      if (cp > long(LAST_UNICODE))
        return fail(error, "the Unicode table gives glyph " + std::to_string(g) + " a code beyond U+10FFFF");
      if (sequence) {
        if (++sequence_codes > MAX_SEQUENCE_CODES)
          return fail(error, "the Unicode table's sequences hold more than " + std::to_string(MAX_SEQUENCE_CODES) +
                                 " code points");
        sequence->codes.push_back(uint32_t(cp));
      } else {
        if (font->codes.size() >= MAX_TABLE_CODES)
          return fail(error, "the Unicode table maps more codes than Unicode has");
        font->codes.push_back({uint32_t(cp), uint32_t(g)});
        font->listed.push_back({uint32_t(cp), uint32_t(g)});
      }
    }
    if (sequence && sequence->codes.empty()) font->sequences.pop_back();
  }
  return 0;
}

// The blank rows under the ink of 'A' (the glyph for U+0041, or glyph 65 in a
// font without a table): the descent, as the editor derives its drop. 0 when
// there is no 'A' or it has no ink.
int descent_from_a(Bytes bytes, const LAYOUT& l, const FONT& font) {
  uint64_t a = 65;
  if (l.table) {
    a = l.count;
    for (const FONT_CODE& c : font.codes)
      if (c.code == 'A') {
        a = c.glyph;
        break;
      }
  }
  if (a >= l.count) return 0;
  const size_t glyph_bytes = size_t(l.height) * size_t(l.row_bytes);
  const unsigned char* glyph = bytes.data() + l.glyphs_at + size_t(a) * glyph_bytes;
  for (int y = l.height - 1; y >= 0; y--)
    for (int x = 0; x < l.width; x++)
      if (glyph[size_t(y) * size_t(l.row_bytes) + size_t(x / 8)] & (0x80 >> (x % 8))) return l.height - 1 - y;
  return 0;
}

// ---- Writing ----

// The cell every glyph is placed in, from the origin: its left column, its
// bottom row (y up, negative below the baseline), and its size.
struct CELL {
  int left = 0, bottom = 0, width = 1, height = 1;
};

// The font's bounding box as one cell: from the line bottom (or the lowest row
// a bitmap reaches) to the line top (or the highest), from the origin (or the
// smallest left bearing of any ink) to the widest advance or ink.
CELL cell_of(const FONT& font) {
  int left = 0, right = 1, bottom = -std::max(font.descent, 0), top = std::max(font.ascent, 0);
  for (const GLYPH& g : font.glyphs) {
    right = std::max(right, g.advance);
    if (g.width <= 0 || g.height <= 0) continue;
    const GLYPH_BOX ink = GLYPH_INK_BOX(g);
    if (!ink.empty()) {
      left = std::min(left, g.x_off + ink.left);
      right = std::max(right, g.x_off + ink.right);
    }
    bottom = std::min(bottom, g.y_off);
    top = std::max(top, g.y_off + g.height);
  }
  if (top <= bottom) top = bottom + 1;
  return {left, bottom, right - left, top - bottom};
}

// Which glyph of the font each slot of the file holds (-1: blank padding).
struct SLOTS {
  std::vector<long> glyph_of;
  long padding = 0;
};

// 256 or 512 when that holds them, else as many as there are.
uint32_t slot_count(size_t glyphs, uint32_t largest_wanted) {
  const size_t need = std::max(glyphs, size_t(largest_wanted));
  return need <= CONSOLE_GLYPHS ? CONSOLE_GLYPHS : need <= CONSOLE_MAX_GLYPHS ? CONSOLE_MAX_GLYPHS : uint32_t(need);
}

// A font read from a PSF keeps its own glyph order. Any other puts each glyph
// whose first code fits in the slot of that code (the console draws slot c for
// a code c below 128 that its table lacks, and a font without a table is
// indexed by code), the rest in the free slots in order; blank glyphs, mapped
// to no character, pad the font to the 256 or 512 glyphs the console takes.
SLOTS place(const FONT& font, const std::vector<long>& first_code, uint32_t max_slots) {
  SLOTS s;
  const bool keep_order = FONT_PROPERTY(font, "psf-version") != nullptr;
  uint32_t wanted = 0;
  if (!font.unicode && !keep_order)
    for (const FONT_CODE& c : font.codes)
      if (c.code < max_slots) wanted = std::max(wanted, c.code + 1);
  const uint32_t count = std::min(max_slots, slot_count(font.glyphs.size(), wanted));
  s.glyph_of.assign(count, -1);
  std::vector<bool> placed(font.glyphs.size(), keep_order);
  if (keep_order) {
    for (size_t g = 0; g < font.glyphs.size() && g < count; g++) s.glyph_of[g] = long(g);
  } else {
    for (size_t g = 0; g < font.glyphs.size(); g++)
      if (first_code[g] >= 0 && first_code[g] < long(count) && s.glyph_of[size_t(first_code[g])] < 0) {
        s.glyph_of[size_t(first_code[g])] = long(g);
        placed[g] = true;
      }
    size_t free_slot = 0;
    for (size_t g = 0; g < font.glyphs.size(); g++) {
      if (placed[g]) continue;
      while (free_slot < count && s.glyph_of[free_slot] >= 0) free_slot++;
      if (free_slot == count) break;
      s.glyph_of[free_slot] = long(g);
    }
  }
  s.padding = long(std::count(s.glyph_of.begin(), s.glyph_of.end(), -1L));
  return s;
}

void put_utf8(std::vector<unsigned char>& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(uint8_t(cp));
  } else if (cp < 0x800) {
    out.push_back(uint8_t(0xc0 | cp >> 6));
    out.push_back(uint8_t(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(uint8_t(0xe0 | cp >> 12));
    out.push_back(uint8_t(0x80 | (cp >> 6 & 0x3f)));
    out.push_back(uint8_t(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(uint8_t(0xf0 | cp >> 18));
    out.push_back(uint8_t(0x80 | (cp >> 12 & 0x3f)));
    out.push_back(uint8_t(0x80 | (cp >> 6 & 0x3f)));
    out.push_back(uint8_t(0x80 | (cp & 0x3f)));
  }
}

void put_le16(std::vector<unsigned char>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

// Writes one glyph into its cell's bytes; counts the ink pixels outside the cell.
long draw_glyph(const GLYPH& g, const CELL& cell, int row_bytes, unsigned char* out) {
  const int top = cell.bottom + cell.height;
  const int dx = g.x_off - cell.left, dy = top - (g.y_off + g.height);
  const int g_row_bytes = GLYPH_ROW_BYTES(g.width);
  long outside = 0;
  // A row wholly inside the cell is copied a byte at a time, shifted to its column.
  const bool inside_across = dx >= 0 && dx + g.width <= cell.width;
  const int shift = dx % 8;
  const unsigned char last = g.width % 8 ? static_cast<unsigned char>(0xFF00 >> (g.width % 8)) : 0xFF;
  for (int y = 0; y < g.height; y++) {
    const unsigned char* src = g.rows.data() + size_t(y) * size_t(g_row_bytes);
    const int row = dy + y;
    if (inside_across && row >= 0 && row < cell.height) {
      unsigned char* dst = out + size_t(row) * size_t(row_bytes) + size_t(dx / 8);
      for (int k = 0; k < g_row_bytes; k++) {
        const unsigned char b = k + 1 == g_row_bytes ? src[k] & last : src[k];
        if (!b) continue;
        dst[k] |= static_cast<unsigned char>(b >> shift);
        // Bits shifted into the next byte lie inside the cell, so that byte is the row's.
        if (const unsigned char spill = static_cast<unsigned char>(b << (8 - shift)); shift && spill) dst[k + 1] |= spill;
      }
      continue;
    }
    for (int x = 0; x < g.width; x++) {
      if (!(src[x / 8] & (0x80 >> (x % 8)))) continue;
      const int col = dx + x;
      if (row < 0 || row >= cell.height || col < 0 || col >= cell.width) {
        outside++;
        continue;
      }
      out[size_t(row) * size_t(row_bytes) + size_t(col / 8)] |= uint8_t(0x80 >> (col % 8));
    }
  }
  return outside;
}

struct VARIANT {
  bool psf1;
};

int psf_write(const FONT& font, const std::string& path, VARIANT v, std::vector<FORMAT_FILE>* files,
              std::string* error) {
  const char* name = v.psf1 ? "psf1" : "psf";
  std::vector<std::string> notes;
  const auto note = [&](const std::string& text) { notes.push_back(std::string(name) + ": " + text); };

  CELL cell = cell_of(font);
  const CELL box = cell;
  if (v.psf1) {
    cell.width = PSF1_WIDTH;
    cell.height = std::min(cell.height, PSF1_MAX_ROWS);
  } else {
    cell.width = std::min(cell.width, GLYPH_MAX_SIZE);
    cell.height = std::min(cell.height, GLYPH_MAX_SIZE);
  }
  const int row_bytes = GLYPH_ROW_BYTES(cell.width), charsize = cell.height * row_bytes;

  // Each glyph's codes in order (codes are sorted), and the first.
  std::vector<long> first_code(font.glyphs.size(), -1);
  for (const FONT_CODE& c : font.codes)
    if (c.glyph < font.glyphs.size() && first_code[c.glyph] < 0) first_code[c.glyph] = long(c.code);
  const uint32_t max_slots = v.psf1 ? CONSOLE_MAX_GLYPHS : PSF2_MAX_SLOTS;
  const SLOTS slots = place(font, first_code, max_slots);
  const uint32_t count = uint32_t(slots.glyph_of.size());
  if (uint64_t(count) * uint64_t(charsize) > FONT_MAX_FILE_BYTES) {
    *error = "the font's " + std::to_string(font.glyphs.size()) + " glyphs in a " + std::to_string(cell.width) +
             " by " + std::to_string(cell.height) + " cell make more than the " +
             std::to_string(FONT_MAX_FILE_BYTES >> 20) + " MiB a font file may have";
    return -1;
  }
  const bool table = font.unicode;
  std::vector<long> slot_of(font.glyphs.size(), -1);
  for (uint32_t s = 0; s < count; s++)
    if (slots.glyph_of[s] >= 0) slot_of[size_t(slots.glyph_of[s])] = long(s);

  std::vector<unsigned char> out;
  if (v.psf1) {
    const bool sequences = table && !font.sequences.empty();
    out = {PSF1_MAGIC[0], PSF1_MAGIC[1],
           uint8_t((count == CONSOLE_MAX_GLYPHS ? PSF1_MODE512 : 0) | (table ? PSF1_MODEHASTAB : 0) |
                   (sequences ? PSF1_MODESEQ : 0)),
           uint8_t(cell.height)};
  } else {
    out.assign(std::begin(PSF2_MAGIC), std::end(PSF2_MAGIC));
    const uint32_t header[] = {0, PSF2_HEADER_SIZE, table ? PSF2_HAS_UNICODE_TABLE : 0, count, uint32_t(charsize),
                               uint32_t(cell.height), uint32_t(cell.width)};
    for (uint32_t h : header)
      for (int b = 0; b < 4; b++) out.push_back(uint8_t(h >> (8 * b)));
  }
  const size_t glyphs_at = out.size();
  out.resize(glyphs_at + size_t(count) * size_t(charsize), 0);
  long outside = 0, narrower = 0, shorter = 0;
  for (uint32_t s = 0; s < count; s++) {
    if (slots.glyph_of[s] < 0) continue;
    const GLYPH& g = font.glyphs[size_t(slots.glyph_of[s])];
    outside += draw_glyph(g, cell, row_bytes, out.data() + glyphs_at + size_t(s) * size_t(charsize));
    narrower += g.advance < cell.width;
    shorter += g.height < cell.height;
  }

  long lost_codes = 0;
  if (table) {
    // Each slot's entry: its glyph's codes, then its sequences, then the end mark.
    // The codes go in the order the source listed them (a table read comes back
    // as it was, repeats and all), then any others in code order.
    std::vector<std::vector<uint32_t>> codes_of(count);
    const auto slot_for = [&](const FONT_CODE& c) {
      const long s = c.glyph < font.glyphs.size() ? slot_of[c.glyph] : -1;
      return s < 0 || c.code > LAST_UNICODE || (v.psf1 && c.code >= 0xfffe) ? -1 : s;
    };
    std::vector<char> placed(font.codes.size(), 0);
    for (const FONT_CODE& l : font.listed) {
      const auto it = std::lower_bound(font.codes.begin(), font.codes.end(), l.code,
                                       [](const FONT_CODE& c, uint32_t code) { return c.code < code; });
      if (it == font.codes.end() || it->code != l.code || it->glyph != l.glyph || slot_for(l) < 0) continue;
      codes_of[size_t(slot_for(l))].push_back(l.code);
      placed[size_t(it - font.codes.begin())] = 1;
    }
    for (size_t i = 0; i < font.codes.size(); i++) {
      if (placed[i]) continue;
      const long s = slot_for(font.codes[i]);
      if (s < 0) {
        lost_codes++;
        continue;
      }
      codes_of[size_t(s)].push_back(font.codes[i].code);
    }
    std::vector<std::vector<const FONT_SEQUENCE*>> sequences_of(count);
    for (const FONT_SEQUENCE& q : font.sequences) {
      const long s = q.glyph < font.glyphs.size() ? slot_of[q.glyph] : -1;
      bool fits = s >= 0 && !q.codes.empty();
      for (uint32_t cp : q.codes) fits = fits && cp <= LAST_UNICODE && !(v.psf1 && cp >= 0xfffe);
      if (fits)
        sequences_of[size_t(s)].push_back(&q);
      else
        lost_codes++;
    }
    for (uint32_t s = 0; s < count; s++) {
      for (uint32_t cp : codes_of[s]) v.psf1 ? put_le16(out, cp) : put_utf8(out, cp);
      for (const FONT_SEQUENCE* q : sequences_of[s]) {
        v.psf1 ? put_le16(out, 0xfffe) : out.push_back(0xfe);
        for (uint32_t cp : q->codes) v.psf1 ? put_le16(out, cp) : put_utf8(out, cp);
      }
      v.psf1 ? put_le16(out, 0xffff) : out.push_back(0xff);
    }
  } else {
    // No table: a glyph's place is its code, so any other code it has is lost.
    for (const FONT_CODE& c : font.codes)
      if (c.glyph >= font.glyphs.size() || slot_of[c.glyph] != long(c.code)) lost_codes++;
  }

  long left_out = 0;
  for (size_t g = 0; g < font.glyphs.size(); g++) left_out += slot_of[g] < 0;
  if (left_out)
    note(FORMAT_COUNT(left_out, "glyph", "glyphs") + " of the font's " + std::to_string(font.glyphs.size()) +
         " are left out: " + (v.psf1 ? "PSF1 holds at most 512" : "a PSF2 of ours holds at most 65536"));
  if (font.glyphs.size() > CONSOLE_MAX_GLYPHS && !v.psf1)
    note("the font has " + std::to_string(font.glyphs.size()) + " glyphs; the console takes at most 512");
  if (slots.padding)
    note(FORMAT_COUNT(slots.padding, "blank glyph", "blank glyphs") + ", mapped to no character, pad the font to the " +
         std::to_string(count) + " glyphs the console takes");
  if (lost_codes)
    note(FORMAT_COUNT(lost_codes, "code or sequence", "codes or sequences") +
         (table ? (v.psf1 ? " beyond PSF1's 16-bit table" : " beyond Unicode")
                : " that are not their glyph's place (a font without a Unicode table is indexed by code)") +
         (lost_codes == 1 ? " is left out" : " are left out"));
  if (box.left < 0)
    note("the cell starts " + FORMAT_COUNT(-box.left, "pixel", "pixels") +
         " left of the origin; PSF has no origin, so those columns read back as the cell's first");
  if (v.psf1 && box.width > PSF1_WIDTH)
    note("the font's " + std::to_string(box.width) + "-pixel cell is cut to PSF1's 8");
  if (box.height > cell.height)
    note("the font's " + std::to_string(box.height) + "-row cell is cut to " + std::to_string(cell.height) + " rows");
  if (!v.psf1 && box.width > cell.width)
    note("the font's " + std::to_string(box.width) + "-pixel cell is cut to " + std::to_string(cell.width));
  if (outside) note(FORMAT_COUNT(outside, "ink pixel", "ink pixels") + " outside the cell cut");
  if (narrower)
    note(FORMAT_COUNT(narrower, "glyph", "glyphs") + " narrower than the " + std::to_string(cell.width) +
         "-pixel cell " + (narrower == 1 ? "is" : "are") + " padded to its width");
  if (shorter)
    note(FORMAT_COUNT(shorter, "glyph", "glyphs") + " shorter than the " + std::to_string(cell.height) + "-row cell " +
         (shorter == 1 ? "is" : "are") + " padded with blank rows");
  if (font.ascent + font.descent != cell.height)
    note("the font's height of " + FORMAT_COUNT(font.ascent + font.descent, "row", "rows") + " becomes the " +
         std::to_string(cell.height) + "-row cell");
  if (out.size() > KBD_LARGEST_FONT_BYTES)
    note("the font's " + std::to_string(cell.width) + " by " + std::to_string(cell.height) + " cell makes a file of " +
         std::to_string(out.size()) + " bytes; kbd's setfont reads at most " + std::to_string(KBD_LARGEST_FONT_BYTES));
  files->push_back({path, std::move(out), std::move(notes)});
  return 0;
}

}  // namespace

bool PSF_SNIFF(std::span<const unsigned char> bytes) {
  return starts_with(bytes, PSF2_MAGIC) || starts_with(bytes, PSF1_MAGIC);
}

int PSF_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, FONT* font, std::string* error) {
  LAYOUT l;
  if (layout_of(bytes, &l, error) != 0) return -1;
  *font = FONT{};
  font->unicode = l.table;
  if (l.table) {
    if (read_table(bytes, l, font, error) != 0) return -1;
  }
  const int descent = descent_from_a(bytes, l, *font);
  font->ascent = l.height - descent;
  font->descent = descent;
  font->glyphs.reserve(size_t(l.count));
  const size_t glyph_bytes = size_t(l.height) * size_t(l.row_bytes);
  const unsigned char last_mask = uint8_t(0xff << ((8 - l.width % 8) % 8));
  for (uint64_t g = 0; g < l.count; g++) {
    GLYPH glyph = GLYPH_BLANK(l.width, l.height);
    glyph.advance = l.width;
    glyph.y_off = -descent;
    const unsigned char* src = bytes.data() + l.glyphs_at + size_t(g) * glyph_bytes;
    std::copy(src, src + glyph_bytes, glyph.rows.begin());
    // Bits past the width are padding, not ink.
    for (int y = 0; y < l.height; y++) glyph.rows[size_t(y + 1) * size_t(l.row_bytes) - 1] &= last_mask;
    if (l.table)
      FONT_ADD_UNMAPPED(font, std::move(glyph));
    else
      FONT_ADD_GLYPH(font, std::move(glyph), uint32_t(g));
  }
  font->properties.push_back({"psf-version", l.psf1 ? "1" : "2"});
  font->properties.push_back({l.psf1 ? "psf1-mode" : "psf2-flags", std::to_string(l.mode)});
  font->properties.push_back({"psf-table", l.table ? "yes" : "no"});
  // A code listed twice for one glyph is one mapping; for two glyphs the first keeps it.
  std::stable_sort(font->codes.begin(), font->codes.end(),
                   [](const FONT_CODE& a, const FONT_CODE& b) { return a.code < b.code; });
  long shared = 0;
  for (size_t i = 1; i < font->codes.size(); i++)
    shared += font->codes[i].code == font->codes[i - 1].code && font->codes[i].glyph != font->codes[i - 1].glyph;
  FONT_INDEX(font);
  if (shared)
    font->notes.push_back("psf: " + FORMAT_COUNT(shared, "code is", "codes are") +
                          " given to a second glyph too; the first glyph keeps each");
  (void)options;
  return 0;
}

int PSF2_WRITE(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
               std::vector<FORMAT_FILE>* files, std::string* error) {
  (void)options;
  return psf_write(font, path, VARIANT{false}, files, error);
}

int PSF1_WRITE(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
               std::vector<FORMAT_FILE>* files, std::string* error) {
  (void)options;
  return psf_write(font, path, VARIANT{true}, files, error);
}
