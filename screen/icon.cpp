// The icon's drawing, in the editor's own colours.
#include "screen/icon.h"

#include <algorithm>
#include <array>

namespace {

using Rgb = std::array<uint8_t, 3>;

// The editor's colours (standard colour table levels 0..63, shown as (L x 255 + 31) / 63).
constexpr Rgb level(int r, int g, int b) {
  return {uint8_t((r * 255 + 31) / 63), uint8_t((g * 255 + 31) / 63), uint8_t((b * 255 + 31) / 63)};
}
constexpr Rgb SET_DOT = level(0, 42, 0);       // colour 2: a set pixel of the edited character
constexpr Rgb DARK_BEVEL = level(0, 42, 42);   // colour 3
constexpr Rgb GRID_LINE = level(42, 42, 42);   // colour 7
constexpr Rgb INTERIOR = level(21, 21, 21);    // colour 8: clear pixels and window interiors
constexpr Rgb LIGHT_BEVEL = level(21, 63, 63); // colour 11

struct Picture {
  int size;
  std::vector<uint8_t> rgb;
  explicit Picture(int n) : size(n), rgb(size_t(n) * size_t(n) * 3) {}
  void fill(int x0, int y0, int w, int h, const Rgb& c) {
    for (int y = y0; y < y0 + h; y++)
      for (int x = x0; x < x0 + w; x++) {
        if (x < 0 || y < 0 || x >= size || y >= size) continue;
        uint8_t* p = &rgb[(size_t(y) * size_t(size) + size_t(x)) * 3];
        p[0] = c[0], p[1] = c[1], p[2] = c[2];
      }
  }
};

}  // namespace

std::vector<uint8_t> ICON_PICTURE(const std::vector<std::string>& ink, int n) {
  if (ink.empty() || ink[0].empty() || n < 16) return {};
  Picture pic(n);
  const int glyph_w = int(ink[0].size()), glyph_h = int(ink.size());
  // A square grid with a blank cell around the glyph; large icons get a wider margin.
  const int cells = std::max(glyph_w, glyph_h) + (n >= 48 ? 4 : 2);
  const int frame = std::max(1, n / 32);
  const int cell = (n - 2 * frame) / cells;
  const int grid = cell * cells;
  const int gx = (n - grid) / 2, gy = (n - grid) / 2;
  // The window: light bevel on the top and left, dark on the bottom and right.
  pic.fill(0, 0, n, n, DARK_BEVEL);
  pic.fill(0, 0, n - frame, n - frame, LIGHT_BEVEL);
  pic.fill(frame, frame, n - 2 * frame, n - 2 * frame, INTERIOR);
  const bool lines = cell >= 5;  // grid lines only where a dot keeps most of its cell
  const int ox = (cells - glyph_w) / 2, oy = (cells - glyph_h) / 2;
  for (int j = 0; j < cells; j++)
    for (int i = 0; i < cells; i++) {
      const int x = gx + j * cell, y = gy + i * cell;
      const int gj = j - ox, gi = i - oy;
      const bool set = gi >= 0 && gi < glyph_h && gj >= 0 && gj < int(ink[size_t(gi)].size()) &&
                       ink[size_t(gi)][size_t(gj)] == '#';
      if (lines) {
        pic.fill(x, y, cell, 1, GRID_LINE);
        pic.fill(x, y, 1, cell, GRID_LINE);
        if (set) pic.fill(x + 1, y + 1, cell - 1, cell - 1, SET_DOT);
      } else if (set) {
        pic.fill(x, y, cell, cell, SET_DOT);
      }
    }
  if (lines) {  // the grid's closing lines on the right and at the bottom
    pic.fill(gx, gy + grid, grid + 1, 1, GRID_LINE);
    pic.fill(gx + grid, gy, 1, grid + 1, GRID_LINE);
  }
  return std::move(pic.rgb);
}
