// The glyph tools' work on one character cell, and what a save leaves out of
// each cell. Pure: no screen, no undo; the callers make the steps.
#include "editor/editor.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int COLUMNS = 64;  // of a cell: PXT_CELL_ROW_BYTES bytes a row

// A box larger than the cell (a width up to 255 may come from a file) is the cell.
int box_width(const CHAR_CELL& g) { return std::min<int>(g.x_size, COLUMNS); }
int box_height(const CHAR_CELL& g) { return std::min<int>(g.y_size, PXT_CELL_ROWS); }

int bit(const unsigned char* cell, int col, int row) {
  return (cell[row * PXT_CELL_ROW_BYTES + col / 8] >> (7 - col % 8)) & 1;
}

}  // namespace

int CELL_BIT(const CHAR_CELL& g, int col, int row) {
  if (col < 0 || col >= COLUMNS || row < 0 || row >= PXT_CELL_ROWS) return 0;
  return bit(g.cell.data(), col, row);
}

void CELL_SET(CHAR_CELL& g, int col, int row, int val) {
  if (col < 0 || col >= COLUMNS || row < 0 || row >= PXT_CELL_ROWS) return;
  SETBIT(&g.cell[size_t(row * PXT_CELL_ROW_BYTES + col / 8)], 0x80 >> (col % 8), val);
}

bool CELL_SHIFT(CHAR_CELL& g, int dx, int dy) {
  CHAR_CELL moved = g;
  moved.cell.fill(0);
  for (int row = 0; row < PXT_CELL_ROWS; row++)
    for (int col = 0; col < COLUMNS; col++) {
      if (!CELL_BIT(g, col, row)) continue;
      const int to_col = col + dx, to_row = row + dy;
      if (to_col < 0 || to_col >= COLUMNS || to_row < 0 || to_row >= PXT_CELL_ROWS) return false;
      CELL_SET(moved, to_col, to_row, 1);
    }
  g = moved;
  return true;
}

void CELL_CLEAR(CHAR_CELL& g) { g.cell.fill(0); }

void CELL_MIRROR(CHAR_CELL& g) {
  const int w = box_width(g);
  for (int row = 0; row < PXT_CELL_ROWS; row++)
    for (int lo = 0, hi = w - 1; lo < hi; lo++, hi--) {
      const int a = CELL_BIT(g, lo, row), b = CELL_BIT(g, hi, row);
      CELL_SET(g, lo, row, b);
      CELL_SET(g, hi, row, a);
    }
}

void CELL_FLIP(CHAR_CELL& g) {
  const int h = box_height(g);
  // The character fills the bottom h rows of its cell.
  for (int lo = PXT_CELL_ROWS - h, hi = PXT_CELL_ROWS - 1; lo < hi; lo++, hi--)
    std::swap_ranges(g.cell.begin() + lo * PXT_CELL_ROW_BYTES, g.cell.begin() + (lo + 1) * PXT_CELL_ROW_BYTES,
                     g.cell.begin() + hi * PXT_CELL_ROW_BYTES);
}

void CELL_INVERT(CHAR_CELL& g) {
  const int w = box_width(g), h = box_height(g);
  for (int row = PXT_CELL_ROWS - h; row < PXT_CELL_ROWS; row++)
    for (int col = 0; col < w; col++) CELL_SET(g, col, row, !CELL_BIT(g, col, row));
}

std::string OUTSIDE_NOTE(const char* output, const unsigned char* buffer, int max_x, int max_y) {
  PXT_LAYOUT layout;
  if (buffer == nullptr || !PXT_PLAN(buffer, max_x, max_y, &layout)) return "";  // no file to write
  int total = 0;
  std::string which;
  for (int i = 0; i < PXT_CHARS; i++) {
    // What the record keeps: the bottom h rows, whole bytes of the width (at most the cell's 8).
    const int h = std::min<int>(layout.head.y_size[i], PXT_CELL_ROWS);
    const int kept_columns = 8 * std::min(layout.head.x_size[i] / 8 + 1, PXT_CELL_ROW_BYTES);
    const unsigned char* cell = buffer + PXT_HEAD_SIZE + size_t(i) * PXT_CELL_SIZE;
    int n = 0;
    for (int row = 0; row < PXT_CELL_ROWS; row++)
      for (int col = 0; col < COLUMNS; col++)
        if (bit(cell, col, row) && (row < PXT_CELL_ROWS - h || col >= kept_columns)) n++;
    if (n == 0) continue;
    total += n;
    char one[32];
    const int c = 32 + i;
    const char* comma = which.empty() ? "" : ", ";
    if (c < 127)
      std::snprintf(one, sizeof one, "%s%d in '%c'", comma, n, c);
    else
      std::snprintf(one, sizeof one, "%s%d in code %d", comma, n, c);
    which += one;
  }
  if (total == 0) return "";
  const std::string count = std::to_string(total);
  const char* says = total == 1 ? " pixel lies outside its character's box and is not written: "
                                : " pixels lie outside their character's box and are not written: ";
  return std::string(output) + ": " + count + says + which + "\n";
}
