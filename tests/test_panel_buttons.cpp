// The control panel's button table and hit test.
#include "editor/editor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Rect {
  const char* button;
  int minx, maxx, miny, maxy;   // hit rectangle on the screen, bounds included
};

// Screen rectangles of the eight buttons, numbered as in butt_array.
constexpr Rect RECTS[8] = {
    {"open", 45, 85, 300, 320}, {"view", 45, 85, 323, 343},
    {"prev", 45, 85, 346, 366}, {"clip", 45, 85, 369, 389},
    {"save", 90, 130, 300, 320}, {"pick", 90, 130, 323, 343},
    {"next", 90, 130, 346, 366}, {"exit", 90, 130, 369, 389},
};

// Tries all eight buttons instead of stopping at the first match, so an overlap shows up as -2; -1
// means no button, and a plain number means exactly one button claims the point.
int hits(int x, int y) {
  int found = -1, count = 0;
  for (int n = 0; n < 8; n++)
    if (TEST_BUTTON(n, x, y)) { found = n; count++; }
  return count > 1 ? -2 : found;
}

TEST(PanelButtons, HitRectanglesIncludeTheirEdgesOnly) {
  for (int n = 0; n < 8; n++) {
    const Rect& r = RECTS[n];
    SCOPED_TRACE(r.button);
    for (int x : {r.minx, r.maxx})
      for (int y : {r.miny, r.maxy}) EXPECT_EQ(hits(x, y), n) << x << "," << y;
    // Each probe steps one pixel past a single edge while the other coordinate stays in range, so
    // only that edge can cause the miss.
    EXPECT_NE(hits(r.minx - 1, r.miny), n);
    EXPECT_NE(hits(r.maxx + 1, r.maxy), n);
    EXPECT_NE(hits(r.minx, r.miny - 1), n);
    EXPECT_NE(hits(r.maxx, r.maxy + 1), n);
  }
}

TEST(PanelButtons, GapsAndPanelEdgesHitNothing) {
  // Column 87 falls between the two button columns (85 and 90), and rows 321 and 322 are the whole
  // gap between "open" and "view".
  const int misses[][2] = {
      {38, 296}, {137, 395}, {44, 310}, {87, 310}, {89, 355}, {131, 380},
      {60, 299}, {60, 321}, {60, 322}, {110, 344}, {110, 390}, {110, 396},
  };
  for (const auto& p : misses) EXPECT_EQ(hits(p[0], p[1]), -1) << p[0] << "," << p[1];
}

TEST(PanelButtons, NumbersOutsideTheTableHitNothing) {
  // The point lies inside "view", so a 0 can only come from the number.
  for (int n : {-1, 8, 1000}) EXPECT_EQ(TEST_BUTTON(n, 60, 330), 0);
}

TEST(PanelButtons, PictureNamesFollowTheButtonNames) {
  // Both tables must keep the same order: entry 0 needs s_open.ppr, u_open.ppr and d_open.ppr.
  for (int n = 0; n < 8; n++) {
    const std::string name = RECTS[n].button;
    EXPECT_EQ(std::string(butt_array[n].s_name), "s_" + name + ".ppr");
    EXPECT_EQ(std::string(butt_array[n].u_name), "u_" + name + ".ppr");
    EXPECT_EQ(std::string(butt_array[n].d_name), "d_" + name + ".ppr");
  }
}

}  // namespace
