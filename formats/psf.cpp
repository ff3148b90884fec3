// PSF, the Linux console's font: PSF1 and PSF2 read (glyphs found through the
// Unicode table when there is one, else glyph index = code), PSF2 written with
// 256 glyphs, codes 32 to 127 in their places, and a Unicode table.
#include "formats/formats.h"
#include "formats/glyph_fit.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr unsigned char PSF1_MAGIC[] = {0x36, 0x04};
constexpr unsigned char PSF2_MAGIC[] = {0x72, 0xb5, 0x4a, 0x86};
constexpr int PSF1_MODE512 = 0x01, PSF1_MODEHASTAB = 0x02, PSF1_MODESEQ = 0x04;
constexpr uint32_t PSF2_HAS_UNICODE_TABLE = 1;
constexpr int PSF2_HEADER_SIZE = 32;
constexpr int PSF2_WRITTEN_GLYPHS = 256;
constexpr size_t KBD_LARGEST_FONT_BYTES = 65536;  // what kbd's setfont and psf tools read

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
};

int fail(std::string* error, std::string reason) {
  *error = std::move(reason);
  return -1;
}

int psf1_layout(Bytes bytes, LAYOUT* l, std::string* error) {
  if (bytes.size() < 4) return fail(error, "PSF1 header truncated");
  const int mode = bytes[2];
  l->psf1 = true;
  l->count = mode & PSF1_MODE512 ? 512 : 256;
  l->table = mode & (PSF1_MODEHASTAB | PSF1_MODESEQ);
  l->width = 8;
  l->row_bytes = 1;
  l->height = bytes[3];
  l->glyphs_at = 4;
  return 0;
}

int psf2_layout(Bytes bytes, LAYOUT* l, std::string* error) {
  if (bytes.size() < size_t(PSF2_HEADER_SIZE)) return fail(error, "PSF2 header truncated");
  const uint32_t header = le32(bytes, 8), flags = le32(bytes, 12), count = le32(bytes, 16),
                 charsize = le32(bytes, 20), height = le32(bytes, 24), width = le32(bytes, 28);
  if (header < uint32_t(PSF2_HEADER_SIZE) || header > bytes.size())
    return fail(error, "PSF2 header size " + std::to_string(header) + " lies outside the file");
  if (width == 0 || height == 0) return fail(error, "PSF2 glyphs of no width or no height");
  if (width > uint32_t(FONT_MAX_WIDTH))
    return fail(error, "PSF2 glyphs are " + std::to_string(width) + " pixels wide, more than 64");
  if (height > uint32_t(FONT_MAX_ROWS))
    return fail(error, "PSF2 glyphs are " + std::to_string(height) + " rows high, more than 48");
  const uint32_t row_bytes = (width + 7) / 8;
  if (charsize != height * row_bytes)
    return fail(error, "PSF2 glyph size " + std::to_string(charsize) + " bytes does not match " +
                           std::to_string(width) + " by " + std::to_string(height) + " pixels");
  l->glyphs_at = header;
  l->count = count;
  l->width = int(width);
  l->height = int(height);
  l->row_bytes = int(row_bytes);
  l->table = flags & PSF2_HAS_UNICODE_TABLE;
  return 0;
}

int layout_of(Bytes bytes, LAYOUT* l, std::string* error) {
  const int rv = starts_with(bytes, PSF2_MAGIC) ? psf2_layout(bytes, l, error)
                 : starts_with(bytes, PSF1_MAGIC) ? psf1_layout(bytes, l, error)
                                                  : fail(error, "not a PSF font (no PSF1 or PSF2 signature)");
  if (rv != 0) return rv;
  if (l->height == 0) return fail(error, "PSF1 glyphs of no height");
  if (l->height > FONT_MAX_ROWS)
    return fail(error, "PSF1 glyphs are " + std::to_string(l->height) + " rows high, more than 48");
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

// The glyph index of each code 32..127 from the Unicode table (-1: none).
// Sequences (after the separator) name no single character and are skipped.
int read_table(Bytes bytes, const LAYOUT& l, int glyph_of[96], std::string* error) {
  size_t at = l.table_at;
  const size_t unit = l.psf1 ? 2 : 1;
  for (uint64_t g = 0; g < l.count; g++) {
    bool sequence = false;
    for (;;) {
      if (at + unit > bytes.size())
        return fail(error, "the Unicode table ends at glyph " + std::to_string(g) + " of " + std::to_string(l.count));
      long cp;
      if (l.psf1) {
        cp = bytes[at] | bytes[at + 1] << 8;
        at += 2;
        if (cp == 0xffff) break;
        if (cp == 0xfffe) sequence = true;
      } else {
        if (bytes[at] == 0xff) {
          at++;
          break;
        }
        if (bytes[at] == 0xfe) {
          at++;
          sequence = true;
          continue;
        }
        cp = utf8_next(bytes, &at);
        if (cp < 0) return fail(error, "the Unicode table holds bad UTF-8 at byte " + std::to_string(at));
      }
      if (!sequence && cp >= FONT_FIRST && cp <= FONT_LAST && glyph_of[cp - FONT_FIRST] < 0)
        glyph_of[cp - FONT_FIRST] = int(g);
    }
  }
  return 0;
}

}  // namespace

bool PSF_SNIFF(std::span<const unsigned char> bytes) {
  return starts_with(bytes, PSF2_MAGIC) || starts_with(bytes, PSF1_MAGIC);
}

int PSF_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, CELL_FONT* font, std::string* error) {
  LAYOUT l;
  if (layout_of(bytes, &l, error) != 0) return -1;
  int glyph_of[96];
  std::fill(std::begin(glyph_of), std::end(glyph_of), -1);
  if (l.table) {
    if (read_table(bytes, l, glyph_of, error) != 0) return -1;
  } else {
    for (int c = FONT_FIRST; c <= FONT_LAST; c++)
      if (uint64_t(c) < l.count) glyph_of[c - FONT_FIRST] = c;
  }
  font->max_y = l.height;
  bool mapped[96] = {};
  std::vector<bool> used(size_t(l.count), false);
  const size_t glyph_bytes = size_t(l.height) * size_t(l.row_bytes);
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    const int g = glyph_of[c - FONT_FIRST];
    if (g < 0) continue;
    mapped[c - FONT_FIRST] = used[size_t(g)] = true;
    const unsigned char* glyph = bytes.data() + l.glyphs_at + size_t(g) * glyph_bytes;
    FONT_SET_SIZE(*font, c, l.width, l.height);
    // Only the font's width: padding bits past it would be drawn by the renderer.
    for (int y = 0; y < l.height; y++)
      for (int x = 0; x < l.width; x++)
        if (glyph[size_t(y) * size_t(l.row_bytes) + size_t(x / 8)] & (0x80 >> (x % 8)))
          FONT_SET_PIXEL(*font, c, x, PXT_CELL_ROWS - l.height + y, true);
  }
  font->drop = FONT_DROP_FROM_A(*font);
  NOTE_MISSING_CODES(font, mapped, "psf");
  const long left_out = long(std::count(used.begin(), used.end(), false));
  if (left_out)
    font->notes.push_back("psf: " + std::to_string(left_out) + " of the font's " + std::to_string(l.count) +
                          " glyphs stand for no code from 32 to 127 and are left out");
  font->properties.push_back({"psf-version", l.psf1 ? "1" : "2"});
  (void)options;
  return 0;
}

int PSF2_WRITE(const CELL_FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
               std::vector<FORMAT_FILE>* files, std::string* error) {
  const FIXED_CELL cell = FIXED_CELL_OF(font);
  const int row_bytes = (cell.width_px + 7) / 8, charsize = cell.height_rows * row_bytes;
  std::vector<unsigned char> out(PSF2_HEADER_SIZE + size_t(PSF2_WRITTEN_GLYPHS) * size_t(charsize), 0);
  const uint32_t header[] = {0, PSF2_HEADER_SIZE, PSF2_HAS_UNICODE_TABLE, PSF2_WRITTEN_GLYPHS, uint32_t(charsize),
                             uint32_t(cell.height_rows), uint32_t(cell.width_px)};
  std::copy(std::begin(PSF2_MAGIC), std::end(PSF2_MAGIC), out.begin());
  for (size_t k = 0; k < std::size(header); k++)
    for (int b = 0; b < 4; b++) out[4 + 4 * k + size_t(b)] = uint8_t(header[k] >> (8 * b));
  // Cell row r is the font's row 48 - height + r: every glyph stands on the line bottom.
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    unsigned char* glyph = out.data() + PSF2_HEADER_SIZE + size_t(c) * size_t(charsize);
    for (int r = 0; r < cell.height_rows; r++)
      for (int x = 0; x < cell.width_px; x++)
        if (GLYPH_DRAWN(font, c, x, PXT_CELL_ROWS - cell.height_rows + r))
          glyph[r * row_bytes + x / 8] |= uint8_t(0x80 >> (x % 8));
  }
  // Codes 32..127 are their own Unicode characters (all ASCII, one byte of UTF-8).
  for (int g = 0; g < PSF2_WRITTEN_GLYPHS; g++) {
    if (g >= FONT_FIRST && g <= FONT_LAST) out.push_back(uint8_t(g));
    out.push_back(0xff);
  }
  std::vector<std::string> notes = FIXED_CELL_NOTES(font, cell, "psf");
  if (out.size() > KBD_LARGEST_FONT_BYTES)
    notes.push_back("psf: the font's " + std::to_string(cell.width_px) + " by " + std::to_string(cell.height_rows) +
                    " cell makes a file of " + std::to_string(out.size()) + " bytes; kbd's setfont reads at most " +
                    std::to_string(KBD_LARGEST_FONT_BYTES));
  files->push_back({path, std::move(out), std::move(notes)});
  (void)options;
  (void)error;
  return 0;
}
