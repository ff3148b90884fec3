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
int CREATE_PAGE(int page_num) {
  // Extended memory first, then expanded, then conventional.
  int rv = PX_INITXMS();
  if (rv == 0) rv = PX_ALLOCXMS(page_num);
  if (rv < 0) {
    rv = PX_INITEMS();
    if (rv == 0) rv = PX_ALLOCEMS(page_num);
  }
  if (rv < 0) rv = PX_ALLOCCMS(page_num);
  return rv;
}
void FLUSH() {
  int count = 0, x = 0, y = 0;
  PX_MOUSEBUT(1, &count, &x, &y);
  PX_MOUSEBUT(2, &count, &x, &y);
  unsigned char key = 0, aux = 0;
  do {
    PX_INTKEY(&key, &aux);
  } while (key != 0 || aux != 0);
}
void WAIT_FOR_KEY() {
  FLUSH();
  // A closed window ends the wait too: no key or press will come any more.
  for (;;) {
    PX_WAITFOR(1);
    unsigned char key = 0, aux = 0;
    PX_INTKEY(&key, &aux);
    if (key != 0 || aux != 0) break;
    int count = 0, x = 0, y = 0;
    PX_MOUSEBUT(1, &count, &x, &y);
    if (count >= 1) break;
    PX_MOUSEBUT(2, &count, &x, &y);
    if (count >= 1) break;
    if (PX_CLOSED()) break;
  }
  // Stay until both buttons are up, a tick at a time rather than spinning.
  int x = 0, y = 0, buttons = 0;
  PX_MOUSEPOS(&x, &y, &buttons);
  while ((buttons & 3) && !PX_CLOSED()) {
    PX_WAITFOR(1);
    PX_MOUSEPOS(&x, &y, &buttons);
  }
}
