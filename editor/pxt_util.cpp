// Fatal exit, grid drawing and fold-back, drop, backing page, input draining.
#include "editor/editor.h"
#include "screen/px.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

void FOLD_BACK(unsigned char* font_buffer) {
  const int c = static_cast<unsigned char>(EDIT_CHAR);
  if (DIRTY == 0 || c < 32 || c > 127) return;
  SAVE_GRID(PXT_CELL(font_buffer, c));
  DIRTY = 0;
}

void ERROR(const char* s) {
  // A failure while rescuing must not rescue again.
  static bool in_error = false;
  const bool rescue = !in_error && RESCUE_BUFFER != nullptr;
  in_error = true;
  const int c = static_cast<unsigned char>(EDIT_CHAR);
  // The grid is the only copy of its edits, and the mode switch clears it.
  if (rescue && DIRTY && c >= 32 && c <= 127 && PX_GETMODE() == 18) {
    PX_MOUSEVIS(0);
    FOLD_BACK(RESCUE_BUFFER);
  }
  PX_SETMODE(OLD_MODE);
  std::fputs(s, stderr);
  if (rescue) {
    std::string name;
    if (WRITE_RESCUE(RESCUE_OUTPUT, RESCUE_BUFFER, &name) == 0)
      std::fprintf(stderr, "The font being edited was saved to %s\n", name.c_str());
    else
      std::fputs("The font being edited could not be saved to a rescue file\n", stderr);
  }
  std::exit(1);
}

int CALC_DROP(const unsigned char* font_buffer) { return PXT_BUFFER_DROP(font_buffer); }

void SHOW_CHAR(unsigned char* buffer) {
  if (!buffer) return;
  const std::span<const unsigned char> cell(buffer, PXT_CELL_SIZE);
  for (int i = 0; i < PXT_CELL_ROWS; i++) {
    for (int j = 0; j < PXT_CELL_ROW_BYTES; j++) {
      const unsigned char* fp = &cell[size_t(i * PXT_CELL_ROW_BYTES + j)];
      for (int k = 0; k < 8; k++) {
        const int x_loc = 8 * j + k;
        PX_SETCOLOR(GETBIT(fp, 0x80 >> k) ? 2 : 8);
        const PIXEL dot = GRID[i][x_loc];
        PX_RECT(dot.x, dot.x + 3, dot.y, dot.y + 3);
        PX_POINT(56 + x_loc, 60 + i);
      }
    }
  }
}

void SAVE_GRID(unsigned char* buffer) {
  if (!buffer) return;
  const std::span<unsigned char> cell(buffer, PXT_CELL_SIZE);
  for (int i = 0; i < PXT_CELL_ROWS; i++)
    for (int j = 0; j < 64; j++) {
      const PIXEL dot = GRID[i][j];
      SETBIT(&cell[size_t(8 * i + j / 8)], 0x80 >> (j % 8), PX_GETPIXEL(dot.x, dot.y) == 2);
    }
}

int GETBIT(const unsigned char* fp, int pos) { return (*fp & pos) != 0 ? 1 : 0; }

void SETBIT(unsigned char* fp, int pos, int val) {
  if (val)
    *fp = static_cast<unsigned char>(*fp | (pos & 0xFF));
  else
    *fp = static_cast<unsigned char>(*fp & ~pos);
}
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
