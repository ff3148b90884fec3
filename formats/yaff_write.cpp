// yaff out of the in-memory font: the line's ascent and descent, and each glyph
// its height rows high with its bottom on the line bottom (the global shift-up
// of minus the descent), as wide as its width or its last drawn ink, and a
// right bearing that brings the advance back to its width.
#include "formats/formats.h"
#include "formats/glyph_fit.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// One line of a value: no line ends, no leading or trailing blanks.
std::string one_line(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\n' || c == '\r' ? ' ' : c;
  const size_t a = out.find_first_not_of(' ');
  return a == std::string::npos ? "" : out.substr(a, out.find_last_not_of(' ') - a + 1);
}

void property(std::string& out, const char* key, const std::string& value) {
  out += key;
  out += ": ";
  out += value;
  out += '\n';
}

}  // namespace

int YAFF_WRITE(const CELL_FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
               std::vector<FORMAT_FILE>* files, std::string* error) {
  const std::string family = one_line(!options.name.empty() ? options.name : font.name);
  bool mono = true;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) mono = mono && FONT_WIDTH(font, c) == FONT_WIDTH(font, FONT_FIRST);
  std::string out = "# yaff font written by PXT_EDIT's pxt\n";
  if (!family.empty()) {
    property(out, "name", family);
    property(out, "family", family);
  }
  property(out, "converter", "PXT_EDIT");
  property(out, "spacing", mono ? "monospace" : "proportional");
  property(out, "pixel-size", std::to_string(font.max_y));
  property(out, "line-height", std::to_string(font.max_y));
  property(out, "ascent", std::to_string(font.max_y - font.drop));
  property(out, "descent", std::to_string(font.drop));
  // Every glyph's raster ends on the line bottom, the descent below the baseline.
  property(out, "shift-up", std::to_string(-font.drop));
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    const int width = FONT_WIDTH(font, c), height = FONT_HEIGHT(font, c);
    char label[16];
    std::snprintf(label, sizeof label, "\nu+%04x:\n", c);
    out += label;
    // A row needs a pixel at least, so a glyph with rows is never narrower than 1.
    const int cols = height > 0 ? std::max(1, GLYPH_INK_WIDTH(font, c)) : 0;
    if (cols == 0) out += "    -\n";
    for (int row = PXT_CELL_ROWS - height; row < PXT_CELL_ROWS && cols > 0; row++) {
      out += "    ";
      for (int x = 0; x < cols; x++) out += GLYPH_DRAWN(font, c, x, row) ? '@' : '.';
      out += '\n';
    }
    if (width != cols) out += "\n    right-bearing: " + std::to_string(width - cols) + "\n";
  }
  files->push_back({path, std::vector<unsigned char>(out.begin(), out.end())});
  (void)error;
  return 0;
}
