// BDF 2.1 out of the in-memory font: ascent = height - drop, descent = drop,
// each glyph its height rows high with its bottom on the line bottom, as wide as
// its width or as far as its last set pixel, whichever is more; advance = width.
#include "formats/formats.h"
#include "formats/glyph_fit.h"

#include <algorithm>
#include <cstdio>

namespace {

// Columns a glyph's bitmap needs (see GLYPH_INK_WIDTH), at least one: a
// zero-wide box is refused by some readers.
int bitmap_width(const CELL_FONT& font, int code) { return std::max(GLYPH_INK_WIDTH(font, code), 1); }

// Characters XLFD keeps out of a field. An XLFD name is at most 255 characters
// (FreeType refuses a longer one), so the family field keeps the first 180.
std::string xlfd_field(const std::string& s) {
  std::string out;
  for (char c : s.substr(0, 180)) out += (c == '-' || c == '*' || c == '?' || c == ',' || c == '"' || c < 32) ? ' ' : c;
  return out.empty() ? "PXT" : out;
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\n' || c == '\r') continue;
    out += c;
    if (c == '"') out += '"';  // BDF doubles a quote inside a string
  }
  return out + "\"";
}

void line(std::string& out, const char* format, auto... args) {
  char text[256];
  if constexpr (sizeof...(args) == 0)
    std::snprintf(text, sizeof text, "%s", format);  // a fixed line: nothing to format
  else
    std::snprintf(text, sizeof text, format, args...);
  out += text;
  out += '\n';
}

}  // namespace

int BDF_WRITE(const CELL_FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
              std::vector<FORMAT_FILE>* files, std::string* error) {
  const int descent = font.drop, ascent = font.max_y - font.drop;
  const std::string family = !options.name.empty() ? options.name : !font.name.empty() ? font.name : "PXT";
  // Average and spacing count the glyphs that advance: a width of 0 is how
  // an import leaves a character the source did not have (bdf2psf takes a
  // monospaced font only when AVERAGE_WIDTH / 10 is its width).
  int total = 0, advancing = 0, first_width = 0, widest_box = 1, top = 0;
  bool mono = true;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    const int w = FONT_WIDTH(font, c);
    if (w > 0) {
      if (advancing == 0) first_width = w;
      mono = mono && w == first_width;
      total += w;
      advancing++;
    }
    widest_box = std::max(widest_box, bitmap_width(font, c));
    top = std::max(top, FONT_HEIGHT(font, c));
  }
  const int average_tenths = advancing ? (total * 10 + advancing / 2) / advancing : 0;
  const int pixel_size = font.max_y;
  const char* spacing = mono ? "M" : "P";

  std::string out;
  line(out, "STARTFONT 2.1");
  // The name is joined, not formatted: line()'s buffer would cut a long one.
  out += "FONT -PXT-" + xlfd_field(family);
  line(out, "-Medium-R-Normal--%d-%d-72-72-%s-%d-ISO10646-1", pixel_size, pixel_size * 10, spacing, average_tenths);
  line(out, "SIZE %d 72 72", pixel_size);
  // The box of every glyph: from the line bottom up to the tallest glyph's top.
  line(out, "FONTBOUNDINGBOX %d %d 0 %d", widest_box, std::max(top, 1), -descent);
  out += "STARTPROPERTIES 17\n";
  line(out, "FOUNDRY \"PXT\"");
  out += "FAMILY_NAME " + quoted(family) + "\n";
  line(out, "WEIGHT_NAME \"Medium\"");
  line(out, "SLANT \"R\"");
  line(out, "SETWIDTH_NAME \"Normal\"");
  line(out, "ADD_STYLE_NAME \"\"");
  line(out, "PIXEL_SIZE %d", pixel_size);
  line(out, "POINT_SIZE %d", pixel_size * 10);
  line(out, "RESOLUTION_X 72");
  line(out, "RESOLUTION_Y 72");
  line(out, "SPACING \"%s\"", spacing);
  line(out, "AVERAGE_WIDTH %d", average_tenths);
  line(out, "CHARSET_REGISTRY \"ISO10646\"");
  line(out, "CHARSET_ENCODING \"1\"");
  line(out, "FONT_ASCENT %d", ascent);
  line(out, "FONT_DESCENT %d", descent);
  line(out, "DEFAULT_CHAR 32");
  out += "ENDPROPERTIES\n";
  line(out, "CHARS %d", PXT_CHARS);
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    const int width = FONT_WIDTH(font, c), height = FONT_HEIGHT(font, c);
    const int box = bitmap_width(font, c);
    line(out, "STARTCHAR U+%04X", c);
    line(out, "ENCODING %d", c);
    line(out, "SWIDTH %d 0", pixel_size ? width * 1000 / pixel_size : 0);
    line(out, "DWIDTH %d 0", width);
    line(out, "BBX %d %d 0 %d", box, height, -descent);
    out += "BITMAP\n";
    for (int row = PXT_CELL_ROWS - height; row < PXT_CELL_ROWS; row++) {
      for (int byte = 0; byte < (box + 7) / 8; byte++) {
        int bits = 0;
        for (int k = 0; k < 8; k++) {
          const int x = byte * 8 + k;
          if (x < box && FONT_PIXEL(font, c, x, row)) bits |= 0x80 >> k;
        }
        line(out, "%02X", bits);
        out.pop_back();
      }
      out += '\n';
    }
    out += "ENDCHAR\n";
  }
  out += "ENDFONT\n";
  (void)error;
  files->push_back({path, std::vector<unsigned char>(out.begin(), out.end())});
  return 0;
}
