// The outline tracer: arbitrary bytes as a bitmap of up to 64 by 48 pixels.
// FreeType's own rasterizer, filling the traced contours at one pixel a unit,
// must give the bitmap back exactly; so must FreeType reading the TrueType
// file the writer makes of a font with that bitmap, at the font's height.
//   byte 0: width - 1 (mod 64), byte 1: height - 1 (mod 48), byte 2: the drop;
//   the rest: the pixels, row by row from the top, one bit each.
#include "formats/formats.h"
#include "formats/ttf_outline.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) __builtin_trap();
    return l;
  }();
  return lib;
}

// The contours filled by FreeType into a w x h monochrome bitmap, row 0 on top.
std::vector<bool> rasterize(const std::vector<TTF_CONTOUR>& contours, int w, int h) {
  std::vector<FT_Vector> points;
  std::vector<char> tags;
  std::vector<short> ends;
  for (const TTF_CONTOUR& c : contours) {
    for (const TTF_POINT& p : c) {
      points.push_back({FT_Pos(p.x) * 64, FT_Pos(p.y) * 64});
      tags.push_back(FT_CURVE_TAG_ON);
    }
    ends.push_back(short(points.size() - 1));
  }
  std::vector<bool> got(size_t(w * h));
  if (points.empty()) return got;
  if (points.size() > 32767) __builtin_trap();  // more than an outline can hold
  FT_Outline outline{};
  outline.n_contours = short(ends.size());
  outline.n_points = short(points.size());
  outline.points = points.data();
  outline.tags = tags.data();
  outline.contours = ends.data();
  outline.flags = FT_OUTLINE_NONE;
  const int pitch = (w + 7) / 8;
  std::vector<unsigned char> buffer(size_t(pitch * h));
  FT_Bitmap bitmap{};
  bitmap.rows = unsigned(h);
  bitmap.width = unsigned(w);
  bitmap.pitch = pitch;
  bitmap.buffer = buffer.data();
  bitmap.num_grays = 2;
  bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
  if (FT_Outline_Get_Bitmap(library(), &outline, &bitmap) != 0) __builtin_trap();
  // A positive pitch: the first row in the buffer is the top one.
  for (int row = 0; row < h; row++)
    for (int x = 0; x < w; x++) got[size_t(row * w + x)] = (buffer[size_t(row * pitch + x / 8)] >> (7 - x % 8)) & 1;
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int w = data[0] % 64 + 1, h = data[1] % 48 + 1;
  std::vector<bool> bits(size_t(w * h));
  for (size_t i = 0; i < bits.size(); i++) {
    const size_t byte = 3 + i / 8;
    bits[i] = byte < size && ((data[byte] >> (7 - i % 8)) & 1);
  }
  const std::vector<TTF_CONTOUR> contours = TTF_TRACE_BITS(w, h, bits);
  for (const TTF_CONTOUR& c : contours) {
    if (c.size() < 4) __builtin_trap();  // a closed contour along pixel edges has at least 4 corners
    for (const TTF_POINT& p : c)
      if (p.x < 0 || p.x > w || p.y < 0 || p.y > h) __builtin_trap();
  }
  if (rasterize(contours, w, h) != bits) __builtin_trap();

  // The same bitmap as 'A' of a font of its height, through the TrueType row.
  CELL_FONT font;
  font.max_y = h;
  font.drop = data[2] % (h + 1);
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) FONT_SET_SIZE(font, c, 0, 0);
  FONT_SET_SIZE(font, 'A', w, h);
  for (int row = 0; row < h; row++)
    for (int x = 0; x < w; x++) FONT_SET_PIXEL(font, 'A', x, PXT_CELL_ROWS - h + row, bits[size_t(row * w + x)]);
  const FORMAT* ttf = FORMAT_NAMED("ttf");
  if (!ttf || !ttf->write || !ttf->read) __builtin_trap();
  std::vector<FORMAT_FILE> files;
  std::string error;
  if (FORMAT_WRITE_CELLS(*ttf, font, "fuzz.ttf", FORMAT_OPTIONS{}, &files, &error) != 0 || files.empty())
    __builtin_trap();
  FORMAT_OPTIONS at_height;
  at_height.size_px = h;
  CELL_FONT again;
  if (FORMAT_READ_CELLS(*ttf, files[0].bytes, at_height, &again, &error) != 0) __builtin_trap();
  // Every pixel the renderer draws of 'A' comes back, and nothing else.
  const int drawn = FONT_DRAWN_WIDTH(w), drawn_again = FONT_DRAWN_WIDTH(FONT_WIDTH(again, 'A'));
  for (int row = 0; row < PXT_CELL_ROWS; row++)
    for (int x = 0; x < 64; x++) {
      const bool want = row >= PXT_CELL_ROWS - h && x < drawn && FONT_PIXEL(font, 'A', x, row);
      const bool got = row >= PXT_CELL_ROWS - FONT_HEIGHT(again, 'A') && x < drawn_again && FONT_PIXEL(again, 'A', x, row);
      if (want != got) __builtin_trap();
    }
  return 0;
}
