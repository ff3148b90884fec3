// Click handlers and painting.
#include "editor/editor.h"
#include "screen/px.h"

#include <algorithm>
#include <cstdlib>

void MOUSE_DOWN(int x, int y, unsigned char* buffer) {
  // Independent tests: a press on the grid's bottom line paints, then reaches the width ruler.
  if (x >= 176 && x <= 624 && y >= 60 && y <= 396) DO_EDIT(x, y);
  if (x >= 38 && x <= 138 && y >= 296 && y <= 396) DO_CTRL(x, y, buffer);
  if (x >= 177 && x <= 625 && y >= 396 && y <= 404) {
    DO_MARK_X(x, y, buffer);
    DIRTY = 1;
  }
  if (x >= 167 && x <= 175 && y >= 60 && y <= 396) {
    DO_MARK_Y(x, y, buffer);
    DIRTY = 1;
  }
}

namespace {

// Paints the cells on the straight line from one reading to the next, the last
// one left out (the drag paints it as it always does): a continuous stroke.
void paint_between(int from_col, int from_row, int to_col, int to_row) {
  const int dx = std::abs(to_col - from_col), dy = -std::abs(to_row - from_row);
  const int sx = from_col < to_col ? 1 : -1, sy = from_row < to_row ? 1 : -1;
  int err = dx + dy, col = from_col, row = from_row;
  while (col != to_col || row != to_row) {
    const PIXEL dot = GRID[row][col];
    PX_RECT(dot.x, dot.x + 3, dot.y, dot.y + 3);
    PX_POINT(56 + col, 60 + row);
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, col += sx;
    if (e2 <= dx) err += dx, row += sy;
  }
}

}  // namespace

void DO_EDIT(int x, int y) {
  const int old_color = PX_GETCOLOR();
  int X_POS = GRID_COLUMN(x), Y_POS = GRID_ROW(y);
  PIXEL dot = GRID[Y_POS][X_POS];
  PX_MOUSEVIS(0);
  PX_MOUSELIM(GRID_LEFT, GRID_RIGHT, GRID_TOP, GRID_BOTTOM);
  // The first cell decides for the whole drag: a set cell erases, a clear one paints.
  PX_SETCOLOR(PX_GETPIXEL(dot.x, dot.y) == 2 ? 8 : 2);
  int buttons = 0;
  int last_x = X_POS, last_y = Y_POS;  // the cell painted at the last reading
  do {
    PX_MOUSEVIS(0);
    if (STROKES_ON) paint_between(last_x, last_y, X_POS, Y_POS);
    PX_RECT(dot.x, dot.x + 3, dot.y, dot.y + 3);
    PX_POINT(56 + X_POS, 60 + Y_POS);
    last_x = X_POS;
    last_y = Y_POS;
    PREVIEW_REFRESH();
    PX_MOUSEVIS(1);
    PX_WAITFOR(1);
    PX_MOUSEPOS(&x, &y, &buttons);
    X_POS = GRID_COLUMN(x);
    Y_POS = GRID_ROW(y);
    dot = GRID[Y_POS][X_POS];
  } while (buttons & 1);
  PX_MOUSELIM(0, 639, 0, 479);
  PX_SETCOLOR(old_color);
  DIRTY = 1;
}
namespace {

constexpr int BUTT_VIEW = 1, BUTT_PREV = 2, BUTT_PICK = 5, BUTT_NEXT = 6, BUTT_EXIT = 7;
constexpr int PRESSED = 0, UP = 1, DISABLED = 2;
constexpr int BACKING_PAGE = 8;

void show_prompt(const char* text, int n) {
  PX_SETCOLOR(14);
  PX_MOVE(512, 456);
  PXT_JUSTIFY(0, 0);
  PXT_PRINT(text, n);
}

void close_view() {
  PX_ERASE();
  PX_COPYPAGE(BACKING_PAGE, 0);
  PX_FREEPAGE(BACKING_PAGE);
}

void edit_character(unsigned char* buffer, int c) {
  SHOW_CHAR(PXT_CELL(buffer, c));
  EDIT_CHAR = static_cast<char>(c);
  CHR_STATUS(EDIT_CHAR, buffer);
}

void do_view(unsigned char* buffer) {
  DISP_BUTT(BUTT_VIEW, PRESSED);
  FOLD_BACK(buffer);  // the chart shows the character as edited
  DISP_PCX(BACKING_PAGE, "view.pcx");
  VIEW_CHARS(buffer);
  FLUSH();
  show_prompt("Press any key to continue", 25);
  WAIT_FOR_KEY();
  close_view();
  DISP_BUTT(BUTT_VIEW, UP);
}

void do_pick(unsigned char* buffer) {
  DISP_BUTT(BUTT_PICK, PRESSED);
  FOLD_BACK(buffer);  // picking another character keeps these edits
  DISP_PCX(BACKING_PAGE, "template.pcx");
  VIEW_CHARS(buffer);
  if (EDIT_PAGE != 0) PICK_LABELS(EDIT_PAGE);
  PX_MOUSEVIS(1);
  show_prompt("Select the character to edit", 28);
  FLUSH();
  int loc = -1;  // none chosen
  for (;;) {
    PX_WAITFOR(1);
    int count = 0, X_POS = 0, Y_POS = 0;
    PX_MOUSEBUT(1, &count, &X_POS, &Y_POS);
    if (count >= 1) {
      loc = X_POS / 64 + (Y_POS / 48) * 10;
      break;
    }
    if (PX_CLOSED()) break;  // the run ends; the current character stays
  }
  FLUSH();
  PX_MOUSEVIS(0);
  close_view();
  if (loc >= 0 && loc < PXT_CHARS) edit_character(buffer, 32 + loc);
  DISP_BUTT(BUTT_PICK, UP);
}

}  // namespace

void DO_CTRL(int x, int y, unsigned char* buffer) {
  if (!buffer) return;
  const int old_color = PX_GETCOLOR();  // the prompts are drawn in yellow
  PX_MOUSEVIS(0);
  if (TEST_BUTTON(BUTT_VIEW, x, y)) do_view(buffer);
  if (TEST_BUTTON(BUTT_PICK, x, y)) do_pick(buffer);
  if (TEST_BUTTON(BUTT_EXIT, x, y)) {
    DISP_BUTT(BUTT_EXIT, PRESSED);  // stays pressed to the end of the run
    FOLD_BACK(buffer);
    EXIT_FLAG = 1;
  }
  const int c = static_cast<unsigned char>(EDIT_CHAR);
  if (TEST_BUTTON(BUTT_PREV, x, y) && c != 32) {
    DISP_BUTT(BUTT_PREV, PRESSED);
    FOLD_BACK(buffer);
    edit_character(buffer, c - 1);
  }
  if (TEST_BUTTON(BUTT_NEXT, x, y) && c != 127) {
    DISP_BUTT(BUTT_NEXT, PRESSED);
    FOLD_BACK(buffer);
    edit_character(buffer, c + 1);
  }
  DISP_BUTT(BUTT_PREV, static_cast<unsigned char>(EDIT_CHAR) == 32 ? DISABLED : UP);
  DISP_BUTT(BUTT_NEXT, static_cast<unsigned char>(EDIT_CHAR) == 127 ? DISABLED : UP);
  PX_SETCOLOR(old_color);
  PX_MOUSEMOV(x, y);
  PX_MOUSEVIS(1);
}
