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

template <typename INK>
std::vector<TTF_CONTOUR> TTF_TRACE(int w, int h, INK ink) {
  std::vector<bool> bits(size_t(w > 0 && h > 0 ? w * h : 0));
  for (int row = 0; row < h; row++)
    for (int x = 0; x < w; x++) bits[size_t(row * w + x)] = ink(x, row);
  return TTF_TRACE_BITS(w, h, bits);
}
