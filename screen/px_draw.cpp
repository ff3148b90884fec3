// The graphics cursor and the drawing primitives. Every write to the framebuffer
// is checked against the screen (or the narrower clip limits), so no place a
// caller passes, however far off the screen, reaches memory outside it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "screen/px.h"
#include "screen/px_state.h"

using px::g;

namespace {

// Products of two coordinate differences need more than 64 bits.
__extension__ typedef __int128 wide;

uint8_t draw_colour() { return uint8_t(g.colorindex & 15); }

bool in_clip(int64_t x, int64_t y) {
  return x >= g.clip_minx && x <= g.clip_maxx && y >= g.clip_miny && y <= g.clip_maxy;
}

void set_pixel(int64_t x, int64_t y, uint8_t c) {
  g.fb[size_t(y) * px::SCREEN_W + size_t(x)] = c;
}

// The incremental line from (x0, y0) to (x1, y1): point k of 0..n, where n is
// the distance along the major axis. Only the points whose major coordinate can
// lie inside the clip limits are visited, so a line of any length costs at most
// one screen's width of steps; the minor coordinate at the first of them comes
// from the closed form of the error term, so the points and the pattern phase
// are exactly those of stepping from point 0.
void trace(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint16_t pattern) {
  const uint8_t c = draw_colour();
  const int64_t dx = x1 - x0, dy = y1 - y0;
  const int64_t sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
  const int64_t sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
  const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  const bool x_major = ax >= ay;
  const int64_t n = x_major ? ax : ay, m = x_major ? ay : ax;
  if (n == 0) {
    if ((pattern & 0x8000) && in_clip(x1, y1)) {
      set_pixel(x1, y1, c);
      px::touch(int(x1), int(y1), int(x1), int(y1));
    }
    return;
  }

  // Range of k whose major coordinate lies within the clip limits.
  const int64_t a0 = x_major ? x0 : y0;
  const int64_t sa = x_major ? sx : sy;
  const int64_t lo = x_major ? g.clip_minx : g.clip_miny;
  const int64_t hi = x_major ? g.clip_maxx : g.clip_maxy;
  int64_t k_first = sa > 0 ? lo - a0 : a0 - hi;
  int64_t k_last = sa > 0 ? hi - a0 : a0 - lo;
  k_first = std::max<int64_t>(k_first, 0);
  k_last = std::min<int64_t>(k_last, n);
  if (k_first > k_last) return;

  // s = minor steps taken before point k, e = the error term at point k.
  int64_t s = int64_t((wide(2) * m * k_first + n) / (wide(2) * n));
  int64_t e = int64_t(wide(2) * m * (k_first + 1) - n - wide(2) * n * s);
  // The line runs one way along each axis, so its first and last points set
  // span the box of all it set.
  int64_t first_x = 0, first_y = 0, last_x = 0, last_y = 0;
  bool drawn = false;
  for (int64_t k = k_first; k <= k_last; k++) {
    const int64_t x = x_major ? x0 + sx * k : x0 + sx * s;
    const int64_t y = x_major ? y0 + sy * s : y0 + sy * k;
    if ((pattern >> (15 - (k & 15))) & 1) {
      if (in_clip(x, y)) {
        set_pixel(x, y, c);
        if (!drawn) first_x = x, first_y = y, drawn = true;
        last_x = x, last_y = y;
      }
    }
    if (e >= 0) {
      s++;
      e += 2 * m - 2 * n;
    } else {
      e += 2 * m;
    }
  }
  if (drawn)
    px::touch(int(std::min(first_x, last_x)), int(std::min(first_y, last_y)), int(std::max(first_x, last_x)),
              int(std::max(first_y, last_y)));
}

// For each byte of a one-bit image, the 8 screen bytes it sets (0xFF) and
// keeps (0x00), bit 7 the leftmost, in memory order.
constexpr std::array<std::array<uint8_t, 8>, 256> BIT_MASKS = [] {
  std::array<std::array<uint8_t, 8>, 256> t{};
  for (int v = 0; v < 256; v++)
    for (int b = 0; b < 8; b++) t[size_t(v)][size_t(b)] = (v & (0x80 >> b)) ? 0xFF : 0x00;
  return t;
}();

// Eight pixels of one image byte whose columns all lie on the screen.
void blend8(uint8_t* at, unsigned bits, uint64_t colour8) {
  uint64_t mask, pixels;
  std::memcpy(&mask, BIT_MASKS[bits].data(), 8);
  std::memcpy(&pixels, at, 8);
  pixels = (pixels & ~mask) | (colour8 & mask);
  std::memcpy(at, &pixels, 8);
}

enum : int { LEFT = 1, RIGHT = 2, ABOVE = 4, BELOW = 8 };

int outcode(int64_t x, int64_t y) {
  int code = 0;
  if (x < g.clip_minx) code |= LEFT;
  if (x > g.clip_maxx) code |= RIGHT;
  if (y < g.clip_miny) code |= ABOVE;
  if (y > g.clip_maxy) code |= BELOW;
  return code;
}

// num / den to the nearest whole number, halves away from zero; den is not 0.
int64_t nearest(wide num, wide den) {
  if (den < 0) num = -num, den = -den;
  const wide q = num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den));
  return int64_t(q);
}

// Cuts the line where it crosses the clip limits (Cohen-Sutherland, integer
// arithmetic). Every crossing is taken on the line as given, never on one
// already cut, so rounding cannot pile up and tilt a steep line off a corner.
// False when nothing of it lies inside.
bool clip_line(int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) {
  const int64_t ax = x0, ay = y0, dx = x1 - x0, dy = y1 - y0;
  int c0 = outcode(x0, y0), c1 = outcode(x1, y1);
  // Each end is cut at most once per axis, and a cut only moves it inwards.
  for (int round = 0; round < 4; round++) {
    if ((c0 | c1) == 0) return true;
    if (c0 & c1) return false;
    const bool first = c0 != 0;
    const int code = first ? c0 : c1;
    int64_t x, y;
    if (code & (ABOVE | BELOW)) {
      y = (code & ABOVE) ? g.clip_miny : g.clip_maxy;
      x = ax + nearest(wide(dx) * (y - ay), dy);
    } else {
      x = (code & LEFT) ? g.clip_minx : g.clip_maxx;
      y = ay + nearest(wide(dy) * (x - ax), dx);
    }
    if (first) {
      x0 = x, y0 = y, c0 = outcode(x0, y0);
    } else {
      x1 = x, y1 = y, c1 = outcode(x1, y1);
    }
  }
  return (c0 | c1) == 0;
}

}  // namespace

void PX_MOVE(int x, int y) {
  g.x_pos = x;
  g.y_pos = y;
}

int PX_GETXPOS() { return g.x_pos; }
int PX_GETYPOS() { return g.y_pos; }

void PX_DRAW(int x, int y) {
  int64_t x0 = g.x_pos, y0 = g.y_pos, x1 = x, y1 = y;
  g.x_pos = x;
  g.y_pos = y;
  if (!clip_line(x0, y0, x1, y1)) return;
  // Traced from the upper end; from the cursor's end when both share a row.
  if (y1 < y0)
    trace(x1, y1, x0, y0, 0xFFFF);
  else
    trace(x0, y0, x1, y1, 0xFFFF);
}

void PX_DRAWREL(int dx, int dy) {
  // Far-off cursors wrap around rather than overflow.
  PX_DRAW(int(uint32_t(g.x_pos) + uint32_t(dx)), int(uint32_t(g.y_pos) + uint32_t(dy)));
}

void PX_DASH(int x, int y, int pattern) {
  const int64_t x0 = g.x_pos, y0 = g.y_pos;
  g.x_pos = x;
  g.y_pos = y;
  trace(x0, y0, x, y, uint16_t(pattern));
}

void PX_POINT(int x, int y) {
  if (!in_clip(x, y)) return;
  set_pixel(x, y, draw_colour());
  px::touch(x, y, x, y);
}

void PX_RECT(int minx, int maxx, int miny, int maxy) {
  const int x0 = std::max(minx, 0), x1 = std::min(maxx, px::SCREEN_W - 1);
  const int y0 = std::max(miny, 0), y1 = std::min(maxy, px::SCREEN_H - 1);
  if (x0 > x1 || y0 > y1) return;
  const uint8_t c = draw_colour();
  const size_t width = size_t(x1 - x0 + 1);
  if (width == size_t(px::SCREEN_W)) {
    // Whole rows are one run of memory.
    std::memset(&g.fb[size_t(y0) * px::SCREEN_W], c, width * size_t(y1 - y0 + 1));
  } else {
    for (int y = y0; y <= y1; y++)
      std::memset(&g.fb[size_t(y) * px::SCREEN_W + size_t(x0)], c, width);
  }
  px::touch(x0, y0, x1, y1);
}

int PX_GETPIXEL(int x, int y) {
  if (x < 0 || x >= px::SCREEN_W || y < 0 || y >= px::SCREEN_H) return 0;
  return g.fb[size_t(y) * px::SCREEN_W + size_t(x)] & 15;
}

void PX_DRAWMAP(const unsigned char* map, int bytes_per_row, int rows) {
  if (!map || bytes_per_row <= 0 || rows <= 0) return;
  const int64_t xpos = g.x_pos, ypos = g.y_pos;
  // Row r lands on screen row ypos - r; byte k on columns xpos + 8k .. xpos + 8k + 7.
  const int64_t r_first = std::max<int64_t>(0, ypos - (px::SCREEN_H - 1));
  const int64_t r_last = std::min<int64_t>(rows - 1, ypos);
  if (xpos > px::SCREEN_W - 1) return;
  const int64_t k_first = xpos >= 0 ? 0 : (-xpos) / 8;
  const int64_t k_last = std::min<int64_t>(bytes_per_row - 1, (px::SCREEN_W - 1 - xpos) / 8);
  if (r_first > r_last || k_first > k_last) return;
  const uint8_t c = draw_colour();
  const uint64_t colour8 = 0x0101010101010101ull * c;
  for (int64_t r = r_first; r <= r_last; r++) {
    const unsigned char* row = map + size_t(r) * size_t(bytes_per_row);
    uint8_t* line = &g.fb[size_t(ypos - r) * px::SCREEN_W];
    for (int64_t k = k_first; k <= k_last; k++) {
      const unsigned bits = row[k];
      if (!bits) continue;
      const int64_t left = xpos + 8 * k;
      if (left >= 0 && left + 7 < px::SCREEN_W) {
        blend8(line + left, bits, colour8);
        continue;
      }
      // A byte that hangs over the left or right edge of the screen.
      for (int b = 0; b < 8; b++) {
        const int64_t x = left + b;
        if ((bits & (0x80u >> b)) && x >= 0 && x < px::SCREEN_W) line[x] = c;
      }
    }
  }
  px::touch(int(std::max<int64_t>(xpos + 8 * k_first, 0)), int(ypos - r_last),
            int(std::min<int64_t>(xpos + 8 * k_last + 7, px::SCREEN_W - 1)), int(ypos - r_first));
}
