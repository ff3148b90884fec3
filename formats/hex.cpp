// GNU Unifont .hex: one glyph a line, "CODE:" and 16 rows of 1 to 4 bytes in
// hex. Always 16 rows with the baseline 2 rows above the bottom.
#include "formats/formats.h"
#include "formats/glyph_fit.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

constexpr int HEX_ROWS = 16, HEX_DROP = 2, HEX_MAX_WRITTEN = 16;
constexpr long HEX_LAST_CODE = 0x10ffff;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct HEX_LINE {
  long code = 0;
  std::string_view bits;  // the glyph's digits, 16 rows of bits.size() / 16
};

int fail(std::string* error, long line, std::string reason) {
  *error = "line " + std::to_string(line) + ": " + reason;
  return -1;
}

// 1: a glyph in *out; 0: a blank line; -1: malformed.
int parse_line(std::string_view text, long number, HEX_LINE* out, std::string* error) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (text.find_first_not_of(" \t") == std::string_view::npos) return 0;
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return fail(error, number, "no ':' after the code");
  if (colon == 0 || colon > 6) return fail(error, number, "the code before ':' is not 1 to 6 hex digits");
  long code = 0;
  for (size_t k = 0; k < colon; k++) {
    const int d = hex_digit(text[k]);
    if (d < 0) return fail(error, number, std::string("bad hex digit '") + text[k] + "' in the code");
    code = code * 16 + d;
  }
  if (code > HEX_LAST_CODE) return fail(error, number, "code beyond U+10FFFF");
  const std::string_view bits = text.substr(colon + 1);
  for (char c : bits)
    if (hex_digit(c) < 0)
      return fail(error, number, std::string("bad hex digit '") + (c >= 32 && c < 127 ? c : '?') + "'");
  if (bits.empty() || bits.size() % 32 != 0 || bits.size() > 128)
    return fail(error, number,
                std::to_string(bits.size()) + " hex digits; a glyph has 32 (8 by 16) or 64 (16 by 16)");
  *out = {code, bits};
  return 1;
}

bool bit_of(std::string_view bits, int x, int y) {
  const size_t per_row = bits.size() / HEX_ROWS;
  return (hex_digit(bits[size_t(y) * per_row + size_t(x / 4)]) >> (3 - x % 4)) & 1;
}

}  // namespace

bool HEX_SNIFF(std::span<const unsigned char> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(bytes.size(), 256));
  const std::string_view first = text.substr(0, text.find('\n'));
  HEX_LINE line;
  std::string ignored;
  // A first line cut by the 256-byte look could only be a longer, stranger glyph.
  return first.size() < text.size() || text.size() == bytes.size() ? parse_line(first, 1, &line, &ignored) == 1
                                                                   : false;
}

int HEX_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, CELL_FONT* font, std::string* error) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  bool mapped[96] = {};
  long glyphs = 0, number = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    HEX_LINE line;
    const int rv = parse_line(text.substr(at, end - at), ++number, &line, error);
    at = end + 1;
    if (rv < 0) return -1;
    if (rv == 0) continue;
    if (++glyphs > FONT_MAX_GLYPHS)
      return fail(error, number, "more than " + std::to_string(FONT_MAX_GLYPHS) + " glyphs");
    if (line.code < FONT_FIRST || line.code > FONT_LAST || mapped[line.code - FONT_FIRST]) continue;
    const int code = int(line.code), width = int(line.bits.size() / 4);
    mapped[code - FONT_FIRST] = true;
    FONT_SET_SIZE(*font, code, width, HEX_ROWS);
    for (int y = 0; y < HEX_ROWS; y++)
      for (int x = 0; x < width; x++)
        if (bit_of(line.bits, x, y)) FONT_SET_PIXEL(*font, code, x, PXT_CELL_ROWS - HEX_ROWS + y, true);
  }
  if (glyphs == 0) {
    *error = "no glyphs";
    return -1;
  }
  font->max_y = HEX_ROWS;
  font->drop = HEX_DROP;
  NOTE_MISSING_CODES(font, mapped, "hex");
  const long kept = long(std::count(std::begin(mapped), std::end(mapped), true));
  if (glyphs > kept)
    font->notes.push_back("hex: " + std::to_string(glyphs - kept) +
                          " glyphs stand for no code from 32 to 127 (or repeat one) and are left out");
  (void)options;
  return 0;
}

int HEX_WRITE(const CELL_FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
              std::vector<FORMAT_FILE>* files, std::string* error) {
  const auto too_big = [&](const std::string& what) {
    *error = what + "; .hex holds glyphs up to 16 pixels wide and 16 rows high";
    return -1;
  };
  if (font.max_y > HEX_MAX_WRITTEN) return too_big("the font is " + std::to_string(font.max_y) + " rows high");
  int narrower = 0, shorter = 0;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    const int wide = std::max(FONT_WIDTH(font, c), GLYPH_INK_WIDTH(font, c));
    if (wide > HEX_MAX_WRITTEN)
      return too_big("character " + std::to_string(c) + " is " + std::to_string(wide) + " pixels wide");
    if (FONT_HEIGHT(font, c) > HEX_MAX_WRITTEN)
      return too_big("character " + std::to_string(c) + " is " + std::to_string(FONT_HEIGHT(font, c)) + " rows high");
    narrower += FONT_WIDTH(font, c) != (wide > 8 ? 16 : 8);
    shorter += FONT_HEIGHT(font, c) < HEX_ROWS;
  }
  std::string out;
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    const int width = std::max(FONT_WIDTH(font, c), GLYPH_INK_WIDTH(font, c)) > 8 ? 16 : 8;
    out += {DIGITS[c >> 12 & 15], DIGITS[c >> 8 & 15], DIGITS[c >> 4 & 15], DIGITS[c & 15], ':'};
    // Row r of the glyph is the font's row 32 + r: every glyph stands on the bottom row.
    for (int y = 0; y < HEX_ROWS; y++)
      for (int x = 0; x < width; x += 4) {
        int nibble = 0;
        for (int k = 0; k < 4; k++)
          if (GLYPH_DRAWN(font, c, x + k, PXT_CELL_ROWS - HEX_ROWS + y)) nibble |= 8 >> k;
        out += DIGITS[nibble];
      }
    out += '\n';
  }
  std::vector<std::string> notes;
  if (narrower)
    notes.push_back("hex: " + std::to_string(narrower) + " characters are padded to the 8 or 16 pixels .hex holds");
  if (shorter)
    notes.push_back("hex: " + std::to_string(shorter) + " characters shorter than 16 rows are padded with blank rows above");
  if (font.max_y != HEX_ROWS)
    notes.push_back("hex: the font's height of " + std::to_string(font.max_y) + " rows becomes the 16 rows of .hex");
  if (font.drop != HEX_DROP)
    notes.push_back("hex: the font's drop is " + std::to_string(font.drop) +
                    " rows; .hex puts the baseline 2 rows above the bottom");
  files->push_back({path, std::vector<unsigned char>(out.begin(), out.end()), std::move(notes)});
  (void)options;
  return 0;
}
