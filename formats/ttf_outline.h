// Pixel outlines for the TrueType writer: the boundary of a bitmap's ink as
// closed contours running along pixel edges.
#pragma once
#include <cstddef>
#include <vector>

// A contour corner in pixel units, y up, (0, 0) the grid's bottom-left corner.
struct TTF_POINT {
  int x, y;
  bool operator==(const TTF_POINT&) const = default;
};
using TTF_CONTOUR = std::vector<TTF_POINT>;

// Traces the ink of a w x h grid (ink(x, row), row 0 on top) into simple closed
// contours with the ink on their right: outer contours clockwise, holes
// counter-clockwise, one point per corner (collinear points merged). Ink pixels
// that touch only at a corner belong to separate contours there, so no contour
// crosses or touches itself.
template <typename INK>
std::vector<TTF_CONTOUR> TTF_TRACE(int w, int h, INK ink);

// The same over a plain bitmap of w x h cells, row 0 on top.
std::vector<TTF_CONTOUR> TTF_TRACE_BITS(int w, int h, const std::vector<bool>& bits);

// The contours of one glyph in flat arrays, and the tracer's working space:
// kept from glyph to glyph, so a whole font is traced without an allocation
// per contour (nor, once the buffers have grown, per glyph).
struct TTF_OUTLINE {
  std::vector<TTF_POINT> points;  // every contour's corners, one contour after another
  std::vector<int> ends;          // the index in points of each contour's last corner
  // Working space of the tracer.
  std::vector<unsigned char> out;
  std::vector<int> place, walk;
};

// The same tracing over packed rows (h rows of row_bytes, top row first, bit 7
// the leftmost pixel), into *outline (its contours replaced).
void TTF_TRACE_ROWS(int w, int h, const unsigned char* rows, size_t row_bytes, TTF_OUTLINE* outline);

template <typename INK>
std::vector<TTF_CONTOUR> TTF_TRACE(int w, int h, INK ink) {
  std::vector<bool> bits(size_t(w > 0 && h > 0 ? w * h : 0));
  for (int row = 0; row < h; row++)
    for (int x = 0; x < w; x++) bits[size_t(row * w + x)] = ink(x, row);
  return TTF_TRACE_BITS(w, h, bits);
}
