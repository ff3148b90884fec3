// Fatal exit, grid drawing and fold-back, drop, backing page, input draining.
#include "editor/editor.h"
#include "screen/px.h"

#include <cstdio>
#include <cstdlib>

void ERROR(const char* s) {
  PX_SETMODE(OLD_MODE);
  std::fputs(s, stderr);
  std::exit(1);
}

int CALC_DROP(const unsigned char* font_buffer) {
  // Empty rows below the lowest ink of 'A'; a blank 'A' lets the scan run on
  // upward through the cells before it, but never before the buffer's start.
  const unsigned char* row = PXT_CELL(const_cast<unsigned char*>(font_buffer), 'A') + 47 * PXT_CELL_ROW_BYTES;
  int rows = 0;
  while (row >= font_buffer) {
    for (int k = 0; k < PXT_CELL_ROW_BYTES; k++)
      if (row[k]) return rows;
    rows++;
    if (row - font_buffer < PXT_CELL_ROW_BYTES) break;
    row -= PXT_CELL_ROW_BYTES;
  }
  return rows;
}

void SHOW_CHAR(unsigned char* buffer) {}
void SAVE_GRID(unsigned char* buffer) {}
int GETBIT(const unsigned char* fp, int pos) { return 0; }
void SETBIT(unsigned char* fp, int pos, int val) {}
int CREATE_PAGE(int page_num) { return -4; }
void FLUSH() {}
void WAIT_FOR_KEY() {}
