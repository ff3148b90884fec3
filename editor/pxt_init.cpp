// Start-up of the editor, and the blank font.
#include "editor/editor.h"

#include <cstring>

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

void INIT_SYSTEM() {}
void INIT_SCREEN() {}
void INIT_FONTS() {}
