// make_icon: the desktop icon, drawn from the program's own art: the capital A
// of the user-interface font (assets/clasic08.txt) as the editor shows a
// character, green dots on the grey grid inside a bevelled window frame
// (ICON_PICTURE, which draws the window's icon too).
//   make_icon FONT_TEXT SIZE OUT.png
//   make_icon FONT_TEXT --ink OUT.h     the glyph's ink, for the window's icon
#include "screen/icon.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The rows of character `code` in the font text: '#' ink, '.' blank.
std::vector<std::string> glyph_rows(const char* path, int code) {
  std::ifstream in(path);
  std::vector<std::string> rows;
  std::string line;
  bool inside = false;
  const std::string head = "char " + std::to_string(code);
  while (std::getline(in, line)) {
    if (!inside) {
      inside = line.compare(0, head.size(), head) == 0 &&
               (line.size() == head.size() || line[head.size()] == ' ' || line[head.size()] == '\t');
      continue;
    }
    if (line.empty() || (line[0] != '#' && line[0] != '.')) break;
    rows.push_back(line);
  }
  return rows;
}

// The ink of the glyph, cut to its inked rows and columns.
std::vector<std::string> trimmed(const std::vector<std::string>& rows) {
  int top = int(rows.size()), bottom = -1, left = 1 << 20, right = -1;
  for (int y = 0; y < int(rows.size()); y++)
    for (int x = 0; x < int(rows[size_t(y)].size()); x++)
      if (rows[size_t(y)][size_t(x)] == '#') {
        top = std::min(top, y), bottom = std::max(bottom, y);
        left = std::min(left, x), right = std::max(right, x);
      }
  std::vector<std::string> out;
  for (int y = top; y <= bottom; y++) {
    std::string r = rows[size_t(y)].substr(size_t(left), size_t(right - left + 1));
    r.resize(size_t(right - left + 1), '.');
    out.push_back(r);
  }
  return out;
}

// The ink as a header for the window's icon: the rows as C strings.
bool write_ink(const std::vector<std::string>& ink, const char* path) {
  FILE* out = std::fopen(path, "w");
  if (!out) return false;
  std::fputs("// Made by make_icon from the user-interface font: the ink of the icon's glyph.\n#pragma once\n"
             "inline constexpr const char* ICON_INK[] = {\n", out);
  for (const std::string& row : ink) {
    std::string dots;  // only '#' and '.' reach the header, whatever else the line held
    for (const char c : row) dots += c == '#' ? '#' : '.';
    std::fprintf(out, "    \"%s\",\n", dots.c_str());
  }
  std::fputs("};\n", out);
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: make_icon FONT_TEXT SIZE OUT.png\n       make_icon FONT_TEXT --ink OUT.h\n", stderr);
    return 2;
  }
  const bool ink_only = std::string(argv[2]) == "--ink";
  const int n = ink_only ? 0 : std::atoi(argv[2]);
  if (!ink_only && (n < 16 || n > 1024)) {
    std::fprintf(stderr, "make_icon: size %s is not 16 to 1024\n", argv[2]);
    return 2;
  }
  const std::vector<std::string> rows = glyph_rows(argv[1], 'A');
  const std::vector<std::string> ink = rows.empty() ? rows : trimmed(rows);
  if (ink.empty()) {
    std::fprintf(stderr, "make_icon: %s has no inked character 65\n", argv[1]);
    return 1;
  }
  if (ink_only) {
    if (write_ink(ink, argv[3])) return 0;
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[3]);
    return 1;
  }
  const std::vector<uint8_t> rgb = ICON_PICTURE(ink, n);
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = png_uint_32(n);
  img.height = png_uint_32(n);
  img.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&img, argv[3], 0, rgb.data(), 0, nullptr)) {
    std::fprintf(stderr, "make_icon: cannot write %s: %s\n", argv[3], img.message);
    return 1;
  }
  return 0;
}
