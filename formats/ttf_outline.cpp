// Tracing a bitmap's ink into pixel-edge contours for the TrueType writer.
//
// Every pixel edge between ink and paper becomes one unit edge, directed so the
// ink lies on its right (y up). Each corner then has as many edges going out as
// coming in, so the edges fall apart into closed walks. Where two ink pixels
// meet only at a corner, that corner has two ways out; the walk always takes
// the right-hand one, which keeps it on the pixel it came along (ink counts as
// connected through edges only), and a walk that comes back to a corner it has
// already passed is cut there, so every contour is simple.
#include "formats/ttf_outline.h"

#include <array>

namespace {

// Directions in clockwise order (y up): a right turn is the next one.
enum { EAST, SOUTH, WEST, NORTH };
constexpr std::array<TTF_POINT, 4> STEP = {{{1, 0}, {0, -1}, {-1, 0}, {0, 1}}};

struct EDGES {
  int w, h;                          // the grid in pixels; corners are (w + 1) x (h + 1)
  std::vector<unsigned char> out;    // per corner: a bit for each direction an edge leaves in
  int index(TTF_POINT p) const { return p.y * (w + 1) + p.x; }
  TTF_POINT point(int i) const { return {i % (w + 1), i / (w + 1)}; }
  void add(int x, int y, int dir) { out[size_t(index({x, y}))] |= static_cast<unsigned char>(1 << dir); }
};

EDGES boundary_edges(int w, int h, const std::vector<bool>& bits) {
  EDGES e{w, h, std::vector<unsigned char>(size_t((w + 1) * (h + 1)))};
  // y up: pixel (x, y) covers [x, x + 1] x [y, y + 1] and is row h - 1 - y of the bitmap.
  auto ink = [&](int x, int y) {
    return x >= 0 && x < w && y >= 0 && y < h && bits[size_t((h - 1 - y) * w + x)];
  };
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      if (!ink(x, y)) continue;
      if (!ink(x, y + 1)) e.add(x, y + 1, EAST);
      if (!ink(x + 1, y)) e.add(x + 1, y + 1, SOUTH);
      if (!ink(x, y - 1)) e.add(x + 1, y, WEST);
      if (!ink(x - 1, y)) e.add(x, y, NORTH);
    }
  return e;
}

// One point per corner: drops the points where the walk goes straight on.
TTF_CONTOUR corners_of(const std::vector<TTF_POINT>& walk) {
  TTF_CONTOUR c;
  const size_t n = walk.size();
  for (size_t i = 0; i < n; i++) {
    const TTF_POINT a = walk[(i + n - 1) % n], b = walk[i], d = walk[(i + 1) % n];
    const TTF_POINT in{b.x - a.x, b.y - a.y}, out{d.x - b.x, d.y - b.y};
    if (!(in == out)) c.push_back(b);
  }
  return c;
}

// Walks every edge from corner `start` once, emitting each closed loop as it closes.
void trace_from(EDGES& e, int start, std::vector<int>& place, std::vector<TTF_CONTOUR>* contours) {
  std::vector<int> path = {start};  // corners of the open walk, in order
  place[size_t(start)] = 0;
  int at = start, came = -1;
  for (;;) {
    unsigned char& out = e.out[size_t(at)];
    int dir = -1;
    if (came < 0) {
      for (int d = 0; d < 4 && dir < 0; d++)
        if (out & (1 << d)) dir = d;
    } else {
      for (int turn : {1, 0, 3})  // right, straight on, left
        if (dir < 0 && (out & (1 << ((came + turn) % 4)))) dir = (came + turn) % 4;
    }
    if (dir < 0) break;  // back at the start with nothing left
    out = static_cast<unsigned char>(out & ~(1 << dir));
    const TTF_POINT p = e.point(at);
    const int next = e.index({p.x + STEP[size_t(dir)].x, p.y + STEP[size_t(dir)].y});
    if (place[size_t(next)] >= 0) {
      // The walk closed a loop at `next`: cut it off, keep walking from there.
      const size_t from = size_t(place[size_t(next)]);
      std::vector<TTF_POINT> loop;
      for (size_t i = from; i < path.size(); i++) {
        loop.push_back(e.point(path[i]));
        if (i > from) place[size_t(path[i])] = -1;
      }
      path.resize(from + 1);
      contours->push_back(corners_of(loop));
    } else {
      place[size_t(next)] = int(path.size());
      path.push_back(next);
    }
    at = next;
    came = dir;
  }
  place[size_t(start)] = -1;
}

}  // namespace

std::vector<TTF_CONTOUR> TTF_TRACE_BITS(int w, int h, const std::vector<bool>& bits) {
  std::vector<TTF_CONTOUR> contours;
  if (w <= 0 || h <= 0 || bits.size() < size_t(w * h)) return contours;
  EDGES e = boundary_edges(w, h, bits);
  std::vector<int> place(e.out.size(), -1);  // a corner's index in the open walk, -1 off it
  for (size_t i = 0; i < e.out.size(); i++)
    while (e.out[i]) trace_from(e, int(i), place, &contours);
  return contours;
}
