// A glyph's ink as points from its origin, for the whole-font tests to compare.
#pragma once
#include "formats/formats.h"

#include <algorithm>
#include <utility>
#include <vector>

// (x, y): x right of the origin, y up, the row just above the baseline 0; sorted.
// dx, dy move every point (a glyph a format placed elsewhere in its cell).
inline std::vector<std::pair<int, int>> GLYPH_POINTS(const GLYPH& g, int dx = 0, int dy = 0) {
  std::vector<std::pair<int, int>> ink;
  for (int y = 0; y < g.height; y++)
    for (int x = 0; x < g.width; x++)
      if (GLYPH_INK(g, x, y)) ink.push_back({g.x_off + x + dx, g.y_off + g.height - 1 - y + dy});
  std::sort(ink.begin(), ink.end());
  return ink;
}
