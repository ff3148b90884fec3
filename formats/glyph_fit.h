// What the hand-written readers and writers share: how far a glyph's drawn
// pixels reach, the drop a fixed-cell font gets from 'A', the cell a fixed-cell
// writer needs (with the notes of what it pads), and placing a foreign bitmap
// on the line with every cut reported.
#pragma once
#include "formats/formats.h"

#include <functional>
#include <string>
#include <vector>

// Columns a glyph's bitmap needs: its width, widened to the last set pixel the
// renderer draws from its stored bytes (0 for a blank glyph of width 0).
int GLYPH_INK_WIDTH(const CELL_FONT& font, int code);
// Whether the renderer draws pixel (x, row) of a glyph: inside its height and
// its drawn width, and set.
bool GLYPH_DRAWN(const CELL_FONT& font, int code, int x, int row);

// The empty rows at the bottom of 'A', as the editor derives the drop after a
// load; 0 when that reaches the font's height (a blank 'A').
int FONT_DROP_FROM_A(const CELL_FONT& font);

// One cell for every glyph of a fixed-cell format: as wide as the widest
// glyph's drawn ink or width, as high as the font or its tallest glyph.
struct FIXED_CELL {
  int width_px = 0, height_rows = 0;
};
FIXED_CELL FIXED_CELL_OF(const CELL_FONT& font);
// Notes for the glyphs that a cell of this size pads (narrower or shorter) or
// cuts (wider or taller), each prefixed with the format's name.
std::vector<std::string> FIXED_CELL_NOTES(const CELL_FONT& font, FIXED_CELL cell, const char* format);

// A bitmap from another format, placed on the line of a font of descent
// `descent`: `rows` by `cols` pixels, its left column `left` pixels right of
// the origin, its bottom row `shift_up` rows above the baseline, with the
// advance `advance`. ink(x, y) gives the pixel, y 0 the top row. Sets the
// glyph's width and height; what no cell can hold is cut and noted.
void GLYPH_PLACE(CELL_FONT* font, int code, int advance, int left, int shift_up, int descent, int rows,
                 int cols, const std::function<bool(int x, int y)>& ink, const char* format);

// Notes "FORMAT: no glyph for codes ..." for the codes 32..127 that got
// nothing (mapped[c - 32] false), in runs.
void NOTE_MISSING_CODES(CELL_FONT* font, const bool mapped[96], const char* format);
