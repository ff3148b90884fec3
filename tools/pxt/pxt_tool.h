// pxt: converts, inspects and renders fonts. The commands share one set of
// parsed options and one way of reading the font.
#pragma once
#include "formats/formats.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pxt_tool {

struct Options {
  std::vector<std::string> args;  // the words after the command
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

// Reads the font named by path as --from/--size/--cell say. 0, or FAILED (reported).
int read_font(const std::string& path, const Options& o, CELL_FONT* font, const FORMAT** found);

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
// Writes the picture, each pixel scale x scale, as an 8-bit palette PNG in the
// 16 standard colours, refusing an output that is not a regular file or is
// the font the picture was drawn from.
int write_picture(const Picture& p, int scale, const std::string& path, const std::string& input);
// Mode 18 on the null display with the font's PXT image defined in the renderer.
// The image must outlive the drawing. 0, or FAILED (reported).
int define_font(const CELL_FONT& font, std::vector<unsigned char>* image, const std::string& path);

// The whole command line: the exit status (main is this alone, so the fuzzer can run it too).
int run(int argc, char** argv);

int convert(const Options& o);
int info(const Options& o);
int render(const Options& o);
int sheet(const Options& o);

}  // namespace pxt_tool
