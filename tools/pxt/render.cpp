// pxt render FONT TEXT -o OUT.png: TEXT drawn by the editor's own renderer,
// one line at a time on the 640 by 480 screen, gathered into one picture.
#include "tools/pxt/pxt_tool.h"
#include "screen/px.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace pxt_tool {

namespace {

constexpr int SCREEN_W = 640, SCREEN_H = 480;
constexpr int PRINT_MAX = 128;  // PXT_PRINT takes at most 128 bytes a call
constexpr size_t TEXT_MAX = size_t(1) << 20;

// On the command line a newline is hard to type: there the two characters \n
// end a line too (standard input is taken as it is).
std::string typed_newlines(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    const bool typed = text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n';
    out += typed ? '\n' : text[i];
    i += typed ? 1 : 0;
  }
  return out;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();  // the last newline ends a line
  return lines;
}

// Prints a line in pieces of at most 128 bytes, never parting an escape from its colour.
void print_line(const std::string& line) {
  size_t at = 0;
  while (at < line.size()) {
    size_t n = std::min<size_t>(PRINT_MAX, line.size() - at);
    if (n == PRINT_MAX && static_cast<unsigned char>(line[at + n - 1]) == 127) n--;
    PXT_PRINT(line.data() + at, int(n));
    at += n;
  }
}

// The last column with ink on the screen's rows [0, h), or -1.
int last_ink(int h, int bg) {
  for (int x = SCREEN_W - 1; x >= 0; x--)
    for (int y = 0; y < h; y++)
      if (PX_GETPIXEL(x, y) != bg) return x;
  return -1;
}

}  // namespace

int render(const Options& o) {
  const std::string& path = o.args[0];
  std::string text = typed_newlines(o.args[1]);
  if (o.args[1] == "-") {
    text.clear();
    char chunk[4096];
    while (std::cin.read(chunk, sizeof chunk) || std::cin.gcount() > 0) {
      text.append(chunk, size_t(std::cin.gcount()));
      if (text.size() > TEXT_MAX) return fail("standard input: more than 1 MiB of text");
    }
    if (std::cin.bad()) return fail("standard input: cannot be read");
  }
  CELL_FONT font;
  if (read_font(path, o, &font, nullptr) != OK) return FAILED;
  std::vector<unsigned char> image;
  if (define_font(font, &image, path) != OK) return FAILED;
  const int fg = o.fg >= 0 ? o.fg : 0, bg = o.bg >= 0 ? o.bg : 15;
  int tallest = font.max_y;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) tallest = std::max(tallest, FONT_HEIGHT(font, c));
  const int line_h = tallest;  // every glyph fits above the line bottom
  const std::vector<std::string> lines = split_lines(text);
  if (long(lines.size()) * line_h > 30000) return fail("the text has too many lines for one picture");

  int width = 1;
  std::vector<std::vector<uint8_t>> strips;
  PXT_JUSTIFY(-1, -1);
  PX_SETCOLOR(fg);  // an escape's colour carries on into the lines after it
  for (const std::string& line : lines) {
    if (PXT_WIDTH(line.data(), int(line.size())) > SCREEN_W - 8)
      return fail("a line of the text is wider than the 632 pixels drawn at once");
    const int colour = PX_GETCOLOR();
    PX_SETCOLOR(bg);
    PX_RECT(0, SCREEN_W - 1, 0, SCREEN_H - 1);
    PX_SETCOLOR(colour);
    // Cursor on the baseline: the line bottom is the renderer's drop below it.
    PX_MOVE(0, line_h - 1 - PXT_DROP());
    print_line(line);
    width = std::max({width, PX_GETXPOS(), last_ink(line_h, bg) + 1});
    Picture strip(SCREEN_W, line_h, bg);
    copy_screen(&strip, 0, 0, SCREEN_W, line_h, 0, 0);
    strips.push_back(std::move(strip.index));
  }
  Picture out(width, int(lines.size()) * line_h, bg);
  for (size_t k = 0; k < strips.size(); k++)
    for (int y = 0; y < line_h; y++)
      std::copy_n(strips[k].begin() + long(y) * SCREEN_W, width,
                  out.index.begin() + (long(k) * line_h + y) * width);
  return write_picture(out, o.scale, o.out, path);
}

}  // namespace pxt_tool
