// Other font formats: one in-memory font that every format converts through,
// and the table of formats that reads and writes it.
#pragma once
#include "font/pxt.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The in-memory font. Its glyphs live in the editor's working-buffer layout (a
// PXT_HEAD, then 96 cells of 48 rows by 64 pixels, row 0 on top, bit 7 of a byte
// the leftmost pixel), so a PXT file goes in and out through the font layer's own
// PXT_DECODE and PXT_ENCODE. A glyph of height h fills the bottom h rows of its
// cell: every glyph stands on row 47, the line bottom; the baseline is `drop`
// rows above it. Widths and heights are the header's x_size and y_size.
struct FONT {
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
constexpr long FONT_MAX_GLYPHS = 65536;                    // glyphs a font file may hold
constexpr int FONT_MAX_WIDTH = 64, FONT_MAX_ROWS = 48;     // a PXT character's limits

inline int FONT_WIDTH(const FONT& f, int code) { return f.buffer[2 + code - FONT_FIRST]; }
inline int FONT_HEIGHT(const FONT& f, int code) { return f.buffer[2 + 96 + code - FONT_FIRST]; }
inline void FONT_SET_SIZE(FONT& f, int code, int width_px, int height_rows) {
  f.buffer[2 + code - FONT_FIRST] = static_cast<unsigned char>(width_px);
  f.buffer[2 + 96 + code - FONT_FIRST] = static_cast<unsigned char>(height_rows);
}
// Pixel (x 0..63, row 0..47 of the cell, 47 the line bottom) of a glyph.
inline bool FONT_PIXEL(const FONT& f, int code, int x, int row) {
  const unsigned char* cell = PXT_CELL(const_cast<unsigned char*>(f.buffer.data()), code);
  return (cell[row * PXT_CELL_ROW_BYTES + x / 8] >> (7 - x % 8)) & 1;
}
inline void FONT_SET_PIXEL(FONT& f, int code, int x, int row, bool ink) {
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
int FONT_FROM_PXT(std::span<const unsigned char> bytes, FONT* font, std::string* error);
// Empty (with the reason in *warning) only for a font of no rows.
std::vector<unsigned char> FONT_TO_PXT(const FONT& font, std::string* warning);
// Whether a font keeps to the PXT limits (widths <= 64, heights <= 48, a
// height of 1..48 and a drop within it). nullptr, or the problem.
const char* FONT_CHECK(const FONT& font);

// Reads a font file whole (bounded, gunzipped when it is gzip), detects its
// format unless one is forced, and reads it. 0, or -1 with "NAME: reason".
int FONT_READ(const char* path, const FORMAT* forced, const FORMAT_OPTIONS& options,
              FONT* font, const FORMAT** found, std::string* error);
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

// For the editor: a file of another format with a fixed pixel size, known by
// its content (a file of exactly a PXT's size, 194 + 96 x byte 0 x byte 1, is
// PXT; a gzipped PXT is imported). 1 with the font read (what it cut in font->notes); 0 when it is no such
// file, for the PXT loader to take; -1 with "NAME: reason".
int FONT_IMPORT(const char* path, FONT* font, std::string* error);
// Loads an imported font into the working buffer as LOAD_PXT loads its PXT
// file: the name shown in upper case at (176, 44), MAX_X, MAX_Y and TOP_LINE set.
// 0 as LOAD_PXT's result; the caller derives the drop from 'A' as after a load.
int FONT_LOAD_IMPORTED(char* filename, const FONT& font, unsigned char* font_buffer);
