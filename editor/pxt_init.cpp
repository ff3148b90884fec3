// Start-up of the editor, and the blank font.
#include "editor/editor.h"
#include "screen/px.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

void INIT_BLANK(unsigned char* buffer) {
  auto* head = reinterpret_cast<PXT_HEAD*>(buffer);
  head->MAX_X = PXT_CELL_ROW_BYTES;
  head->MAX_Y = PXT_CELL_ROWS;
  std::memset(head->x_size, 32, sizeof head->x_size);
  std::memset(head->y_size, 24, sizeof head->y_size);
  // A blank font starts one short of the cell in both directions.
  MAX_X = 63;
  MAX_Y = 47;
  EDIT_DROP = 4;
  TOP_LINE = 48 - MAX_Y;
}

void INIT_SYSTEM() {
  INIT_SCREEN();
  INIT_GRID();
  INIT_FONTS();
  PX_MOUSEMOV(178, 393);  // on the bottom-left cell of the grid: column 0, row 47
  // Not the pointer's cell, so the first pass draws the readout.
  OLD_X_POS = 1;
  OLD_Y_POS = 1;
  VERT_STATE = 0;
  HORZ_STATE = 0;
}

void INIT_SCREEN() {
  // The screen is left untouched when the machine cannot run the editor.
  if (PX_TESTMODE(18, 1) == 0) {
    std::fputs("Sorry, this program requires a VGA display\n", stderr);
    // The window system's reason, on a line of its own after the system's text.
    if (*PX_TESTMODE_WHY() != '\0') std::fprintf(stderr, "SDL: %s\n", PX_TESTMODE_WHY());
    std::exit(1);
  }
  if (PX_MOUSEINI() < 0) {
    std::fputs("Sorry, this program requires a mouse\n", stderr);
    std::exit(1);
  }
  OLD_MODE = PX_GETMODE();
  PX_SETMODE(18);
  PX_MOUSEINI();       // the mode switch made the driver forget the mouse
  PX_PALETTE(6, 15);   // colour 6 shows white from now on
  PX_SETCOLOR(1);
  PX_RECT(0, 639, 0, 479);
}

void INIT_FONTS() {
  size_t length = 0;
  SYSTEM_FONT = LOAD_FONT("clasic08.pxt", SYSTEM_FONT, &length);
  if (PXT_DEFINE(SYSTEM_FONT, length) == 0) ERROR("The font clasic08.pxt in PXT_EDIT.PXR is not a usable font\n");
}
