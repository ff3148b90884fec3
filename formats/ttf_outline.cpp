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


namespace {

// Directions in clockwise order (y up): a right turn is the next one.
enum { EAST, SOUTH, WEST, NORTH };

// A pixel with no ink beside it above, below, left or right is a square of its
// own: its bottom-left corner takes this bit in place of its four edges.
constexpr unsigned char LONE = 0x10;

// Per corner of the (w + 1) x (h + 1) grid, a bit for each direction an edge
// leaves in, or LONE. The count of edges, and of lone pixels in *lone.
size_t boundary_edges(int w, int h, const unsigned char* rows, size_t row_bytes, std::vector<unsigned char>& out,
                      size_t* lone) {
  const int stride = w + 1;
  out.assign(size_t(stride) * size_t(h + 1), 0);
  size_t edges = 0;
  *lone = 0;
  auto bit = [](const unsigned char* r, int x) { return r[x >> 3] >> (7 - (x & 7)) & 1; };
  // y up: pixel (x, y) covers [x, x + 1] x [y, y + 1] and is row h - 1 - y of the bitmap.
  for (int y = 0; y < h; y++) {
    const unsigned char* row = rows + size_t(h - 1 - y) * row_bytes;
    const unsigned char* above = y + 1 < h ? row - row_bytes : nullptr;
    const unsigned char* below = y > 0 ? row + row_bytes : nullptr;
    unsigned char* low = out.data() + size_t(y) * size_t(stride);  // corners on the pixels' bottom edge
    unsigned char* high = low + stride;                             // and on their top edge
    for (int x = 0; x < w; x++) {
      if (!row[x >> 3]) {  // eight pixels of paper
        x |= 7;
        continue;
      }
      // Eight pixels (with the one right of them) inside the bitmap whose ink all
      // has ink on its four sides give no edge: a large solid glyph is not
      // looked at pixel by pixel.
      if ((x & 7) == 0 && x + 8 < w) {
        const int k = x >> 3;
        const unsigned r = row[k], beside = (r >> 1 | (k ? row[k - 1] & 1u : 0u) << 7) & ((r << 1 | row[k + 1] >> 7) & 0xFFu);
        if ((r & ~(beside & (above ? above[k] : 0u) & (below ? below[k] : 0u)) & 0xFFu) == 0) {
          x |= 7;
          continue;
        }
      }
      if (!bit(row, x)) continue;
      const bool up = above && bit(above, x), right = x + 1 < w && bit(row, x + 1);
      const bool down = below && bit(below, x), left = x > 0 && bit(row, x - 1);
      if (!up && !right && !down && !left) {
        low[x] |= LONE, ++*lone;
        continue;
      }
      if (!up) high[x] |= 1 << EAST, edges++;
      if (!right) high[x + 1] |= 1 << SOUTH, edges++;
      if (!down) low[x + 1] |= 1 << WEST, edges++;
      if (!left) low[x] |= 1 << NORTH, edges++;
    }
  }
  return edges;
}

// The tracer's arrays, sized for every edge of the glyph before it starts.
struct TRACER {
  int stride;
  unsigned char* edges;
  int* place;         // a corner's step in the open walk, -1 off it
  int* walk;          // the open walk: per step its corner, x, y and the direction that reached it
  TTF_POINT* points;  // the outline's corners so far
  int* ends;
  size_t n_points = 0, n_ends = 0;
};

// Walks every edge from corner `start` (at x, y) once, adding each closed loop
// to the outline as it closes, one point per corner (where the walk turns).
void trace_from(TRACER& t, int start, int x, int y) {
  constexpr int DX[4] = {1, 0, -1, 0}, DY[4] = {0, -1, 0, 1};
  const int step[4] = {1, -t.stride, -1, t.stride};
  int length = 0;
  auto push = [&](int corner, int dir) {
    int* s = t.walk + 4 * length;
    s[0] = corner, s[1] = x, s[2] = y, s[3] = dir;
    t.place[corner] = length++;
  };
  push(start, -1);
  int at = start, came = -1;
  for (;;) {
    const unsigned out = t.edges[at];
    int dir = -1;
    if (came < 0) {
      for (int d = 0; d < 4 && dir < 0; d++)
        if (out & (1u << d)) dir = d;
    } else if (out & (1u << ((came + 1) & 3))) {  // right, straight on, left
      dir = (came + 1) & 3;
    } else if (out & (1u << came)) {
      dir = came;
    } else if (out & (1u << ((came + 3) & 3))) {
      dir = (came + 3) & 3;
    }
    if (dir < 0) break;  // back at the start with nothing left
    t.edges[at] = static_cast<unsigned char>(out & ~(1u << dir));
    const int next = at + step[dir];
    x += DX[dir], y += DY[dir];
    const int seen = t.place[next];
    if (seen >= 0) {
      // The walk closed a loop at `next`: cut it off, keep walking from there.
      const int n = length - seen;
      for (int i = 0; i < n; i++) {
        const int* s = t.walk + 4 * (seen + i);
        const int arrive = i == 0 ? dir : s[3], leave = i + 1 < n ? s[7] : dir;
        if (arrive != leave) t.points[t.n_points++] = {s[1], s[2]};
        if (i > 0) t.place[s[0]] = -1;
      }
      t.ends[t.n_ends++] = int(t.n_points) - 1;
      length = seen + 1;
    } else {
      push(next, dir);
    }
    at = next;
    came = dir;
  }
  t.place[start] = -1;
}

}  // namespace

void TTF_TRACE_ROWS(int w, int h, const unsigned char* rows, size_t row_bytes, TTF_OUTLINE* outline) {
  TTF_OUTLINE& o = *outline;
  // Not cleared first: resizing over the last glyph's points sets no memory.
  size_t lone = 0;
  const size_t edges = w > 0 && h > 0 && rows && row_bytes >= size_t((w + 7) / 8)
                           ? boundary_edges(w, h, rows, row_bytes, o.out, &lone) : 0;
  if (!edges && !lone) {
    o.points.clear();
    o.ends.clear();
    return;
  }
  // Each edge is walked once; a contour has at least 4 of them and a corner each at most.
  o.place.assign(o.out.size(), -1);
  o.walk.resize(4 * (edges + 1));
  o.points.resize(edges + 4 * lone);
  o.ends.resize(edges / 4 + lone);
  TRACER t{w + 1, o.out.data(), o.place.data(), o.walk.data(), o.points.data(), o.ends.data()};
  for (int y = 0, i = 0; y <= h; y++)
    for (int x = 0; x <= w; x++, i++) {
      if (!t.edges[i]) continue;
      // A lone pixel's square, as a walk from this corner would give it (the
      // walks before this corner never take a lone pixel's edges, nor do any
      // edges but its own leave here by now).
      if (t.edges[i] & LONE) {
        TTF_POINT* p = t.points + t.n_points;
        p[0] = {x, y}, p[1] = {x, y + 1}, p[2] = {x + 1, y + 1}, p[3] = {x + 1, y};
        t.n_points += 4;
        t.ends[t.n_ends++] = int(t.n_points) - 1;
        t.edges[i] &= static_cast<unsigned char>(~LONE);
      }
      while (t.edges[i]) trace_from(t, i, x, y);
    }
  o.points.resize(t.n_points);
  o.ends.resize(t.n_ends);
}

std::vector<TTF_CONTOUR> TTF_TRACE_BITS(int w, int h, const std::vector<bool>& bits) {
  std::vector<TTF_CONTOUR> contours;
  if (w <= 0 || h <= 0 || bits.size() < size_t(w) * size_t(h)) return contours;
  const size_t row_bytes = size_t((w + 7) / 8);
  std::vector<unsigned char> rows(row_bytes * size_t(h));
  for (int row = 0; row < h; row++)
    for (int x = 0; x < w; x++)
      if (bits[size_t(row) * size_t(w) + size_t(x)]) rows[size_t(row) * row_bytes + size_t(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
  TTF_OUTLINE outline;
  TTF_TRACE_ROWS(w, h, rows.data(), row_bytes, &outline);
  size_t first = 0;
  for (int end : outline.ends) {
    contours.emplace_back(outline.points.begin() + long(first), outline.points.begin() + long(end) + 1);
    first = size_t(end) + 1;
  }
  return contours;
}
