// Shared by the hand-written formats: drawn extents, the drop from 'A', fixed
// cells and their notes, and placing foreign bitmaps with every cut noted.
#include "formats/glyph_fit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Notes longer than 199 characters are silently cut to the buffer. The arguments go straight to
// snprintf, so strings must be passed as c_str().
std::string printf_line(const char* format, auto... args) {
  char text[200];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// 65 gives "65 ('A')". The space, control codes and codes from 127 up give the number alone.
std::string code_name(int code) {
  return code > 32 && code < 127 ? printf_line("%d ('%c')", code, char(code)) : printf_line("%d", code);
}

}  // namespace

// Glyphs stand on the bottom of the cell, so a height of 10 makes only the last 10 rows count. The
// range tests come first, so FONT_PIXEL is reached only for a position inside the drawn area.
bool GLYPH_DRAWN(const CELL_FONT& font, int code, int x, int row) {
  return row >= PXT_CELL_ROWS - FONT_HEIGHT(font, code) && row < PXT_CELL_ROWS && x >= 0 &&
         x < FONT_DRAWN_WIDTH(FONT_WIDTH(font, code)) && FONT_PIXEL(font, code, x, row);
}

// Starts from the advance, capped at 64, and grows only where ink lies beyond it, so a blank glyph
// still returns its advance. Each row is scanned from the right and stops at the widest column
// found so far.
int GLYPH_INK_WIDTH(const CELL_FONT& font, int code) {
  const int width = std::min(FONT_WIDTH(font, code), 64), height = FONT_HEIGHT(font, code);
  int last = width;
  for (int row = std::max(0, PXT_CELL_ROWS - height); row < PXT_CELL_ROWS; row++)
    for (int x = FONT_DRAWN_WIDTH(width) - 1; x >= last; x--)
      if (FONT_PIXEL(font, code, x, row)) {
        last = x + 1;
        break;
      }
  return last;
}

int FONT_DROP_FROM_A(const CELL_FONT& font) {
  const int drop = PXT_BUFFER_DROP(font.buffer.data());
  return drop >= font.max_y ? 0 : drop;  // a blank 'A' (or one with no ink in the line)
}

// The cell is at least 1 by 1 and grows to hold the widest ink and the tallest glyph, even one
// taller than max_y.
FIXED_CELL FIXED_CELL_OF(const CELL_FONT& font) {
  FIXED_CELL cell{1, std::clamp(font.max_y, 1, PXT_CELL_ROWS)};
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    cell.width_px = std::max(cell.width_px, GLYPH_INK_WIDTH(font, c));
    cell.height_rows = std::max(cell.height_rows, std::min(FONT_HEIGHT(font, c), PXT_CELL_ROWS));
  }
  // GLYPH_INK_WIDTH caps the advance it starts from, not the ink column it finds, so the result is
  // capped here again.
  cell.width_px = std::min(cell.width_px, 64);
  return cell;
}

// A cut gets a note for each character, while padding is only counted and told in one line for the
// font.
std::vector<std::string> FIXED_CELL_NOTES(const CELL_FONT& font, FIXED_CELL cell, const char* format) {
  std::vector<std::string> notes;
  int narrower = 0, shorter = 0;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    const int width = FONT_WIDTH(font, c), height = FONT_HEIGHT(font, c);
    // The advance is tested as well because GLYPH_INK_WIDTH caps it at 64: an advance of 70 in a
    // 64-pixel cell could otherwise go unnoticed.
    if (GLYPH_INK_WIDTH(font, c) > cell.width_px || width > cell.width_px)
      notes.push_back(printf_line("%s: character %s cut from %d to the %d-pixel cell", format, code_name(c).c_str(),
                                  std::max(width, GLYPH_INK_WIDTH(font, c)), cell.width_px));
    else if (width < cell.width_px)
      narrower++;
    if (height > cell.height_rows)
      notes.push_back(printf_line("%s: character %s cut from %d rows to the bottom %d", format, code_name(c).c_str(),
                                  height, cell.height_rows));
    else if (height < cell.height_rows)
      shorter++;
  }
  if (narrower)
    notes.push_back(printf_line("%s: %s narrower than the %d-pixel cell %s padded to its width", format,
                                FORMAT_COUNT(narrower, "character", "characters").c_str(), cell.width_px, narrower == 1 ? "is" : "are"));
  if (shorter)
    notes.push_back(printf_line("%s: %s shorter than the %d-row cell %s padded with blank rows above", format,
                                FORMAT_COUNT(shorter, "character", "characters").c_str(), cell.height_rows, shorter == 1 ? "is" : "are"));
  if (cell.height_rows != font.max_y)
    notes.push_back(printf_line("%s: the font's height of %d rows becomes the %d-row cell", format, font.max_y,
                                cell.height_rows));
  return notes;
}

// Replaces the glyph of one code with a foreign bitmap, asking ink(x, y) with y = 0 as the top
// row. Whatever falls outside the cell or the drawn width is dropped and counted by side, then
// told in a single note.
void GLYPH_PLACE(CELL_FONT* font, int code, int advance, int left, int shift_up, int descent, int rows, int cols,
                 const std::function<bool(int x, int y)>& ink, const char* format) {
  std::memset(PXT_CELL(font->buffer.data(), code), 0, PXT_CELL_SIZE);
  std::string cuts;
  if (advance > 64) {
    cuts += printf_line(", advance %d cut to 64", advance);
    advance = 64;
  }
  if (advance < 0) {
    cuts += printf_line(", advance %d taken as 0", advance);
    advance = 0;
  }
  // With descent -2, shift_up 3 and 10 rows, bottom is 1 and the height 11: the last bitmap row
  // lands one row above the cell's lowest, and the blank row below it counts towards the height.
  const int bottom = descent + shift_up;  // bitmap bottom, in rows above the line bottom
  const int height = rows > 0 && cols > 0 ? std::clamp(bottom + rows, 0, PXT_CELL_ROWS) : 0;
  // Must follow the limits on advance above, since ink is cut at the width the stored advance
  // draws.
  const int drawn = FONT_DRAWN_WIDTH(advance);
  int below = 0, above = 0, left_cut = 0, right_cut = 0;  // lost ink pixels, by side
  for (int y = 0; y < rows && height > 0; y++) {
    const int row = PXT_CELL_ROWS - 1 - bottom - (rows - 1 - y);
    for (int x = 0; x < cols; x++) {
      if (!ink(x, y)) continue;
      const int col = left + x;
      // Rows are tested before columns, so a pixel lost at a corner is counted once, as above or
      // below.
      if (row >= PXT_CELL_ROWS) below++;
      else if (row < 0) above++;
      else if (col < 0) left_cut++;
      else if (col >= drawn) right_cut++;
      else FONT_SET_PIXEL(*font, code, col, row, true);
    }
  }
  if (below) cuts += ", " + FORMAT_COUNT(below, "ink pixel", "ink pixels") + " below the line bottom cut";
  if (above) cuts += ", " + FORMAT_COUNT(above, "ink pixel", "ink pixels") + " above the 48-row cell cut";
  if (left_cut) cuts += ", " + FORMAT_COUNT(left_cut, "ink pixel", "ink pixels") + " left of the origin cut";
  if (right_cut) cuts += ", " + FORMAT_COUNT(right_cut, "ink pixel", "ink pixels") + printf_line(" past the %d pixels its width draws cut", drawn);
  FONT_SET_SIZE(*font, code, advance, height);
  // Each cut begins with ", "; substr(1) drops the comma and keeps the space after the colon.
  if (!cuts.empty()) font->notes.push_back(std::string(format) + ": character " + code_name(code) + ":" + cuts.substr(1));
}

// mapped is indexed from FONT_FIRST, not by the code itself. Only a note is added; the glyphs are
// not touched.
void NOTE_MISSING_CODES(CELL_FONT* font, const bool mapped[96], const char* format) {
  std::string runs;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    if (mapped[c - FONT_FIRST]) continue;
    // Neighbouring gaps are joined: 40, 41, 42 and 50 missing read "40 to 42, 50". Setting c to
    // end lets the loop go on after the run.
    int end = c;
    while (end < FONT_LAST && !mapped[end + 1 - FONT_FIRST]) end++;
    runs += end == c ? printf_line(", %d", c) : printf_line(", %d to %d", c, end);
    c = end;
  }
  if (!runs.empty())
    font->notes.push_back(std::string(format) + ": no glyph for code" + runs.substr(1) + "; left empty");
}
