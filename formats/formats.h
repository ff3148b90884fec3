// Other font formats: one in-memory whole font that every format reads into and
// writes from, and the table of formats. PXT and the editor's working buffer are
// a view of codes 32..127 of it (CELL_FONT, below).
#pragma once
#include "font/pxt.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

// One glyph: a bitmap placed against the origin as BDF's BBX places it.
constexpr int GLYPH_MAX_SIZE = 256;  // widest and tallest bitmap a glyph may have, in pixels
inline int GLYPH_ROW_BYTES(int width_px) { return (width_px + 7) / 8; }
struct GLYPH {
  std::string name;           // the format's glyph name (BDF STARTCHAR, PCF, post); empty: none
  int advance = 0;            // pixels from this origin to the next (DWIDTH)
  int swidth = -1;            // scalable advance, 1/1000 of the point size (SWIDTH); -1: none given
  int x_off = 0, y_off = 0;   // the bitmap's bottom-left pixel from the origin; y_off < 0 below the baseline
  int width = 0, height = 0;  // bitmap size, 0..GLYPH_MAX_SIZE
  std::vector<unsigned char> rows;  // height rows of GLYPH_ROW_BYTES(width), top row first, bit 7 leftmost
};
// A glyph of this size with no ink.
GLYPH GLYPH_BLANK(int width_px, int height_px);
// A count and its noun as a note says it: "1 glyph", "2 glyphs".
std::string FORMAT_COUNT(long n, const char* one, const char* many);
// A code as a note names it: "character 65 'A'".
std::string FORMAT_CHARACTER(uint32_t code);
// A hex digit's value (either case), or -1 for any other character.
inline int FORMAT_HEX_DIGIT(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// The box of a glyph's ink in its bitmap: columns from the left, rows from the
// top, right and bottom one past the last inked; all 0 for a blank glyph.
struct GLYPH_BOX {
  int left = 0, right = 0, top = 0, bottom = 0;
  bool empty() const { return right <= left; }
};
GLYPH_BOX GLYPH_INK_BOX(const GLYPH& g);
// One past the rightmost column of the bitmap that has ink; 0 for a blank one.
inline int GLYPH_INK_END(const GLYPH& g) { return GLYPH_INK_BOX(g).right; }
// Pixel (x from the left column, y from the top row) of the bitmap; false outside it.
inline bool GLYPH_INK(const GLYPH& g, int x, int y) {
  if (x < 0 || y < 0 || x >= g.width || y >= g.height) return false;
  return (g.rows[size_t(y) * size_t(GLYPH_ROW_BYTES(g.width)) + size_t(x / 8)] >> (7 - x % 8)) & 1;
}
inline void GLYPH_SET(GLYPH& g, int x, int y, bool ink) {
  if (x < 0 || y < 0 || x >= g.width || y >= g.height) return;
  unsigned char& byte = g.rows[size_t(y) * size_t(GLYPH_ROW_BYTES(g.width)) + size_t(x / 8)];
  const unsigned char bit = static_cast<unsigned char>(0x80 >> (x % 8));
  byte = ink ? (byte | bit) : (byte & ~bit);
}

// A code mapped to a glyph. Several codes may share one glyph; a glyph may have none.
struct FONT_CODE {
  uint32_t code;   // Unicode when FONT::unicode, else the format's own encoding
  uint32_t glyph;  // index into FONT::glyphs
};
// A sequence of code points drawn by one glyph (PSF: a letter and its combining marks).
struct FONT_SEQUENCE {
  std::vector<uint32_t> codes;
  uint32_t glyph;
};

// The whole font: every glyph, its codes, and the font-wide facts.
struct FONT {
  std::vector<GLYPH> glyphs;
  std::vector<FONT_CODE> codes;  // sorted by code, one entry a code (FONT_INDEX keeps it so)
  // The code map in the order the source listed it, repeats kept (a PSF's table),
  // so a writer of such a list can give it back as it was; empty: no such order.
  std::vector<FONT_CODE> listed;
  std::vector<FONT_SEQUENCE> sequences;
  bool unicode = true;           // false: codes are the registry/encoding's own (a raw PSF, a non-Unicode BDF)
  int ascent = 0, descent = 0;   // the line, in pixels above and below the baseline
  int pixel_size = 0;            // nominal size (PIXEL_SIZE); 0: the source gave none
  int point_size = 0;            // in decipoints (POINT_SIZE); 0: none
  int res_x = 0, res_y = 0;      // resolution in dots per inch; 0: none
  // The width of the font's box as the source declares it (BDF's FONTBOUNDINGBOX),
  // where that is wider than its glyphs' own (an editor's maximum width); 0: none.
  int box_width = 0;
  long default_char = -1;        // DEFAULT_CHAR; -1: none
  // As the source names them (XLFD fields and their yaff / sfnt equivalents); empty: none.
  std::string family, foundry, weight, slant, setwidth, add_style, spacing;
  std::string registry, encoding;  // CHARSET_REGISTRY and CHARSET_ENCODING ("ISO10646", "1")
  std::string copyright, notice;
  // Every other property the source carried, in its order, so a round trip keeps it.
  std::vector<std::pair<std::string, std::string>> properties;
  std::vector<std::string> comments;  // the source's comment lines, where its format has them
  std::vector<std::string> notes;     // what a read or a write had to cut or pad, one line each
};

// Adds a glyph and maps code to it (codes are sorted by FONT_INDEX). Its index.
uint32_t FONT_ADD_GLYPH(FONT* font, GLYPH glyph, uint32_t code);
// Adds a glyph with no code yet. Its index.
uint32_t FONT_ADD_UNMAPPED(FONT* font, GLYPH glyph);
// Sorts the codes; of two entries for one code the first added is kept.
void FONT_INDEX(FONT* font);
// The glyph a code maps to (codes sorted); nullptr when none.
const GLYPH* FONT_GLYPH(const FONT& font, uint32_t code);
GLYPH* FONT_GLYPH(FONT* font, uint32_t code);
// A property of the source by key (case kept); nullptr when none.
const std::string* FONT_PROPERTY(const FONT& font, std::string_view key);

// The box every glyph's bitmap lies in, from the origin (as BDF's FONTBOUNDINGBOX):
// left the smallest x_off, bottom the smallest y_off, width and height what
// reaches the farthest right and top. All 0 for a font without ink boxes.
struct FONT_BOX {
  int left = 0, bottom = 0, width = 0, height = 0;
};
FONT_BOX FONT_BOUNDS(const FONT& font);
// Whether an ascent and descent a file gives make a line a font may have; the
// reason when not.
bool FONT_LINE_FITS(long ascent, long descent, std::string* error);
// The widest advance of any glyph.
int FONT_MAX_ADVANCE(const FONT& font);
// Whether every glyph that has a code advances alike (a monospace or cell font).
bool FONT_MONOSPACE(const FONT& font);

// The PXT view of a font, codes 32..127, in the editor's working-buffer layout
// (a PXT_HEAD, then 96 cells of 48 rows by 64 pixels, row 0 on top, bit 7 of a
// byte the leftmost pixel), so a PXT file goes in and out through the font
// layer's own PXT_DECODE and PXT_ENCODE. A glyph of height h fills the bottom h
// rows of its cell: every glyph stands on row 47, the line bottom; the baseline
// is `drop` rows above it. Widths and heights are the header's x_size and y_size.
struct CELL_FONT {
  std::vector<unsigned char> buffer = std::vector<unsigned char>(PXT_BUFFER_SIZE);
  int max_x = 0;      // largest width in pixels (the PXT header's byte 0 comes from it)
  int max_y = 0;      // font height in rows, 1..48
  int drop = 0;       // rows below the baseline
  std::string name;   // family or face name; empty when the source had none
  std::vector<std::pair<std::string, std::string>> properties;  // the few others a format carries
  std::vector<std::string> notes;  // what a read or a write had to cut or pad, one line each
};

constexpr int FONT_FIRST = 32, FONT_LAST = 127;
// Limits every reader keeps to before it trusts what a file claims.
constexpr size_t FONT_MAX_FILE_BYTES = size_t(128) << 20;  // a file, or what it decompresses to
// Glyphs a font file may hold: one for every Unicode code point, so that
// Unifont with its planes beyond the BMP reads in every format that carries it.
constexpr long FONT_MAX_GLYPHS = 0x110000;
constexpr int FONT_MAX_WIDTH = 64, FONT_MAX_ROWS = 48;     // a PXT character's limits

inline int FONT_WIDTH(const CELL_FONT& f, int code) { return f.buffer[2 + code - FONT_FIRST]; }
inline int FONT_HEIGHT(const CELL_FONT& f, int code) { return f.buffer[2 + 96 + code - FONT_FIRST]; }
inline void FONT_SET_SIZE(CELL_FONT& f, int code, int width_px, int height_rows) {
  f.buffer[2 + code - FONT_FIRST] = static_cast<unsigned char>(width_px);
  f.buffer[2 + 96 + code - FONT_FIRST] = static_cast<unsigned char>(height_rows);
}
// Pixel (x 0..63, row 0..47 of the cell, 47 the line bottom) of a glyph.
inline bool FONT_PIXEL(const CELL_FONT& f, int code, int x, int row) {
  const unsigned char* cell = PXT_CELL(const_cast<unsigned char*>(f.buffer.data()), code);
  return (cell[row * PXT_CELL_ROW_BYTES + x / 8] >> (7 - x % 8)) & 1;
}
inline void FONT_SET_PIXEL(CELL_FONT& f, int code, int x, int row, bool ink) {
  unsigned char* byte = PXT_CELL(f.buffer.data(), code) + row * PXT_CELL_ROW_BYTES + x / 8;
  const unsigned char bit = static_cast<unsigned char>(0x80 >> (x % 8));
  *byte = ink ? (*byte | bit) : (*byte & ~bit);
}
// Pixels of a row that the PXT renderer draws for a glyph of this width: the
// whole last stored byte, w / 8 + 1 bytes, as far as the 64-pixel cell goes.
inline int FONT_DRAWN_WIDTH(int width_px) { return width_px / 8 * 8 + 8 > 64 ? 64 : width_px / 8 * 8 + 8; }

// What a conversion may be told from outside.
struct FORMAT_OPTIONS {
  int size_px = 0;                // pixel size for a scalable face (0: none given)
  int cell_w = 0, cell_h = 0;     // PNG sheet cell in pixels (0: from the picture)
  std::string name;               // family name for the writers that carry one
  std::string input;              // the file the font was read from: never written, and
                                  // TrueType's family name when neither --name nor the font gives one
};

// A writer's output: one or more files (BMFont writes its .fnt and its PNG page).
struct FORMAT_FILE {
  std::string path;
  std::vector<unsigned char> bytes;
  std::vector<std::string> notes = {};  // what the format could not hold and was cut or padded
  // The bytes after `bytes`, made as they are written, for a text too large to
  // hold whole (yaff spells every pixel); it reads the font given to the
  // writer, which must outlive it. Empty: bytes is the whole file.
  PXT_MORE more = {};
};
// Makes file->bytes the whole file, when it comes in pieces.
inline void FORMAT_GATHER(FORMAT_FILE* file) {
  if (file->more) PXT_GATHER(file->more, &file->bytes);
  file->more = nullptr;
}

// A text file built in the bytes it is written from: the text of a font of a
// million glyphs is never held twice.
struct FORMAT_TEXT {
  std::vector<unsigned char> bytes;
  FORMAT_TEXT& operator+=(std::string_view s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  FORMAT_TEXT& operator+=(char c) {
    bytes.push_back(static_cast<unsigned char>(c));
    return *this;
  }
  // n bytes added at the end, for the caller to fill.
  unsigned char* grow(size_t n) {
    bytes.resize(bytes.size() + n);
    return bytes.data() + bytes.size() - n;
  }
  bool empty() const { return bytes.empty(); }
};

// One row of the format table.
struct FORMAT {
  const char* name;        // for --from and --to: "pxt", "bdf", "psf", ...
  const char* extensions;  // space-separated, lower case, longest first: ".psf.gz .psf"
  const char* summary;     // one line for --help
  // Whether these leading bytes (the whole file, decompressed) are this format's.
  bool (*sniff)(std::span<const unsigned char> bytes);
  // 0 read; -1 with the reason in *error. nullptr: the format cannot be read.
  int (*read)(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, FONT* font,
              std::string* error);
  // 0 with the files in *files; -1 with the reason. path: the output named by the user.
  // nullptr: the format cannot be written.
  int (*write)(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
               std::vector<FORMAT_FILE>* files, std::string* error);
  bool scalable;           // needs a pixel size to be read (TrueType, OpenType)
};

// Every format, in the order detection tries them.
std::span<const FORMAT> FORMAT_TABLE();
// By the name --from/--to give; nullptr when there is none of that name.
const FORMAT* FORMAT_NAMED(std::string_view name);
// By a file name's extension (case ignored); nullptr when none matches.
const FORMAT* FORMAT_BY_EXTENSION(std::string_view path);
// Whether a file name ends in tail (an extension), case ignored.
bool FORMAT_NAME_ENDS(std::string_view name, std::string_view tail);
// By content first, then by the name; nullptr when neither says.
const FORMAT* FORMAT_DETECT(std::span<const unsigned char> bytes, std::string_view path);
// The writable format a file name's extension names (".fnt" is BMFont's to write,
// though Windows .fnt is read too); nullptr when none.
const FORMAT* FORMAT_WRITER_FOR(std::string_view path);

// The PXT bytes of a font and back (through the font layer's encoder and decoder).
// The drop comes from 'A' as the editor's load derives it; a blank 'A' gives 0.
int FONT_FROM_PXT(std::span<const unsigned char> bytes, CELL_FONT* font, std::string* error);
// Empty (with the reason in *warning) only for a font of no rows.
std::vector<unsigned char> FONT_TO_PXT(const CELL_FONT& font, std::string* warning);
// Whether a font keeps to the PXT limits (widths <= 64, heights <= 48, a
// height of 1..48 and a drop within it). nullptr, or the problem.
const char* FONT_CHECK(const CELL_FONT& font);

// The PXT view of a whole font: codes 32..127 placed on the line of ascent +
// descent rows (at most 48), every glyph standing on the line bottom, its
// advance its width (at most 64); what no cell can hold is cut and noted in
// cells->notes, prefixed with `format` (the source's format name), and so is a
// code 32..127 with no glyph. The font's own notes come first.
void FONT_TO_CELLS(const FONT& font, const char* format, CELL_FONT* cells);
// A whole font of the 96 codes of a PXT view, each glyph its height rows high
// on the line bottom and as wide as the pixels its row's bytes draw.
FONT FONT_FROM_CELLS(const CELL_FONT& cells);

// Reads a font file whole (bounded, gunzipped when it is gzip), detects its
// format unless one is forced, and reads it. 0, or -1 with "NAME: reason".
int FONT_READ(const char* path, const FORMAT* forced, const FORMAT_OPTIONS& options,
              FONT* font, const FORMAT** found, std::string* error);
// The same, giving the font's PXT view (FONT_TO_CELLS), checked against the PXT limits.
int FONT_READ(const char* path, const FORMAT* forced, const FORMAT_OPTIONS& options,
              CELL_FONT* font, const FORMAT** found, std::string* error);
// The bytes of a font file as FONT_READ reads them: the whole regular file,
// bounded, gunzipped when it is gzip. 0, or -1 with the reason (no name).
int FONT_FILE_BYTES(const char* path, std::vector<unsigned char>* bytes, std::string* reason);
// Writes a font in the format forced or named by the path's extension, every
// file through PXT_WRITE_SAFELY. A path ending in .gz gzips the format the rest
// names: the writer is given the path without .gz and its file for that path is
// compressed (BMFont's PNG page is not). An existing output that is not a
// regular file (or a link to one) is refused, and so is every file that is
// options.input (BMFont's page may be named like it). 0, or -1 with "NAME: reason".
// The writers' notes, when wanted, go to *notes.
int FONT_WRITE(const char* path, const FORMAT* forced, const FONT& font,
               const FORMAT_OPTIONS& options, std::string* error,
               std::vector<std::string>* notes = nullptr);
// The same for a PXT view (through FONT_FROM_CELLS), checked against the PXT limits first.
int FONT_WRITE(const char* path, const FORMAT* forced, const CELL_FONT& font,
               const FORMAT_OPTIONS& options, std::string* error,
               std::vector<std::string>* notes = nullptr);

// For the editor: a file of another format, known by its content, else by its
// name as pxt knows it (a file of exactly a PXT's size, 194 + 96 x byte 0 x
// byte 1, is PXT unless another format's signature claims what the loader
// refuses; a gzipped PXT is imported; a scalable face is refused, saying how to
// convert it). 1 with the font read (what it cut in font->notes); 0 when it is
// no such file, for the PXT loader to take (or refuse, naming it); -1 with
// "NAME: reason" (a gzip is never left to the loader).
int FONT_IMPORT(const char* path, CELL_FONT* font, std::string* error);
// Loads an imported font into the working buffer as LOAD_PXT loads its PXT
// file: the name shown in upper case at (176, 44), MAX_X, MAX_Y and TOP_LINE set.
// 0 as LOAD_PXT's result; the caller derives the drop from 'A' as after a load.
int FONT_LOAD_IMPORTED(char* filename, const CELL_FONT& font, unsigned char* font_buffer);

// One row's reader and writer seen through the PXT view (for the tests and the
// tools that work on codes 32..127): read, indexed, FONT_TO_CELLS and checked;
// written through FONT_FROM_CELLS, each file whole in its bytes.
int FORMAT_READ_CELLS(const FORMAT& format, std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options,
                      CELL_FONT* cells, std::string* error);
int FORMAT_WRITE_CELLS(const FORMAT& format, const CELL_FONT& cells, const std::string& path,
                       const FORMAT_OPTIONS& options, std::vector<FORMAT_FILE>* files, std::string* error);
