// Helpers for the editor's tests: a display that never waits, the user-interface
// font from the built library, reference renderings of text, screen regions,
// and small PXT fonts built in the test.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "screen/backends/backend.h"
#include "screen/px.h"
#include "tests/harness.h"

namespace editor_test {

// Mode 18 on the null display, with the user-interface font of the built library
// current in the renderer. The image is this object's, as the renderer needs it kept.
struct UiScreen {
  std::vector<unsigned char> font;
  bool ok = false;
  UiScreen() {
    px_set_backend(&PX_NULL_BACKEND);
    PX_SETMODE(18);
    PX_MOUSEINI();
    setenv("PXT_EDIT_PXR", build_path("PXT_EDIT.PXR").c_str(), 1);
    unsigned char* image = nullptr;
    size_t length = 0;
    if (const char* problem = READ_FONT_ENTRY("clasic08.pxt", &image, &length)) {
      ADD_FAILURE() << "user-interface font: " << problem;
      return;
    }
    font.assign(image, image + length);
    std::free(image);
    PXT_RESET_FONTS();
    ok = PXT_DEFINE(font.data(), font.size()) != 0;
    if (!ok) ADD_FAILURE() << "the user-interface font does not define";
  }
  ~UiScreen() {
    PXT_RESET_FONTS();
    PX_SETMODE(3);
    px_set_backend(nullptr);
  }
};

struct Rect {
  int minx, maxx, miny, maxy;
};

// Colour indices of a rectangle, row by row: from the library's screen or a screenshot.
inline std::vector<int> region(const Rect& r) {
  std::vector<int> v;
  for (int y = r.miny; y <= r.maxy; y++)
    for (int x = r.minx; x <= r.maxx; x++) v.push_back(PX_GETPIXEL(x, y));
  return v;
}
inline std::vector<int> region(const Shot& s, const Rect& r) {
  std::vector<int> v;
  for (int y = r.miny; y <= r.maxy; y++)
    for (int x = r.minx; x <= r.maxx; x++) v.push_back(s.at(x, y));
  return v;
}

struct Text {
  int x, y, color;
  std::string s;
};

// What rectangle r shows when filled with bg and the texts are printed left-aligned,
// top at (x, y), in the current renderer font. Draws on the library's screen.
inline std::vector<int> reference(const Rect& r, int bg, const std::vector<Text>& texts) {
  PX_SETCOLOR(bg);
  PX_RECT(r.minx, r.maxx, r.miny, r.maxy);
  PXT_JUSTIFY(-1, 1);
  for (const Text& t : texts) {
    PX_SETCOLOR(t.color);
    PX_MOVE(t.x, t.y);
    PXT_PRINT(t.s.data(), int(t.s.size()));
  }
  return region(r);
}

// Pixels of colour c inside r.
inline int count_color(const std::vector<int>& pixels, int c) {
  int n = 0;
  for (int p : pixels) n += p == c;
  return n;
}

// A PXT font file: 194-byte header, then 96 records of max_x_bytes * max_y bytes.
struct FontFile {
  int row_bytes, rows;
  std::vector<uint8_t> bytes;
  FontFile(int max_x_bytes, int max_y, int width, int height)
      : row_bytes(max_x_bytes), rows(max_y),
        bytes(size_t(PXT_HEAD_SIZE) + size_t(PXT_CHARS) * max_x_bytes * max_y, 0) {
    bytes[0] = uint8_t(max_x_bytes);
    bytes[1] = uint8_t(max_y);
    for (int i = 0; i < PXT_CHARS; i++) {
      bytes[size_t(2 + i)] = uint8_t(width);
      bytes[size_t(98 + i)] = uint8_t(height);
    }
  }
  void size(int c, int w, int h) {
    bytes[size_t(2 + c - 32)] = uint8_t(w);
    bytes[size_t(98 + c - 32)] = uint8_t(h);
  }
  // Byte b of stored row j of character c (rows top first, x_size/8+1 bytes each).
  uint8_t& at(int c, int j, int b) {
    const int per_row = bytes[size_t(2 + c - 32)] / 8 + 1;
    return bytes[size_t(PXT_HEAD_SIZE) + size_t(c - 32) * row_bytes * rows + size_t(j * per_row + b)];
  }
};

}  // namespace editor_test
