// Grid, actual-size window and control panel frames, status panels, chart.
#include "editor/editor.h"
#include "resources/pxr.h"
#include "screen/px.h"

PIXEL GRID[49][65];
PIXEL VIEW_LOC[100];

void INIT_GRID() {}
void DISP_GRID() {}
void DISP_CHAR(int x, int y) {}
void OPEN_STATUS() {}
int MOUSE_STATUS(int x, int y) { return 2; }
void CHR_STATUS(char c, unsigned char* header) {}
void MAX_STATUS() {}
void DISP_CTRL() {
  OPEN_WINDOW(38, 296, 99, 99, 2);
  const int handle = PXR_OPEN("pxt_edit.pxr");
  if (handle == 0) ERROR("Unable to open PXT_EDIT.PXR\n");
  // A missing panel picture only leaves the window empty.
  PX_MOVE(38, 396);
  PXR_DISPLAY("ctrl_2.ppr", 0, handle);
  PXR_CLOSE(handle);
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
