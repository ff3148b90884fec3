// Grid, actual-size window and control panel frames, status panels, chart.
#include "editor/editor.h"
#include "resources/pxr.h"
#include "screen/px.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

PIXEL GRID[49][65];
PIXEL VIEW_LOC[100];

namespace {

constexpr int DASH = 0xAAAA;      // every grid and marker line: every other pixel
constexpr int PANEL_LEFT = 52, PANEL_TOP = 122;
constexpr int TEXT_LEFT = 56, TEXT_TOP = 124;
constexpr int READOUT_LEFT = 560, READOUT_TOP = 28;

// Text width of the "MaxX" line as OPEN_STATUS measured it: the panel interior
// ends at x TEXT_LEFT + status_width, and CHR_STATUS clears up to there.
int status_width = 0;

// Where the pick chart's code labels stand in a 64 by 48 cell: right-aligned,
// their top row and the last row they may reach, from the cell's top-left.
constexpr int LABEL_RIGHT = 62, LABEL_TOP = 2, LABEL_BOTTOM = 9;

// Formats one status line; the buffer is long enough for any int.
[[gnu::format(printf, 1, 2)]] std::array<char, 32> line(const char* format, ...) {
  std::array<char, 32> s{};
  va_list args;
  va_start(args, format);
  std::vsnprintf(s.data(), s.size(), format, args);
  va_end(args);
  return s;
}

}  // namespace

void INIT_GRID() {
  for (int i = 0; i <= 48; i++)
    for (int j = 0; j <= 64; j++) GRID[i][j] = {int16_t(178 + 7 * j), int16_t(62 + 7 * i)};
  for (int i = 0; i < 10; i++)
    for (int j = 0; j < 10; j++) VIEW_LOC[10 * i + j] = {int16_t(64 * j), int16_t(48 * i + 47)};
}

void DISP_GRID() {
  const int old_color = PX_GETCOLOR();
  OPEN_WINDOW(GRID_LEFT, GRID_TOP, 448, 336, 3);
  PX_SETCOLOR(8);
  PX_RECT(GRID_LEFT, GRID_RIGHT, GRID_TOP, GRID_BOTTOM);
  for (int i = 0; i <= 64; i++) {
    const int x = GRID_LEFT + GRID_PITCH * i;
    PX_SETCOLOR(i % 8 == 0 ? 6 : 7);  // every eighth column line shows white
    PX_MOVE(x, GRID_TOP);
    PX_DASH(x, GRID_BOTTOM, DASH);
  }
  PX_SETCOLOR(7);
  for (int i = 0; i <= 48; i++) {
    const int y = GRID_TOP + GRID_PITCH * i;
    PX_MOVE(GRID_LEFT, y);
    PX_DASH(GRID_RIGHT, y, DASH);
  }
  PX_SETCOLOR(old_color);
}

void DISP_CHAR(int x, int y) {
  const int old_color = PX_GETCOLOR();
  OPEN_WINDOW(56, 60, 63, 47, 2);  // the frame stays put; only the fill follows (x, y)
  PX_SETCOLOR(8);
  PX_RECT(x, x + 63, y, y + 47);
  PX_SETCOLOR(old_color);
}

void OPEN_STATUS() {
  const auto s = line("MaxX:   %02d", MAX_X);
  status_width = PXT_WIDTH(s.data(), 10);
  const int size = PXT_HEIGHT(s.data(), 10) + PXT_DROP() + 1;
  OPEN_WINDOW(PANEL_LEFT, PANEL_TOP, status_width + 4, 7 * size + 2, 2);
  PX_SETCOLOR(8);
  PX_RECT(PANEL_LEFT, status_width + TEXT_LEFT, PANEL_TOP, 7 * size + TEXT_TOP);
}

int MOUSE_STATUS(int x, int y) {
  int rv = 2, X_POS = 64, Y_POS = 48;  // (64, 48): outside the grid
  if (x >= GRID_LEFT && x <= GRID_RIGHT && y >= GRID_TOP && y <= GRID_BOTTOM) {
    rv = 1;
    X_POS = GRID_COLUMN(x);
    Y_POS = GRID_ROW(y);
  }
  if (X_POS == OLD_X_POS && Y_POS == OLD_Y_POS) return rv;
  OLD_X_POS = X_POS;
  OLD_Y_POS = Y_POS;
  PX_MOUSEVIS(0);
  const int old_color = PX_GETCOLOR();
  PX_MOVE(READOUT_LEFT, READOUT_TOP);
  PXT_JUSTIFY(-1, 1);
  // The row counts from the bottom of the grid.
  const auto first = rv == 1 ? line("X Loc: %02d", X_POS) : line("X Loc: <>");
  const auto second = rv == 1 ? line("Y Loc: %02d", 47 - Y_POS) : line("Y Loc: <>");
  const int width = PXT_WIDTH(first.data(), 9);
  const int height = PXT_HEIGHT(first.data(), 9);
  const int drop = PXT_DROP();
  PX_SETCOLOR(1);
  PX_RECT(READOUT_LEFT, READOUT_LEFT + width, READOUT_TOP, READOUT_TOP + 2 * (height + drop));
  PX_SETCOLOR(15);
  PXT_PRINT(first.data(), 9);
  PX_MOVE(READOUT_LEFT, READOUT_TOP + 1 + height + drop);
  PXT_PRINT(second.data(), 9);
  PX_MOUSEVIS(1);
  PX_SETCOLOR(old_color);
  return rv;
}

void CHR_STATUS(char c, unsigned char* header) {
  const int old_color = PX_GETCOLOR();
  PX_MOVE(TEXT_LEFT, TEXT_TOP);
  PXT_JUSTIFY(-1, 1);
  // Codes past 0xFF (pages beyond the first two) as U+XXXX, which fits the panel too.
  const uint32_t shown = EDIT_PAGE == 0 ? static_cast<unsigned char>(EDIT_CHAR) : EDIT_CODE();
  const auto ascii = shown <= 0xFF ? line("Ascii: %02x", unsigned(shown)) : line("U+%04X", unsigned(shown));
  const int ascii_n = int(std::strlen(ascii.data()));
  const int size = PXT_HEIGHT(ascii.data(), 9) + PXT_DROP() + 1;
  // Clears the whole block up to the panel's right edge: the two lines below
  // the first are one character longer.
  PX_SETCOLOR(8);
  PX_RECT(PANEL_LEFT, TEXT_LEFT + status_width, PANEL_TOP, 3 * size + TEXT_TOP);
  PX_SETCOLOR(10);
  PXT_PRINT(ascii.data(), ascii_n);
  const int code = static_cast<unsigned char>(c);
  const auto* head = reinterpret_cast<const PXT_HEAD*>(header);
  const bool known = head != nullptr && code >= 32 && code <= 127;
  const auto chr_x = line("ChrX:   %02d", known ? head->x_size[code - 32] : 0);
  PX_MOVE(TEXT_LEFT, size + TEXT_TOP);
  PXT_PRINT(chr_x.data(), 10);
  const auto chr_y = line("ChrY:   %02d", known ? head->y_size[code - 32] : 0);
  PX_MOVE(TEXT_LEFT, 2 * size + TEXT_TOP);
  PXT_PRINT(chr_y.data(), 10);
  CHR_MARKERS(c, header);
  PX_SETCOLOR(old_color);
}

void MAX_STATUS() {
  const int old_color = PX_GETCOLOR();
  MAX_MARKERS();
  auto s = line("MaxX:   %02d", MAX_X);
  const int width = PXT_WIDTH(s.data(), 10);
  const int size = PXT_HEIGHT(s.data(), 10) + PXT_DROP() + 1;
  PX_SETCOLOR(8);
  PX_RECT(PANEL_LEFT, width + TEXT_LEFT, 4 * size + TEXT_TOP, 7 * size + TEXT_TOP);
  PXT_JUSTIFY(-1, 1);
  PX_MOVE(TEXT_LEFT, 4 * size + TEXT_TOP);
  PX_SETCOLOR(14);
  PXT_PRINT(s.data(), 10);
  PX_MOVE(TEXT_LEFT, 5 * size + TEXT_TOP);
  s = line("MaxY:   %02d", MAX_Y);
  PXT_PRINT(s.data(), 10);
  PX_SETCOLOR(12);
  PX_MOVE(TEXT_LEFT, 6 * size + TEXT_TOP);
  s = line("Drop:   %02d", EDIT_DROP);
  PXT_PRINT(s.data(), 10);
  PX_SETCOLOR(old_color);
}

void DISP_CTRL() {
  OPEN_WINDOW(38, 296, 99, 99, 2);
  const int handle = PXR_OPEN("pxt_edit.pxr");
  if (handle == 0) ERROR(LIBRARY_MISSING("Unable to open PXT_EDIT.PXR\n"));
  // A missing panel picture only leaves the window empty.
  PX_MOVE(38, 396);
  PXR_DISPLAY("ctrl_2.ppr", 0, handle);
  PXR_CLOSE(handle);
}

void PICK_LABELS(int page) {
  const int old_color = PX_GETCOLOR();
  PXT_JUSTIFY(1, 1);
  for (int i = 0; i < PXT_CHARS; i++) {
    const int left = VIEW_LOC[i].x, top = VIEW_LOC[i].y - 47;
    const unsigned code = unsigned(32 + i + PXT_CHARS * page);
    const auto label = code <= 0xFF ? line("%02x", code) : line("%x", code);
    const auto chart_own = line("%02x", unsigned(32 + i));
    // Only what the chart's own label covered, or the new one will.
    const int width = std::max(PXT_WIDTH(label.data(), int(std::strlen(label.data()))), PXT_WIDTH(chart_own.data(), 2));
    PX_SETCOLOR(8);
    PX_RECT(left + LABEL_RIGHT - width, left + LABEL_RIGHT, top + LABEL_TOP, top + LABEL_BOTTOM);
    PX_SETCOLOR(3);
    PX_MOVE(left + LABEL_RIGHT, top + LABEL_TOP);
    PXT_PRINT(label.data(), int(std::strlen(label.data())));
  }
  PX_SETCOLOR(old_color);
}

void VIEW_CHARS(unsigned char* buffer) {
  if (!buffer) return;
  const int old_color = PX_GETCOLOR();
  PX_SETCOLOR(6);
  for (int i = 0; i < PXT_CHARS; i++) {
    // PX_DRAWMAP takes the bottom row first; cells are stored top row first.
    const unsigned char* cell = PXT_CELL(buffer, 32 + i);
    unsigned char bitmap[PXT_CELL_SIZE];
    for (int row = 0; row < PXT_CELL_ROWS; row++)
      for (int b = 0; b < PXT_CELL_ROW_BYTES; b++)
        bitmap[row * PXT_CELL_ROW_BYTES + b] = cell[(PXT_CELL_ROWS - 1 - row) * PXT_CELL_ROW_BYTES + b];
    PX_MOVE(VIEW_LOC[i].x, VIEW_LOC[i].y);
    PX_DRAWMAP(bitmap, PXT_CELL_ROW_BYTES, PXT_CELL_ROWS);
  }
  PX_SETCOLOR(old_color);
}
