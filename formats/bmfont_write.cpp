// AngelCode BMFont, text form, for game engines: the .fnt description and its
// PNG pages (white ink on clear paper), every glyph in a grid of equal cells,
// 16 a row, in code order, as many pages of at most 2048 by 2048 pixels as the
// glyphs need.
#include "formats/formats.h"
#include "formats/png_image.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int PAGE_COLUMNS = 16;
constexpr int PAGE_MAX_SIDE = 2048;  // a page's width and height at most: the texture size engines take
constexpr int SPACING_PX = 1;        // clear pixels between glyphs, so filtering never bleeds

void line(FORMAT_TEXT& out, const char* format, auto... args) {
  char text[512];
  std::snprintf(text, sizeof text, format, args...);
  out += text;
  out += '\n';
}

// The eight pixels (0 paper, 1 ink) of a byte of a glyph's row.
constexpr std::array<std::array<unsigned char, 8>, 256> PIXELS_OF = [] {
  std::array<std::array<unsigned char, 8>, 256> table{};
  for (int b = 0; b < 256; b++)
    for (int k = 0; k < 8; k++) table[size_t(b)][size_t(k)] = static_cast<unsigned char>(b >> (7 - k) & 1);
  return table;
}();

// " key=value" for a number, without a format string to read: a font of a
// million glyphs has a million lines of these.
void number(FORMAT_TEXT& out, std::string_view key, long long value) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out += key;
  out += std::string_view(digits, size_t(end - digits));
}

// Page n beside the .fnt: "font.fnt" gets "font_0.png", "font_1.png" ...
std::string page_path(const std::string& path, size_t n) {
  std::string stem = path;
  const size_t slash = stem.rfind('/'), dot = stem.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
  stem += '_';
  stem += std::to_string(n);
  stem += ".png";
  return stem;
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

bool names(const std::string& s, const char* word) {
  std::string lower;
  for (char c : s) lower += char(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(word) != std::string::npos;
}

// The columns of a glyph the page keeps: its bitmap up to its advance, and any
// ink past that; a glyph without rows keeps its advance (a space's box).
int kept_width(const GLYPH& g) {
  const int to_advance = std::max(g.advance - g.x_off, 0);
  if (g.height == 0) return std::min(to_advance, GLYPH_MAX_SIZE);
  return std::max(std::min(g.width, to_advance), GLYPH_INK_END(g));
}

}  // namespace

int BMFONT_WRITE(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
                 std::vector<FORMAT_FILE>* files, std::string* error) {
  // Each glyph once, in the order of its first code; its codes all point at it.
  std::vector<long> slot(font.glyphs.size(), -1);
  std::vector<uint32_t> placed;  // glyph indices, in page order
  for (const FONT_CODE& c : font.codes)
    if (c.glyph < font.glyphs.size() && slot[c.glyph] < 0) {
      slot[c.glyph] = long(placed.size());
      placed.push_back(c.glyph);
    }
  int cell_w = 1, cell_h = 1;
  std::vector<int> kept(font.glyphs.size(), 0);  // by glyph: its kept width, found once
  for (uint32_t g : placed) {
    kept[g] = kept_width(font.glyphs[g]);
    cell_w = std::max(cell_w, kept[g]);
    cell_h = std::max(cell_h, font.glyphs[g].height);
  }
  cell_w += SPACING_PX;
  cell_h += SPACING_PX;
  const int columns = std::min(PAGE_COLUMNS, PAGE_MAX_SIDE / cell_w);
  const size_t per_page = size_t(columns) * size_t(PAGE_MAX_SIDE / cell_h);
  const size_t pages = std::max<size_t>(1, (placed.size() + per_page - 1) / per_page);
  const size_t rows = std::max<size_t>(1, (std::min(placed.size(), per_page) + size_t(columns) - 1) / size_t(columns));
  const int width = cell_w * columns, height = cell_h * int(rows);

  const int line_height = font.ascent + font.descent;
  const int size = font.pixel_size > 0 ? font.pixel_size : line_height;  // the nominal size, not the line
  const std::string face = quotable(!options.name.empty() ? options.name : !font.family.empty() ? font.family : "PXT");
  const bool bold = names(font.weight, "bold"), italic = font.slant == "I" || font.slant == "O" ||
                                                         names(font.slant, "italic") || names(font.slant, "oblique");
  FORMAT_TEXT out;
  // Room for the longest char line each code can have, so the text is never moved as it grows.
  out.bytes.reserve(1024 + face.size() + 64 * pages + 112 * font.codes.size());
  // The face is joined, not formatted: line()'s buffer would cut a long one.
  out += "info face=\"" + face + "\"";
  line(out, " size=%d bold=%d italic=%d charset=\"\" unicode=%d stretchH=100 smooth=0 aa=1 "
            "padding=0,0,0,0 spacing=%d,%d outline=0", size, bold, italic, font.unicode ? 1 : 0, SPACING_PX, SPACING_PX);
  line(out, "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=%zu packed=0 alphaChnl=0 redChnl=0 "
            "greenChnl=0 blueChnl=0", line_height, font.ascent, width, height, pages);
  for (size_t p = 0; p < pages; p++) {
    out += "page id=" + std::to_string(p) + " file=\"";
    out += quotable(base_name(page_path(path, p)));
    out += "\"\n";
  }
  size_t chars = 0;
  for (const FONT_CODE& c : font.codes) chars += c.glyph < font.glyphs.size() ? 1 : 0;
  line(out, "chars count=%zu", chars);
  for (const FONT_CODE& c : font.codes) {
    if (c.glyph >= font.glyphs.size()) continue;
    const GLYPH& g = font.glyphs[c.glyph];
    const size_t at = size_t(slot[c.glyph]), on_page = at % per_page;
    const int x0 = int(on_page % size_t(columns)) * cell_w, y0 = int(on_page / size_t(columns)) * cell_h;
    // yoffset runs down from the line's top, `base` rows above the baseline.
    out += "char";
    number(out, " id=", c.code);
    number(out, " x=", x0);
    number(out, " y=", y0);
    number(out, " width=", kept[c.glyph]);
    number(out, " height=", g.height);
    number(out, " xoffset=", g.x_off);
    number(out, " yoffset=", font.ascent - (g.y_off + g.height));
    number(out, " xadvance=", g.advance);
    number(out, " page=", (long long)(at / per_page));
    out += " chnl=15\n";
  }
  files->push_back({path, std::move(out.bytes)});

  // Two colours, clear paper and white ink: a page is written at one bit a pixel.
  static constexpr unsigned char PAPER_AND_INK[] = {0, 0, 0, 0, 255, 255, 255, 255};
  std::vector<unsigned char> page;
  for (size_t p = 0; p < pages; p++) {
    page.assign(size_t(width) * size_t(height), 0);
    for (size_t at = p * per_page; at < std::min(placed.size(), (p + 1) * per_page); at++) {
      const GLYPH& g = font.glyphs[placed[at]];
      const size_t on_page = at % per_page;
      const int x0 = int(on_page % size_t(columns)) * cell_w, y0 = int(on_page / size_t(columns)) * cell_h;
      const int w = kept[placed[at]];
      // Whole bytes of the glyph's row spread to a pixel a byte, the rest pixel by pixel.
      const int whole = std::min(w, g.width) / 8;
      const size_t stored = size_t(GLYPH_ROW_BYTES(g.width));
      for (int y = 0; y < g.height; y++) {
        unsigned char* row = page.data() + size_t(y0 + y) * size_t(width) + size_t(x0);
        const unsigned char* bits = g.rows.data() + size_t(y) * stored;
        for (int k = 0; k < whole; k++) std::memcpy(row + 8 * k, PIXELS_OF[bits[k]].data(), 8);
        for (int x = 8 * whole; x < w; x++) row[x] = GLYPH_INK(g, x, y);
      }
    }
    std::vector<unsigned char> png = PNG_ENCODE_INDEXED(page, width, height, PAPER_AND_INK);
    if (png.empty()) {
      *error = "the PNG encoder refused page " + std::to_string(p);
      return -1;
    }
    files->push_back({page_path(path, p), std::move(png)});
  }
  // What BMFont has no place for, said with the .fnt.
  const size_t unmapped = size_t(std::count(slot.begin(), slot.end(), -1));
  if (unmapped)
    files->front().notes.push_back("bmfont: " + std::to_string(unmapped) + (unmapped == 1 ? " glyph" : " glyphs") +
                                   " with no code left out");
  if (!font.sequences.empty())
    files->front().notes.push_back("bmfont: " + std::to_string(font.sequences.size()) +
                                   (font.sequences.size() == 1 ? " sequence" : " sequences") + " of codes left out");
  return 0;
}
