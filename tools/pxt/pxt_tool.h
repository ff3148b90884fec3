// pxt: converts, inspects and renders fonts. The commands share one set of
// parsed options and one way of reading the font.
#pragma once
#include "formats/formats.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pxt_tool {

// A set of codes, as --chars gives it: sorted, disjoint, inclusive ranges.
struct CODE_RANGE {
  uint32_t first, last;
};
using CODE_SET = std::vector<CODE_RANGE>;
constexpr uint32_t CODE_MAX = 0x10FFFF;
// Parses a --chars value: items parted by commas, each a code (65, 0x41, U+0041,
// or one character in single quotes, 'A') or a range of two (32-126); @FILE reads
// the items from FILE, one or more a line, # starting a comment. 0, or -1 with the reason.
int PARSE_CHARS(std::string_view text, CODE_SET* set, std::string* error);
bool IN_SET(const CODE_SET& set, uint32_t code);
// The font with only the codes of the set, and the glyphs and sequences they reach.
FONT SELECT_CODES(const FONT& font, const CODE_SET& set);
// "U+0041" for a Unicode font, "0x41" for a font of its own encoding.
std::string CODE_LABEL(const FONT& font, uint32_t code);
// The names of the Unicode blocks that codes first..last reach, parted by
// commas (of the blocks bitmap fonts cover; empty when none of them).
std::string UNICODE_BLOCKS(uint32_t first, uint32_t last);
// Whether every code of the font lies in 32..127: the editor's own view holds it all.
bool ONLY_PXT_CODES(const FONT& font);

struct Options {
  std::vector<std::string> args;  // the words after the command
  bool chars_given = false;
  CODE_SET chars;                 // --chars
  bool list = false;              // info --list
  const FORMAT* from = nullptr;
  const FORMAT* to = nullptr;
  FORMAT_OPTIONS format;          // --size, --cell, --name
  std::string out;                // -o
  int scale = 1;
  int fg = -1, bg = -1;           // -1: the command's default
};

// Exit statuses.
constexpr int OK = 0, FAILED = 1, USAGE = 2;

// "pxt: message" on standard error; returns FAILED.
int fail(const std::string& message);

// Whether two names are one existing file (a link, another spelling), so the input is never written.
bool same_file(const std::string& a, const std::string& b);

// Reads the font named by path as --from/--size/--cell say, every glyph, with
// only the --chars codes when given. 0, or FAILED (reported).
int read_whole(const std::string& path, const Options& o, FONT* font, const FORMAT** found);

// A picture of colour indices, drawn into through the screen library.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> index;
  Picture(int w, int h, int fill) : width(w), height(h), index(size_t(w) * size_t(h), uint8_t(fill)) {}
  void set(int x, int y, int c) {
    if (x >= 0 && y >= 0 && x < width && y < height) index[size_t(y) * width + x] = uint8_t(c);
  }
};
// Copies a w x h block of the screen from (sx, sy) to (dx, dy) of the picture.
void copy_screen(Picture* p, int sx, int sy, int w, int h, int dx, int dy);
// Writes the picture, each pixel scale x scale, as a 4-bit palette PNG in the
// 16 standard colours (scaled a row at a time, never copied whole), refusing an
// output that is not a regular file or is the font the picture was drawn from.
int write_picture(const Picture& p, int scale, const std::string& path, const std::string& input);
// Mode 18 on the null display with the font's PXT image defined in the renderer.
// The image must outlive the drawing. 0, or FAILED (reported).
int define_font(const CELL_FONT& font, std::vector<unsigned char>* image, const std::string& path);

int convert(const Options& o);
int info(const Options& o);
int render(const Options& o);
int sheet(const Options& o);

}  // namespace pxt_tool
