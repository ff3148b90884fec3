// GNU Unifont .hex: one glyph a line, "CODE:" and 16 rows of 1 to 4 bytes in
// hex, codes up to U+10FFFF. Always 16 rows with the baseline 2 rows above the
// bottom; read whole, and written whole with every glyph padded to 8, 16, 24
// or 32 pixels and the font's line bottom on the bottom row.
#include "formats/formats.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr int HEX_ROWS = 16, HEX_DROP = 2, HEX_MAX_WIDTH = 32;
constexpr long HEX_LAST_CODE = 0x10ffff;

// bits points into the text given to parse_line, so a HEX_LINE must not outlive that buffer.
struct HEX_LINE {
  long code = 0;
  std::string_view bits;  // the glyph's digits, 16 rows of bits.size() / 16
};

// Returns -1 so that a caller can report and leave in one statement.
int fail(std::string* error, long line, std::string reason) {
  *error = "line " + std::to_string(line) + ": " + reason;
  return -1;
}

// 1: a glyph in *out; 0: a blank line; -1: malformed.
int parse_line(std::string_view text, long number, HEX_LINE* out, std::string* error) {
  // A line ended by CR LF, or with blanks after its digits (a hand edit), reads as hex2bdf reads it.
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return 0;
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return fail(error, number, "no ':' after the code");
  // Six digits at most keep the sum below within 0xFFFFFF, so it cannot overflow before the test
  // against the last code.
  if (colon == 0 || colon > 6) return fail(error, number, "the code before ':' is not 1 to 6 hex digits");
  long code = 0;
  for (size_t k = 0; k < colon; k++) {
    const int d = FORMAT_HEX_DIGIT(text[k]);
    if (d < 0) return fail(error, number, std::string("bad hex digit '") + text[k] + "' in the code");
    code = code * 16 + d;
  }
  if (code > HEX_LAST_CODE)
    return fail(error, number, "code " + std::string(text.substr(0, colon)) +
                                   " is beyond U+10FFFF, the last Unicode code point");
  const std::string_view bits = text.substr(colon + 1);
  // Digits are checked before their count, so a stray character is reported as itself and not as a
  // wrong length. glyph_of relies on this check and tests nothing again.
  for (char c : bits)
    if (FORMAT_HEX_DIGIT(c) < 0)
      return fail(error, number, std::string("bad hex digit '") + (c >= 32 && c < 127 ? c : '?') + "'");
  // Each byte of width costs 16 rows of 2 digits, hence the multiples of 32: 96 digits are 3 bytes
  // a row, 24 pixels.
  if (bits.empty() || bits.size() % 32 != 0 || bits.size() > 128)
    return fail(error, number,
                std::to_string(bits.size()) +
                    " hex digits; a glyph has 32 (8 by 16), 64 (16 by 16), 96 (24 by 16) or 128 (32 by 16)");
  *out = {code, bits};
  return 1;
}

// Takes only digits that parse_line accepted. A digit is 4 pixels and there are 16 rows, so the
// width is digits / 16 * 4, or digits / 4: 64 digits make 16 pixels.
GLYPH glyph_of(std::string_view bits) {
  GLYPH g = GLYPH_BLANK(int(bits.size() / 4), HEX_ROWS);
  g.advance = g.width;
  g.y_off = -HEX_DROP;
  // Rows of whole bytes: the digits are the row bytes in order, two a byte.
  for (size_t b = 0; b < g.rows.size(); b++)
    g.rows[b] = uint8_t(FORMAT_HEX_DIGIT(bits[2 * b]) << 4 | FORMAT_HEX_DIGIT(bits[2 * b + 1]));
  return g;
}

// The lowest and the highest row with ink, from the baseline (y up); `none` when blank.
int lowest_ink(const GLYPH& g, const GLYPH_BOX& ink, int none) {
  // ink.bottom is one past the last inked row: with y_off -2, height 16 and bottom 14 the lowest
  // ink is at 0, the row just above the baseline.
  return ink.empty() ? none : g.y_off + g.height - ink.bottom;
}

// ink.top is the first inked row itself, hence the extra 1: y_off -2, height 16 and top 2 give 11.
int highest_ink(const GLYPH& g, const GLYPH_BOX& ink, int none) {
  return ink.empty() ? none : g.y_off + g.height - 1 - ink.top;
}

std::string code_label(uint32_t code) {
  char text[24];
  std::snprintf(text, sizeof text, "U+%04X", unsigned(code));
  return text;
}

}  // namespace

// Judges the first line alone, so a file that opens with a blank line is not recognised here,
// though HEX_READ would skip that line.
bool HEX_SNIFF(std::span<const unsigned char> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(bytes.size(), 256));
  const std::string_view first = text.substr(0, text.find('\n'));
  HEX_LINE line;
  std::string ignored;
  // A first line cut by the 256-byte look could only be a longer, stranger glyph.
  return first.size() < text.size() || text.size() == bytes.size() ? parse_line(first, 1, &line, &ignored) == 1
                                                                   : false;
}

int HEX_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, FONT* font, std::string* error) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  *font = FONT{};
  // One bit for every possible code; parse_line has bounded the code, so the index is always in
  // range.
  std::vector<bool> seen(size_t(HEX_LAST_CODE) + 1, false);
  long glyphs = 0, number = 0, repeats = 0;
  for (size_t at = 0; at < text.size();) {
    // Without a final newline find gives npos, which min turns into the end of the text; at then
    // passes the end and the loop stops.
    const size_t end = std::min(text.find('\n', at), text.size());
    HEX_LINE line;
    const int rv = parse_line(text.substr(at, end - at), ++number, &line, error);
    at = end + 1;
    if (rv < 0) return -1;
    if (rv == 0) continue;
    // Counted before the test for repeats, so repeated lines use up the limit too.
    if (++glyphs > FONT_MAX_GLYPHS)
      return fail(error, number, "more than " + std::to_string(FONT_MAX_GLYPHS) + " glyphs");
    if (seen[size_t(line.code)]) {
      repeats++;
      continue;
    }
    seen[size_t(line.code)] = true;
    FONT_ADD_GLYPH(font, glyph_of(line.bits), uint32_t(line.code));
  }
  if (glyphs == 0) {
    *error = "no glyphs";
    return -1;
  }
  // 14 rows above and 2 below, matching the y_off that glyph_of gives each glyph.
  font->ascent = HEX_ROWS - HEX_DROP;
  font->descent = HEX_DROP;
  if (repeats)
    font->notes.push_back("hex: " + FORMAT_COUNT(repeats, "line repeats", "lines repeat") +
                          " a code given before; the first glyph of each code is kept");
  FONT_INDEX(font);
  (void)options;
  return 0;
}

// Works in two passes: the first measures every glyph that has a code and refuses what cannot fit,
// the second draws from those measurements. *files is touched only at the end, so a refusal adds
// nothing to it.
int HEX_WRITE(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
              std::vector<FORMAT_FILE>* files, std::string* error) {
  const auto too_big = [&](const std::string& what) {
    *error = what + "; .hex holds glyphs up to 32 pixels wide and 16 rows high";
    return -1;
  };
  const int line = font.ascent + font.descent;
  if (line > HEX_ROWS) return too_big("the font is " + std::to_string(line) + " rows high");
  // The bottom row of .hex is the font's line bottom, or the lowest ink below it.
  // Each glyph's ink box, found once for the rows and the columns below.
  std::vector<GLYPH_BOX> inks(font.glyphs.size());
  for (size_t i = 0; i < font.glyphs.size(); i++) inks[i] = GLYPH_INK_BOX(font.glyphs[i]);
  // Only glyphs with a code can lower this. With descent 2 and ink reaching -3, bottom becomes -3;
  // a blank glyph hands back the current bottom and changes nothing.
  int bottom = -std::max(font.descent, 0);
  for (const FONT_CODE& c : font.codes)
    if (c.glyph < font.glyphs.size()) bottom = std::min(bottom, lowest_ink(font.glyphs[c.glyph], inks[c.glyph], bottom));
  struct PLACED {
    int width, shift;
  };
  std::vector<PLACED> placed(font.glyphs.size(), PLACED{0, 0});
  std::vector<bool> used(font.glyphs.size(), false);
  long moved = 0, padded = 0, shorter = 0, beyond = 0;
  for (const FONT_CODE& c : font.codes) {
    // A glyph shared by several codes is measured and counted once, under its first code.
    if (c.glyph >= font.glyphs.size() || used[c.glyph]) continue;
    used[c.glyph] = true;
    const GLYPH& g = font.glyphs[c.glyph];
    const GLYPH_BOX& ink = inks[c.glyph];
    // With bottom at -2 the top row is 13, so ink at 14 would need 17 rows and is refused. A blank
    // glyph yields bottom and always passes.
    if (const int top = highest_ink(g, ink, bottom); top >= bottom + HEX_ROWS)
      return too_big("the glyph for " + code_label(c.code) + " reaches " + std::to_string(top - bottom + 1) +
                     " rows above the font's bottom");
    const int first = ink.left, end = ink.right;
    // .hex has no bearings: ink left of the origin moves right to column 0.
    const int shift = end > first && g.x_off + first < 0 ? -(g.x_off + first) : 0;
    // The advance or the end of the shifted ink, whichever is further: advance 8, x_off -1 and ink
    // columns 0 to 9 (one past) shift by 1 and need 9 pixels.
    const int wide = std::max(g.advance, end > first ? g.x_off + end + shift : 0);
    if (wide > HEX_MAX_WIDTH) return too_big("the glyph for " + code_label(c.code) + " is " + std::to_string(wide) + " pixels wide");
    // Rounds up to whole bytes, 9 to 16, with 8 as the least even for an advance of 0. The limit
    // above keeps this within the 4 bytes of a row in the buffer below.
    const int width = std::max(8, (wide + 7) / 8 * 8);
    placed[c.glyph] = {width, shift};
    moved += shift > 0;
    padded += g.advance != width;
    shorter += g.height < HEX_ROWS;
  }
  FORMAT_TEXT out;
  // An 8-pixel line takes 38 bytes with a four-digit code: 5 for the label, 32 digits and the
  // newline.
  out.bytes.reserve(font.codes.size() * 40);
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  unsigned char rows[HEX_ROWS][HEX_MAX_WIDTH / 8];
  for (const FONT_CODE& c : font.codes) {
    if (c.glyph >= font.glyphs.size()) continue;
    // The glyph stays marked as used, so it is reported through its code and not among the glyphs
    // without one.
    if (c.code > uint32_t(HEX_LAST_CODE)) {
      beyond++;
      continue;
    }
    const GLYPH& g = font.glyphs[c.glyph];
    const PLACED p = placed[c.glyph];
    char label[16];
    std::snprintf(label, sizeof label, "%04X:", unsigned(c.code));
    out += label;
    // The buffer is shared by all glyphs, so ink of the previous one must be cleared.
    std::fill(&rows[0][0], &rows[0][0] + sizeof rows, 0);
    for (int y = 0; y < g.height; y++) {
      // Turns the source row into a height above the baseline, then counts up from row 15, which
      // holds bottom. With bottom -2, height 0 lands on row 13 and height 13 on row 0.
      const int row = HEX_ROWS - 1 - (g.y_off + g.height - 1 - y - bottom);
      // Only blank rows of the box can fall outside, since the first pass held all ink between
      // bottom and the top row.
      if (row < 0 || row >= HEX_ROWS) continue;
      for (int x = 0; x < g.width; x++) {
        const int col = g.x_off + x + p.shift;
        // The leftmost pixel is the top bit: column 10 sets 0x20 in byte 1.
        if (col >= 0 && col < p.width && GLYPH_INK(g, x, y)) rows[row][col / 8] |= uint8_t(0x80 >> (col % 8));
      }
    }
    // Writes just the bytes of this glyph's width, high digit first, the order glyph_of reads
    // back.
    for (int r = 0; r < HEX_ROWS; r++)
      for (int b = 0; b < p.width / 8; b++) {
        out += DIGITS[rows[r][b] >> 4];
        out += DIGITS[rows[r][b] & 15];
      }
    out += '\n';
  }
  // Also reached when every code lies beyond U+10FFFF.
  if (out.empty()) {
    *error = "the font has no glyph with a code; .hex keys every glyph by its code";
    return -1;
  }
  std::vector<std::string> notes;
  const auto note = [&](const std::string& text) { notes.push_back("hex: " + text); };
  const long unmapped = long(std::count(used.begin(), used.end(), false));
  if (unmapped)
    note(FORMAT_COUNT(unmapped, "glyph", "glyphs") + " with no code " + (unmapped == 1 ? "is" : "are") +
         " left out: .hex keys every glyph by its code");
  if (!font.sequences.empty())
    note(FORMAT_COUNT(long(font.sequences.size()), "sequence", "sequences") + " of codes left out: .hex maps single codes");
  if (beyond) note(FORMAT_COUNT(beyond, "code", "codes") + " beyond U+10FFFF left out");
  if (!font.unicode) note("the font's codes are not Unicode but are written as they are");
  if (moved)
    note(FORMAT_COUNT(moved, "glyph", "glyphs") + " with ink left of the origin " + (moved == 1 ? "is" : "are") +
         " moved right to start at it: .hex has no bearings");
  if (padded)
    note(FORMAT_COUNT(padded, "glyph", "glyphs") + " padded to the 8, 16, 24 or 32 pixels .hex holds");
  if (shorter)
    note(FORMAT_COUNT(shorter, "glyph", "glyphs") + " shorter than 16 rows " + (shorter == 1 ? "is" : "are") +
         " padded with blank rows");
  if (line != HEX_ROWS)
    note("the font's height of " + FORMAT_COUNT(line, "row", "rows") + " becomes the 16 rows of .hex");
  // A reader takes the bottom row as 2 below the baseline, so a font written with bottom -3 comes
  // back one row higher.
  if (-bottom != HEX_DROP)
    note("the font's drop is " + FORMAT_COUNT(-bottom, "row", "rows") + "; .hex puts the baseline 2 rows above the bottom");
  files->push_back({path, std::move(out.bytes), std::move(notes)});
  (void)options;
  return 0;
}
