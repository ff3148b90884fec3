// BDF 2.1 out of the whole font: every glyph with its own box, advance, SWIDTH
// and name, every property the source carried, and the XLFD name built from the
// font's real foundry, family, weight, slant, sizes and charset.
#include "formats/formats.h"
#include "formats/xlfd.h"

#include <algorithm>
#include <cstdio>

namespace {

void number_line(FORMAT_TEXT& out, const char* key, std::initializer_list<long> values) {
  out += key;
  for (long v : values) {
    out += ' ';
    out += std::to_string(v);
  }
  out += '\n';
}

// The rows of the glyph's first `width` columns; bits past them are written clear.
void bitmap(FORMAT_TEXT& out, const GLYPH& g, int width) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  const size_t row_bytes = size_t(GLYPH_ROW_BYTES(width)), stored = size_t(GLYPH_ROW_BYTES(g.width));
  const int kept = std::min(width, g.width);
  const size_t last_byte = size_t(GLYPH_ROW_BYTES(kept));
  const unsigned char last = kept % 8 ? static_cast<unsigned char>(0xFF00 >> (kept % 8)) : 0xFF;
  const size_t line = 2 * row_bytes + 1;
  out.bytes.resize(out.bytes.size() + line * size_t(g.height));
  unsigned char* at = out.bytes.data() + out.bytes.size() - line * size_t(g.height);
  for (int y = 0; y < g.height; y++) {
    for (size_t b = 0; b < row_bytes; b++) {
      unsigned char v = b < last_byte ? g.rows[size_t(y) * stored + b] : 0;
      if (b + 1 == last_byte) v &= last;
      *at++ = static_cast<unsigned char>(HEX[v >> 4]);
      *at++ = static_cast<unsigned char>(HEX[v & 15]);
    }
    *at++ = '\n';
  }
}

}  // namespace

int BDF_WRITE(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
              std::vector<FORMAT_FILE>* files, std::string* error) {
  std::vector<std::string> notes;
  const std::string family = !options.name.empty() ? options.name : !font.family.empty() ? font.family : "PXT";
  const XLFD x = XLFD_OF(font, family);
  const std::vector<XLFD_PROPERTY> properties = XLFD_PROPERTIES(font, x, true, "bdf", &notes);

  // Each code is one glyph entry (BDF has one ENCODING a glyph); a glyph no
  // code reaches is written with ENCODING -1.
  std::vector<bool> mapped(font.glyphs.size(), false);
  size_t entries = 0, too_large = 0;
  for (const FONT_CODE& c : font.codes) {
    if (c.glyph >= font.glyphs.size()) continue;
    if (c.code > 0x7FFFFFFFu) {
      too_large++;
      continue;
    }
    mapped[c.glyph] = true;
    entries++;
  }
  entries += size_t(std::count(mapped.begin(), mapped.end(), false));
  if (entries == 0) {
    *error = "the font has no glyph to write";
    return -1;
  }
  if (too_large) notes.push_back("bdf: " + FORMAT_COUNT(long(too_large), "code", "codes") + " beyond 2^31 left out");

  // Room for the whole text (no box is wider than its bitmap), so that hundreds of
  // megabytes of hex are never moved as they grow.
  size_t estimate = 4096;
  for (const GLYPH& g : font.glyphs)
    estimate += 128 + g.name.size() + size_t(g.height) * size_t(2 * GLYPH_ROW_BYTES(std::max(g.width, 1)) + 1);
  FORMAT_TEXT out;
  out.bytes.reserve(estimate);
  out += "STARTFONT 2.1\n";
  for (const std::string& comment : font.comments) {
    std::string line;
    for (char c : XLFD_CUT(comment, 900))
      if (c != '\n' && c != '\r' && c != '\0') line += c;
    out += "COMMENT " + line + "\n";
  }
  out += "FONT " + XLFD_NAME(x) + "\n";
  number_line(out, "SIZE", {(x.point_size + 5) / 10, x.res_x, x.res_y});
  const FONT_BOX box = XLFD_BOUNDS(font);
  const int box_width = std::max({box.width, font.box_width, 1});
  number_line(out, "FONTBOUNDINGBOX", {box_width, std::max(box.height, 1), box.left, box.bottom});
  out += "STARTPROPERTIES " + std::to_string(properties.size()) + "\n";
  for (const XLFD_PROPERTY& p : properties)
    out += p.key + (p.integer ? " " + p.value : " \"" + p.value + "\"") + "\n";
  out += "ENDPROPERTIES\n";
  out += "CHARS " + std::to_string(entries) + "\n";

  int names_cut = 0, backwards = 0;
  auto write_glyph = [&](const GLYPH& g, uint32_t code, bool has_code) {
    out += "STARTCHAR " + XLFD_GLYPH_NAME(g, code, has_code, font.unicode, &names_cut) + "\n";
    out += has_code ? "ENCODING " + std::to_string(code) + "\n" : "ENCODING -1\n";
    number_line(out, "SWIDTH", {XLFD_SWIDTH(g, x), 0});
    // FreeType reads a negative DWIDTH as 0, so that is what is written.
    if (g.advance < 0) backwards++;
    number_line(out, "DWIDTH", {std::max(g.advance, 0), 0});
    const int width = XLFD_BOX_WIDTH(g);
    number_line(out, "BBX", {width, g.height, g.x_off, g.y_off});
    out += "BITMAP\n";
    bitmap(out, g, width);
    out += "ENDCHAR\n";
  };
  for (const FONT_CODE& c : font.codes)
    if (c.glyph < font.glyphs.size() && c.code <= 0x7FFFFFFFu) write_glyph(font.glyphs[c.glyph], c.code, true);
  for (size_t i = 0; i < font.glyphs.size(); i++)
    if (!mapped[i]) write_glyph(font.glyphs[i], 0, false);
  out += "ENDFONT\n";
  if (backwards)
    notes.push_back("bdf: " + FORMAT_COUNT(long(backwards), "glyph that advances", "glyphs that advance") +
                    " to the left written with an advance of 0");
  if (names_cut)
    notes.push_back("bdf: " + FORMAT_COUNT(long(names_cut), "glyph name", "glyph names") + " cut to the 99 bytes X11's tools read");
  files->push_back({path, std::move(out.bytes), std::move(notes)});
  return 0;
}
