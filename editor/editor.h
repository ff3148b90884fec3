// The editor application: its globals and the operations its modules share.
#pragma once
#include "font/pxt.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

struct PIXEL {
  int16_t x;
  int16_t y;
};

// The editing grid: interior x 176..624, y 60..396, lines 7 pixels apart.
constexpr int GRID_LEFT = 176, GRID_RIGHT = 624, GRID_TOP = 60, GRID_BOTTOM = 396;
constexpr int GRID_PITCH = 7;
// Column (0..63) and row (0..47) of the cell under a grid pixel; the right and
// bottom edge lines belong to the last column and row.
constexpr int GRID_COLUMN(int x) { return x < GRID_LEFT ? 0 : std::min((x - GRID_LEFT) / GRID_PITCH, 63); }
constexpr int GRID_ROW(int y) { return y < GRID_TOP ? 0 : std::min((y - GRID_TOP) / GRID_PITCH, 47); }

// A character as the glyph tools take it: its cell (48 rows of 8 bytes, row 0
// on top) and its box, width by height, at the bottom left of the cell.
struct CHAR_CELL {
  std::array<unsigned char, PXT_CELL_SIZE> cell;
  uint8_t x_size, y_size;
};

// Editor state (the font-wide MAX_X, MAX_Y, TOP_LINE, EDIT_DROP live in font/pxt.h).
extern char EDIT_CHAR;              // code of the character being edited, 32..127
extern int DIRTY;                   // the grid holds edits not yet folded back
extern int EXIT_FLAG;               // the exit button was pressed
extern int OLD_MODE;                // video mode in force before start-up
extern unsigned char* SYSTEM_FONT;  // the user-interface font image
extern int OLD_X_POS, OLD_Y_POS;    // grid cell last shown by the pointer readout
extern int HORZ_STATE, VERT_STATE;  // turn counters for coinciding markers
extern int OTHER_MARKER, OTHER_COLOR;
extern PIXEL GRID[49][65];          // top-left pixel of the dot of cell (column j, row i)
extern PIXEL VIEW_LOC[100];         // lower-left corner of chart cell k

// pxt_edit: entry point
int MAIN(int argc, char** argv);

// pxt_cursor: the pointer shapes (32 mask words each) and their hot spots
extern const uint16_t GUNSIGHT[32];        // over the editing grid
extern const uint16_t DEFAULT_CURSOR[32];  // everywhere else
constexpr int GUN_HSX = 8, GUN_HSY = 7;
constexpr int DEFAULT_HSX = 2, DEFAULT_HSY = 1;

// pxt_rescue: what ERROR saves when a run ends on a fatal error. MAIN names the
// output at start and the working buffer once the font is in it; nullptr before.
extern const char* RESCUE_OUTPUT;
extern unsigned char* RESCUE_BUFFER;
// Writes the buffer as the normal save would (every character whole in 48-row
// cells where that would cut one) to a new file beside output, or in the
// temporary directory when the output's folder takes none or the output is no
// regular file; 0 and the file's name in *name, or -1 when none could be made.
int WRITE_RESCUE(const char* output, const unsigned char* buffer, std::string* name);
// From now on SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU and
// SIGPWR write RESCUE_BUFFER (as it stands, the grid not folded back) to a rescue
// file for output before they end the run; SIGPIPE is ignored.
void ARM_RESCUE_SIGNALS(const char* output);

// pxt_init: start-up and the blank font
void INIT_SYSTEM();
void INIT_SCREEN();
void INIT_FONTS();
void INIT_BLANK(unsigned char* buffer);

// pxt_gui: window frame
void OPEN_WINDOW(int left, int upper, int x_dist, int y_dist, int border);

// pxt_disp: grid, actual-size window, control panel frame, status panels, chart
void INIT_GRID();
void DISP_GRID();
void DISP_CHAR(int x, int y);
void DISP_CTRL();
void OPEN_STATUS();
int  MOUSE_STATUS(int x, int y);    // 1 over the grid, 2 elsewhere
void CHR_STATUS(char c, unsigned char* header);
void MAX_STATUS();
void VIEW_CHARS(unsigned char* buffer);

// pxt_util: grid drawing and fold-back, drop, backing page, input draining
void SHOW_CHAR(unsigned char* buffer);   // buffer: a character cell
void SAVE_GRID(unsigned char* buffer);   // buffer: a character cell
int  GETBIT(const unsigned char* fp, int pos);
void SETBIT(unsigned char* fp, int pos, int val);
int  CALC_DROP(const unsigned char* font_buffer);
int  CREATE_PAGE(int page_num);
void FLUSH();
void WAIT_FOR_KEY();

// pxt_ctrl: click handlers and painting
void MOUSE_DOWN(int x, int y, unsigned char* buffer);
void DO_EDIT(int x, int y);
void DO_CTRL(int x, int y, unsigned char* buffer);

// pxt_mark: marker lines and drags
void DRAW_V_DASH(int loc, int COLOR);
void DRAW_H_DASH(int loc, int COLOR);
void CHR_MARKERS(char c, unsigned char* header);  // marker half of CHR_STATUS
void MAX_MARKERS();                               // marker half of MAX_STATUS
void DO_MARK_X(int x, int y, unsigned char* header);
void DO_MARK_Y(int x, int y, unsigned char* header);
void SETUP_VERT_CHR(int marker_pos, int y);
void SETUP_VERT_MAX(int marker_pos, int y);
void SETUP_HORZ_CHR(int marker_pos, int x);
void SETUP_HORZ_MAX(int marker_pos, int x);
void SETUP_HORZ_DRP(int marker_pos, int x);
// Which marker a ruler press takes, from the markers hit (character 1, maximum 2,
// drop 4, summed) and the turn counter before; state is the counter after it.
enum { MARK_NONE = 0, MARK_CHR = 1, MARK_MAX = 2, MARK_DRP = 4 };
struct MARK_CHOICE {
  int marker;  // MARK_NONE when no marker was hit
  int state;   // the ruler's turn counter after the press
};
MARK_CHOICE SELECT_VERT(int hit, int vert_state);
MARK_CHOICE SELECT_HORZ(int hit, int horz_state);

// pxt_undo: undo and redo, copy and paste, save now, the window's title; the control keys
constexpr size_t UNDO_STEPS = 1024;  // steps kept; a newer one lets the oldest go
// Starts an empty history for the font to be written to output (kept, not copied),
// counted as saved, and gives the window its title.
void UNDO_INIT(const char* output);
// Around one press (a paint drag, a marker drag, a panel button): a step is
// recorded when the press changed the font. UNDO_END folds the grid back.
void UNDO_BEGIN(unsigned char* buffer);
void UNDO_END(unsigned char* buffer);
int  UNDO(unsigned char* buffer);   // 1 when a step was undone, 0 when none was left
int  REDO(unsigned char* buffer);   // 1 when a step was done again
void COPY_CHAR(unsigned char* buffer);
void PASTE_CHAR(unsigned char* buffer);
// Writes the font to the output as the end of the run does, but goes on: 0, or
// -1 after saying on standard error why it could not.
int  SAVE_NOW(unsigned char* buffer);
void MARK_SAVED();                  // the output holds the font as it stands now
void DO_KEY(unsigned char key, unsigned char* buffer);  // Ctrl+Z, Y, S, C, V; other keys do nothing
// The character being edited, its edits on the grid folded back first.
CHAR_CELL READ_CHAR(unsigned char* buffer);
// Makes g the character being edited, shown at once, as one step to undo (none
// when nothing changes).
void WRITE_CHAR(unsigned char* buffer, const CHAR_CELL& g);
// Words shown in brackets after the title's name ("" for none).
void SET_TITLE_NOTE(const std::string& note);

// pxt_cell: the glyph tools on a cell, and what a save leaves out
int  CELL_BIT(const CHAR_CELL& g, int col, int row);          // 0 outside the cell
void CELL_SET(CHAR_CELL& g, int col, int row, int val);
bool CELL_SHIFT(CHAR_CELL& g, int dx, int dy);  // false, g as it was, when ink would leave the cell
void CELL_CLEAR(CHAR_CELL& g);
void CELL_MIRROR(CHAR_CELL& g);                 // left to right within its width
void CELL_FLIP(CHAR_CELL& g);                   // upside down within its height
void CELL_INVERT(CHAR_CELL& g);                 // within its box
// The line a save to output gives on standard error when set pixels lie where
// the file keeps none (above a character's height, or right of its width's
// whole bytes): how many, per character; "" when there are none.
std::string OUTSIDE_NOTE(const char* output, const unsigned char* buffer, int max_x, int max_y);

// pxt_tool: the keys of the tools (F1, F2, F3, arrows, Del, Ctrl+X, R, U, N, Q)
extern int STROKES_ON;  // F3: a drag also paints the cells between two readings
extern int QUIT_FLAG;   // Ctrl+Q twice: the run ends without writing the font
void TOOLS_INIT(const char* output);
void DO_TOOL_KEY(unsigned char key, unsigned char aux, unsigned char* buffer);
// Once a pass of the main loop, after its keys: pressed when it handled a left press.
void TOOLS_PASS(int pressed);

// pxt_strip: the preview strip below the grid (F2)
extern int PREVIEW_ON;
void PREVIEW_SET_TEXT(const char* text);     // printable ASCII of text is kept
void PREVIEW_TOGGLE(unsigned char* buffer);
// Draws the strip anew when it is on and the font as it would be saved changed.
void PREVIEW_REFRESH();

// pxt_keys: the help screen (F1); returns when a key or a click ends it
void SHOW_KEYS(const char* output);

// pxt_butt: buttons
struct BUTTON {
  int x;            // left edge, from the panel's left edge (x 38)
  int y;            // bottom row of the hit rectangle, from the panel's top edge (y 296)
  char s_name[13];  // picture while the action runs (pressed)
  char u_name[13];  // ready (up)
  char d_name[13];  // not available (disabled)
};
extern const BUTTON butt_array[8];
int  TEST_BUTTON(int name, int x, int y);
void DISP_BUTT(int name, int cmd);

// pxt_help: right button
void DO_HELP(int x, int y);

// pxt_imag: user-interface font, full-screen pictures
// Reads a library entry whole into a new heap buffer; its length goes to *length.
unsigned char* LOAD_FONT(const char* filename, unsigned char* handle, size_t* length);
// LOAD_FONT without the fatal exit: nullptr on success (*font is then the
// caller's, malloc'd), else the message LOAD_FONT ends the program with.
const char* READ_FONT_ENTRY(const char* filename, unsigned char** font, size_t* length);
// nullptr when every record of the font image lies inside length bytes and
// every character fits its record, else a message saying what is wrong.
const char* CHECK_FONT(const unsigned char* image, size_t length);
void DISP_PCX(int page, const char* filename);
// text, then why the library could not be opened at each place tried.
const char* LIBRARY_MISSING(const char* text);
