// A PNG sheet: 16 columns by 6 rows of equal cells holding codes 32 to 127,
// left to right, top to bottom. Ink is any pixel unlike the top-left one.
#include "formats/formats.h"
#include "formats/glyph_fit.h"
#include "formats/png_image.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int SHEET_COLUMNS = 16, SHEET_ROWS = 6;
constexpr int SHEET_MAX_SIDE = 2048;  // pictures past this are refused before decoding
constexpr unsigned char PAPER = 255, INK = 0;
constexpr unsigned char PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The cell along one side: given, or the picture's side shared out evenly.
int cell_side(int given, int picture, int cells, int limit, const char* side, std::string* error) {
  const int cell = given > 0 ? given : picture / cells;
  if (given <= 0 && picture % cells != 0) {
    *error = "the picture's " + std::string(side) + " of " + std::to_string(picture) + " pixels is no multiple of " +
             std::to_string(cells) + " cells; give the cell size";
    return -1;
  }
  if (cell < 1 || cell > limit) {
    *error = "a cell " + std::to_string(cell) + " pixels in " + side + "; at most " + std::to_string(limit);
    return -1;
  }
  if (cell * cells > picture) {
    *error = "the picture's " + std::string(side) + " of " + std::to_string(picture) + " pixels holds no " +
             std::to_string(cells) + " cells of " + std::to_string(cell);
    return -1;
  }
  return cell;
}

bool alike(const unsigned char* a, const unsigned char* b) {
  return (a[3] == 0 && b[3] == 0) || std::memcmp(a, b, 4) == 0;  // all clear pixels look the same
}

}  // namespace

bool PNG_SHEET_SNIFF(std::span<const unsigned char> bytes) {
  return bytes.size() >= sizeof PNG_SIGNATURE && std::equal(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE), bytes.begin());
}

int PNG_SHEET_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, CELL_FONT* font,
                   std::string* error) {
  PNG_PICTURE picture;
  if (PNG_DECODE(bytes, SHEET_MAX_SIDE, &picture, error) != 0) return -1;
  const int cw = cell_side(options.cell_w, picture.width, SHEET_COLUMNS, FONT_MAX_WIDTH, "width", error);
  if (cw < 0) return -1;
  const int ch = cell_side(options.cell_h, picture.height, SHEET_ROWS, FONT_MAX_ROWS, "height", error);
  if (ch < 0) return -1;
  const unsigned char* paper = picture.rgba.data();
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    const int left = (c - FONT_FIRST) % SHEET_COLUMNS * cw, top = (c - FONT_FIRST) / SHEET_COLUMNS * ch;
    FONT_SET_SIZE(*font, c, cw, ch);
    for (int y = 0; y < ch; y++)
      for (int x = 0; x < cw; x++) {
        const unsigned char* p = paper + (size_t(top + y) * size_t(picture.width) + size_t(left + x)) * 4;
        if (!alike(p, paper)) FONT_SET_PIXEL(*font, c, x, PXT_CELL_ROWS - ch + y, true);
      }
  }
  font->max_y = ch;
  font->drop = FONT_DROP_FROM_A(*font);
  if (picture.width > cw * SHEET_COLUMNS || picture.height > ch * SHEET_ROWS)
    font->notes.push_back("png: the picture past the 16 by 6 cells of " + std::to_string(cw) + " by " +
                          std::to_string(ch) + " is left out");
  return 0;
}

int PNG_SHEET_WRITE(const CELL_FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
                    std::vector<FORMAT_FILE>* files, std::string* error) {
  FIXED_CELL cell = FIXED_CELL_OF(font);
  if (options.cell_w > 0) cell.width_px = options.cell_w;
  if (options.cell_h > 0) cell.height_rows = options.cell_h;
  if (cell.width_px > FONT_MAX_WIDTH || cell.height_rows > FONT_MAX_ROWS) {
    *error = "a cell of " + std::to_string(cell.width_px) + " by " + std::to_string(cell.height_rows) +
             " is larger than a character can be (64 by 48)";
    return -1;
  }
  const int width = cell.width_px * SHEET_COLUMNS, height = cell.height_rows * SHEET_ROWS;
  std::vector<unsigned char> pixels(size_t(width) * size_t(height), PAPER);
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    const int left = (c - FONT_FIRST) % SHEET_COLUMNS * cell.width_px;
    const int top = (c - FONT_FIRST) / SHEET_COLUMNS * cell.height_rows;
    for (int y = 0; y < cell.height_rows; y++)
      for (int x = 0; x < cell.width_px; x++)
        if (GLYPH_DRAWN(font, c, x, PXT_CELL_ROWS - cell.height_rows + y))
          pixels[size_t(top + y) * size_t(width) + size_t(left + x)] = INK;
  }
  std::vector<unsigned char> png = PNG_ENCODE(pixels, width, height, 1);
  if (png.empty()) {
    *error = "the PNG encoder refused the picture";
    return -1;
  }
  std::vector<std::string> notes = FIXED_CELL_NOTES(font, cell, "png");
  if (pixels[0] == INK)
    notes.push_back("png: the space's top-left pixel is ink; a reader takes that pixel for the paper");
  files->push_back({path, std::move(png), std::move(notes)});
  return 0;
}
