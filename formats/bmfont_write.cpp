// AngelCode BMFont, text form, for game engines: the .fnt description and one
// PNG page (white ink on clear paper) laid out 16 glyphs by 6 in a grid.
#include "formats/formats.h"
#include "formats/glyph_fit.h"
#include "formats/png_image.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace {

constexpr int PAGE_COLUMNS = 16, PAGE_ROWS = 6;
constexpr int SPACING_PX = 1;  // clear pixels between glyphs, so filtering never bleeds

void line(std::string& out, const char* format, auto... args) {
  char text[512];
  std::snprintf(text, sizeof text, format, args...);
  out += text;
  out += '\n';
}

// The page beside the .fnt: "font.fnt" gets "font_0.png".
std::string page_path(const std::string& path) {
  std::string stem = path;
  const size_t slash = stem.rfind('/'), dot = stem.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
  return stem + "_0.png";
}

std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A quoted BMFont value holds no quote and no line end.
std::string quotable(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '"' ? '\'' : static_cast<unsigned char>(c) < 32 ? ' ' : c;
  return out;
}

}  // namespace

int BMFONT_WRITE(const CELL_FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
                 std::vector<FORMAT_FILE>* files, std::string* error) {
  int cell_w = 1, cell_h = 1;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    cell_w = std::max(cell_w, GLYPH_INK_WIDTH(font, c));
    cell_h = std::max(cell_h, FONT_HEIGHT(font, c));
  }
  cell_w += SPACING_PX;
  cell_h += SPACING_PX;
  const int width = cell_w * PAGE_COLUMNS, height = cell_h * PAGE_ROWS;
  std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4, 0);
  const std::string page = page_path(path);
  const std::string face = quotable(!options.name.empty() ? options.name : !font.name.empty() ? font.name : "PXT");
  std::string out;
  // The face is joined, not formatted: line()'s buffer would cut a long one.
  out += "info face=\"" + face + "\"";
  line(out, " size=%d bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 aa=1 "
            "padding=0,0,0,0 spacing=%d,%d outline=0", font.max_y, SPACING_PX, SPACING_PX);
  line(out, "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0 alphaChnl=0 redChnl=0 "
            "greenChnl=0 blueChnl=0", font.max_y, font.max_y - font.drop, width, height);
  out += "page id=0 file=\"" + quotable(base_name(page)) + "\"\n";
  line(out, "chars count=%d", PXT_CHARS);
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    const int x0 = (c - FONT_FIRST) % PAGE_COLUMNS * cell_w, y0 = (c - FONT_FIRST) / PAGE_COLUMNS * cell_h;
    const int w = GLYPH_INK_WIDTH(font, c), h = FONT_HEIGHT(font, c);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (GLYPH_DRAWN(font, c, x, PXT_CELL_ROWS - h + y))
          std::fill_n(rgba.begin() + long((size_t(y0 + y) * size_t(width) + size_t(x0 + x)) * 4), 4, 255);
    // yoffset runs down from the line's top, max_y rows above the line bottom the glyph stands on.
    line(out, "char id=%d x=%d y=%d width=%d height=%d xoffset=0 yoffset=%d xadvance=%d page=0 chnl=15", c, x0, y0,
         w, h, font.max_y - h, FONT_WIDTH(font, c));
  }
  std::vector<unsigned char> png = PNG_ENCODE(rgba, width, height, 4);
  if (png.empty()) {
    *error = "the PNG encoder refused the page";
    return -1;
  }
  files->push_back({path, std::vector<unsigned char>(out.begin(), out.end())});
  files->push_back({page, std::move(png)});
  return 0;
}
