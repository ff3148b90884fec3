// The graphics library: screen mode, palette, drawing, mouse, keyboard, clock
// and off-screen pages. Everything the editor draws and reads goes through here.
#pragma once
#include <cstdint>

// Modes and screen
int  PX_TESTMODE(int mode, int pages);  // 1 when the display can show the mode
const char* PX_TESTMODE_WHY();          // why the display refused graphics, as its system said; "" when unknown
int  PX_GETMODE();                      // 3 for the text screen, 18 in graphics
void PX_SETMODE(int mode);              // 18 opens the display, any other mode closes it
void PX_RESET();                        // clears the text screen (only on a terminal)
void PX_PALETTE(int number, int color); // palette entry number names colour table entry color
void PX_SETCOLOR(int color);
int  PX_GETCOLOR();
void PX_ERASE();
// Colour table entry 0..255 takes red, green and blue levels 0..63 (a picture's own colours).
void PX_COLORTABLE(int entry, int red, int green, int blue);
// The title of the window the display shows in (UTF-8); a display without one ignores it.
void PX_SETTITLE(const char* title);

// Graphics cursor and drawing
void PX_MOVE(int x, int y);
int  PX_GETXPOS();
int  PX_GETYPOS();
void PX_DRAW(int x, int y);
void PX_DRAWREL(int dx, int dy);
void PX_DASH(int x, int y, int pattern);
void PX_POINT(int x, int y);
void PX_RECT(int minx, int maxx, int miny, int maxy);   // clipped to the screen
int  PX_GETPIXEL(int x, int y);                         // 0 off the screen
void PX_DRAWMAP(const unsigned char* map, int bytes_per_row, int rows);  // clipped
// n colour indices (low four bits) into row y from column x on; clipped to the screen.
void PX_PUTROW(int x, int y, const uint8_t* indices, int n);

// Mouse
int  PX_MOUSEINI();                     // 2 or 3 buttons, -1 when there is no mouse
void PX_MOUSEVIS(int state);
void PX_MOUSEPOS(int* x, int* y, int* buttons);
void PX_MOUSEBUT(int n, int* count, int* x, int* y);
void PX_MOUSEMOV(int x, int y);
void PX_MOUSELIM(int minx, int maxx, int miny, int maxy);
void PX_MOUSEPTR(const uint16_t masks[32], int hot_x, int hot_y);

// Keyboard and clock
void PX_INTKEY(unsigned char* key, unsigned char* aux);
int  PX_KEYREPEAT();                    // 1 when the key PX_INTKEY gave last repeats a held key
// The character, as a Unicode code point, of the keystroke PX_INTKEY read last:
// 0 for none, an extended key or a control key. (Characters beyond ASCII come
// only through here: PX_INTKEY gives them as key 0, aux 0.)
uint32_t PX_INTCHAR();
// Mouse wheel steps since the last call, as the last poll (PX_MOUSEPOS,
// PX_MOUSEBUT, PX_INTKEY) brought them: positive towards the user (down).
int  PX_MOUSEWHEEL();
void PX_WAITFOR(int ticks);
int  PX_CLOSED();                       // 1 once the window was closed or the run asked to stop
// Clock ticks (18.2 a second) since the display's clock started; it only goes
// forward, also while the program blocks in a wait.
int64_t PX_TICKS();

// Off-screen pages
int  PX_INITXMS();
int  PX_ALLOCXMS(int page);
int  PX_INITEMS();
int  PX_ALLOCEMS(int page);
int  PX_ALLOCCMS(int page);
void PX_COPYPAGE(int source, int destination);
int  PX_FREEPAGE(int page);
