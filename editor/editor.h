// The editor application: its globals and the operations its modules share.
#pragma once
#include "font/pxt.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct FORMAT;  // a row of the formats layer's table (formats/formats.h)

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
// The pick chart's code labels for page `page`, drawn over the chart's own
// (which are page 0's, and which these draw again pixel for pixel).
void PICK_LABELS(int page);

// pxt_util: grid drawing and fold-back, drop, backing page, input draining
void SHOW_CHAR(unsigned char* buffer);   // buffer: a character cell
void SAVE_GRID(unsigned char* buffer);   // buffer: a character cell
// Folds the grid back into the cell of the character being edited when it holds
// edits (DIRTY), and clears DIRTY: the screen is the store of that character's
// edits. The dots are read from the framebuffer, where the pointer never is.
void FOLD_BACK(unsigned char* font_buffer);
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
void UNDO_TITLE();                  // shows the title anew (after a change of page)
bool UNDO_SAVED_NOW();              // Ctrl+S wrote the font whole in this run
// Where and how SAVE_NOW writes when the font is not the PXT working buffer
// alone: the whole font through WHOLE_SAVE, in format (nullptr: by the name).
void UNDO_WHOLE_OUTPUT(const FORMAT* format);

// pxt_whole: the whole font behind the pages. Page n shows codes 32 + 96n to
// 127 + 96n in the working buffer (page 0 is 32..127); EDIT_CHAR is the place on
// the page, EDIT_CODE() the code it stands for.
extern int EDIT_PAGE;
uint32_t EDIT_CODE();
// Reads a font of another format whole (size_px for a scalable face, 0 none).
// 1 read (its format in *format); 0 when it is the PXT loader's to load as it
// always was (a PXT file, or one no format claims); -1 with "NAME: reason".
int  WHOLE_OPEN(const char* path, int size_px, const FORMAT** format, std::string* error);
// Loads page 0 of the font WHOLE_OPEN read into the working buffer as an
// imported font is loaded (FONT_LOAD_IMPORTED), its notes on standard error first.
int  WHOLE_LOAD(char* filename, unsigned char* buffer);
// Says on standard error how many glyphs a PXT output leaves out (those outside 32..127).
void WHOLE_NOTE_PXT_OUTPUT(const char* filename);
// The row that writes the font read back in the variant it was (a PSF1 as PSF1).
const FORMAT* WHOLE_VARIANT(const FORMAT* source);
// After the font is in the buffer (and MAX_X, MAX_Y, EDIT_DROP are set): page 0
// as loaded is what later changes are told from.
void WHOLE_START(const unsigned char* buffer);
int  WHOLE_LAST_PAGE();               // the page that ends at U+10FFFF
// The next page (step 1) or previous one (step -1) from `from` that holds a
// glyph of the font or was shown in this run; -1 when there is none.
int  WHOLE_INKED_PAGE(int from, int step);
// Shows page `page` with the character at the same place, the grid's edits kept with their page.
void WHOLE_GO_PAGE(int page, unsigned char* buffer);
// Says on standard error, once a code, when the character being edited has ink
// the grid cannot show (it is kept when the character is edited).
void WHOLE_NOTE_HIDDEN();
// Whether any page or font-wide value differs from what was loaded.
bool WHOLE_CHANGED(const unsigned char* buffer);
// The working buffer of page 0 (the buffer itself when page 0 is shown).
unsigned char* WHOLE_PAGE_ZERO(unsigned char* buffer);
// Writes the whole font, every changed character folded in, to path in format
// (nullptr: by the name). 0, or -1 with "NAME: reason"; the writer's notes go to standard error.
int  WHOLE_SAVE(const char* path, const FORMAT* format, const unsigned char* buffer, std::string* error);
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
