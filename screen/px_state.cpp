#include "screen/px_state.h"

#include <algorithm>

namespace px {

State g;  // the one instance of the library's state

namespace {

// The 16 standard colours a mode set loads into colour table entries 0..15 (levels 0..63).
constexpr std::array<std::array<uint8_t, 3>, 16> STANDARD_COLOURS = {{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

constexpr Rect WHOLE_SCREEN{0, 0, SCREEN_W - 1, SCREEN_H - 1};

long area(const Rect& r) { return long(r.x1 - r.x0 + 1) * long(r.y1 - r.y0 + 1); }

Rect unite(const Rect& a, const Rect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Overlapping or side by side: one rectangle costs no more than the two.
bool touching(const Rect& a, const Rect& b) {
  return a.x0 <= b.x1 + 1 && b.x0 <= a.x1 + 1 && a.y0 <= b.y1 + 1 && b.y0 <= a.y1 + 1;
}

}  // namespace

void touch() {
  g.frame_serial++;
  g.dirty.rects[0] = WHOLE_SCREEN;
  g.dirty.count = 1;
}

void touch(int x0, int y0, int x1, int y1) {
  Rect r{std::max(x0, 0), std::max(y0, 0), std::min(x1, SCREEN_W - 1), std::min(y1, SCREEN_H - 1)};
  if (r.empty()) return;
  g.frame_serial++;
  DirtyRegion& d = g.dirty;
  for (int i = 0; i < d.count; i++) {
    if (touching(d.rects[size_t(i)], r)) {
      d.rects[size_t(i)] = unite(d.rects[size_t(i)], r);
      return;
    }
  }
  if (d.count < DIRTY_RECTS) {
    d.rects[size_t(d.count++)] = r;
    return;
  }
  // Full: the new one joins the rectangle it grows least.
  int best = 0;
  long best_growth = 0;
  for (int i = 0; i < d.count; i++) {
    const long growth = area(unite(d.rects[size_t(i)], r)) - area(d.rects[size_t(i)]);
    if (i == 0 || growth < best_growth) best = i, best_growth = growth;
  }
  d.rects[size_t(best)] = unite(d.rects[size_t(best)], r);
}

int rects_to_present(std::array<Rect, PRESENT_RECTS>& out, Rect* shown_pointer, bool whole) {
  std::array<Rect, DIRTY_RECTS> dirty;
  int n = take_dirty(dirty);
  std::copy_n(dirty.begin(), n, out.begin());
  const Rect pointer = pointer_rect();
  if (!shown_pointer->empty()) out[size_t(n++)] = *shown_pointer;
  if (!pointer.empty()) out[size_t(n++)] = pointer;
  *shown_pointer = pointer;
  if (whole) {
    out[0] = {0, 0, SCREEN_W - 1, SCREEN_H - 1};
    n = 1;
  }
  return n;
}

int take_dirty(std::array<Rect, DIRTY_RECTS>& out) {
  const int n = g.dirty.count;
  out = g.dirty.rects;
  g.dirty.count = 0;
  return n;
}

void reset_for_mode(int mode) {
  g.video_mode = mode;
  g.fb.fill(0);
  g.x_pos = 0;
  g.y_pos = 0;
  g.colorindex = 0;
  g.clip_minx = 0;
  g.clip_maxx = SCREEN_W - 1;
  g.clip_miny = 0;
  g.clip_maxy = SCREEN_H - 1;
  for (int i = 0; i < 16; i++) {
    g.palette[i] = uint8_t(i);
    g.dac[i] = STANDARD_COLOURS[i];
  }
  // The driver forgets the mode: every mouse operation waits for PX_MOUSEINI.
  g.mouse.drv = 0;
  g.mouse.vis = 0;
  reset_pages(mode);
  g.colour_serial++;
  touch();
}

}  // namespace px
