// The graphics cursor and the drawing primitives, checked pixel by pixel.
#include <climits>
#include <set>
#include <utility>
#include <vector>

#include "tests/test_screen_fake.h"

using namespace screen_test;

using px::g;
using Points = std::set<std::pair<int, int>>;

namespace {

Points pixels_of(int c) {
  Points r;
  for (int y = 0; y < px::SCREEN_H; y++)
    for (int x = 0; x < px::SCREEN_W; x++)
      if (PX_GETPIXEL(x, y) == c) r.insert({x, y});
  return r;
}

// The line as the stepping rule walks it, point by point from the start, with
// no shortcuts: the reference for lines that start or end far off the screen.
Points stepped_line(long x0, long y0, long x1, long y1, unsigned pattern) {
  Points r;
  const long dx = x1 - x0, dy = y1 - y0;
  const long sx = dx > 0 ? 1 : dx < 0 ? -1 : 0, sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
  const long ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  const bool x_major = ax >= ay;
  const long n = x_major ? ax : ay, m = x_major ? ay : ax;
  long x = x0, y = y0, e = 2 * m - n;
  for (long k = 0; k <= n; k++) {
    if (((pattern >> (15 - k % 16)) & 1) && x >= 0 && x < 640 && y >= 0 && y < 480) r.insert({int(x), int(y)});
    if (x_major) x += sx; else y += sy;
    if (e >= 0) {
      if (x_major) y += sy; else x += sx;
      e += 2 * m - 2 * n;
    } else {
      e += 2 * m;
    }
  }
  return r;
}

}  // namespace

TEST_F(PxScreen, RectFillsItsBoundsClippedToTheScreen) {
  struct Case { int minx, maxx, miny, maxy; int count; Coverage box; };
  const Case cases[] = {
      {0, 639, 0, 479, 640 * 480, {0, 0, 639, 0, 479}},
      {176, 624, 60, 396, 449 * 337, {0, 176, 624, 60, 396}},
      {10, 13, 20, 23, 16, {0, 10, 13, 20, 23}},
      {7, 7, 9, 9, 1, {0, 7, 7, 9, 9}},
      {-10, 5, -10, 5, 36, {0, 0, 5, 0, 5}},
      {630, 700, 470, 500, 100, {0, 630, 639, 470, 479}},
      {INT_MIN, INT_MAX, INT_MIN, INT_MAX, 640 * 480, {0, 0, 639, 0, 479}},
      {-100, -1, 0, 10, 0, {}},
      {640, 700, 0, 10, 0, {}},
      {0, 10, 480, 900, 0, {}},
      {5, 4, 0, 10, 0, {}},   // min above max draws nothing
      {0, 10, 9, 8, 0, {}},
  };
  for (const Case& c : cases) {
    PX_ERASE();
    PX_SETCOLOR(0x1A);
    PX_MOVE(3, 4);
    PX_RECT(c.minx, c.maxx, c.miny, c.maxy);
    const Coverage got = coverage(10);
    SCOPED_TRACE(::testing::Message() << c.minx << "," << c.maxx << "," << c.miny << "," << c.maxy);
    EXPECT_EQ(got.count, c.count);
    if (c.count) {
      EXPECT_EQ(got.minx, c.box.minx); EXPECT_EQ(got.maxx, c.box.maxx);
      EXPECT_EQ(got.miny, c.box.miny); EXPECT_EQ(got.maxy, c.box.maxy);
    }
    EXPECT_EQ(PX_GETXPOS(), 3); EXPECT_EQ(PX_GETYPOS(), 4);
  }
  // Nothing past the screen image was written: the state behind it is intact.
  for (int i = 0; i < 16; i++) EXPECT_EQ(g.palette[i], i);
}

TEST_F(PxScreen, GetPixelReadsZeroOffTheScreen) {
  PX_SETCOLOR(7);
  PX_RECT(0, 639, 0, 479);
  const std::pair<int, int> places[] = {{-1, 0}, {640, 0}, {0, -1}, {0, 480},
                                        {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}};
  for (auto [x, y] : places) EXPECT_EQ(PX_GETPIXEL(x, y), 0) << x << "," << y;
  EXPECT_EQ(PX_GETPIXEL(0, 0), 7);
  EXPECT_EQ(PX_GETPIXEL(639, 479), 7);
}

TEST_F(PxScreen, PointIsClippedAndLeavesTheCursor) {
  PX_SETCOLOR(3);
  PX_MOVE(1, 2);
  PX_POINT(639, 479);
  PX_POINT(-1, 5);
  PX_POINT(640, 5);
  PX_POINT(5, 480);
  EXPECT_EQ(pixels_of(3), (Points{{639, 479}}));
  EXPECT_EQ(PX_GETXPOS(), 1); EXPECT_EQ(PX_GETYPOS(), 2);
}

TEST_F(PxScreen, DashedGridLinesSetEveryOtherPoint) {
  PX_SETCOLOR(7);
  PX_MOVE(176, 60);
  PX_DASH(624, 60, 0xAAAA);
  Points want;
  for (int x = 176; x <= 624; x += 2) want.insert({x, 60});
  EXPECT_EQ(want.size(), 225u);
  EXPECT_EQ(pixels_of(7), want);
  EXPECT_EQ(PX_GETXPOS(), 624); EXPECT_EQ(PX_GETYPOS(), 60);

  PX_ERASE();
  PX_MOVE(176, 60);
  PX_DASH(176, 396, 0xAAAA);
  want.clear();
  for (int y = 60; y <= 396; y += 2) want.insert({176, y});
  EXPECT_EQ(want.size(), 169u);
  EXPECT_EQ(pixels_of(7), want);
}

TEST_F(PxScreen, DashPatternStartsAgainWithEveryCall) {
  PX_SETCOLOR(5);
  PX_MOVE(0, 10);
  PX_DASH(16, 10, 0x8000);  // 17 points: 0 and 16 only
  EXPECT_EQ(pixels_of(5), (Points{{0, 10}, {16, 10}}));

  PX_ERASE();
  PX_MOVE(0, 10);
  PX_DASH(2, 10, 0x8000);
  PX_DASH(20, 10, 0x8000);  // a continued phase would set x = 16 instead
  EXPECT_EQ(pixels_of(5), (Points{{0, 10}, {2, 10}, {18, 10}}));
}

TEST_F(PxScreen, DashFollowsTheSteppingRule) {
  struct Case { int x0, y0, x1, y1; unsigned pattern; Points want; };
  const Case cases[] = {
      {10, 10, 15, 12, 0xFFFF, {{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 12}, {15, 12}}},
      {10, 10, 8, 5, 0xFFFF, {{10, 10}, {10, 9}, {9, 8}, {9, 7}, {8, 6}, {8, 5}}},
      {10, 10, 14, 11, 0xFFFF, {{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 11}}},
      {14, 11, 10, 10, 0xFFFF, {{14, 11}, {13, 11}, {12, 10}, {11, 10}, {10, 10}}},
      {20, 20, 23, 23, 0xA000, {{20, 20}, {22, 22}}},
      {7, 7, 7, 7, 0x8000, {{7, 7}}},   // length 0: the end point when bit 15 is set
      {7, 7, 7, 7, 0x7FFF, {}},
  };
  for (const Case& c : cases) {
    PX_ERASE();
    PX_SETCOLOR(9);
    PX_MOVE(c.x0, c.y0);
    PX_DASH(c.x1, c.y1, int(c.pattern));
    EXPECT_EQ(pixels_of(9), c.want) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    EXPECT_EQ(PX_GETXPOS(), c.x1); EXPECT_EQ(PX_GETYPOS(), c.y1);
  }
}

// Lines reaching far off the screen are walked only where they can be seen;
// what shows, and the pattern's phase there, must match walking every point.
TEST_F(PxScreen, DashFarOffTheScreenMatchesFullStepping) {
  struct Case { int x0, y0, x1, y1; unsigned pattern; };
  const Case cases[] = {
      {-3000, -1000, 2000, 1500, 0xF0F0}, {2000, 1500, -3000, -1000, 0xAAAA},
      {-5000, 300, 5000, 100, 0xCCCC},    {300, -7001, 123, 9000, 0xA5A5},
      {-100000, 5, 100000, 5, 0xAAAA},    {639, 479, -40000, -33333, 0xFFF0},
      {50, 50, 100000, 50, 0x8001},
  };
  for (const Case& c : cases) {
    PX_ERASE();
    PX_SETCOLOR(12);
    PX_MOVE(c.x0, c.y0);
    PX_DASH(c.x1, c.y1, int(c.pattern));
    EXPECT_EQ(pixels_of(12), stepped_line(c.x0, c.y0, c.x1, c.y1, c.pattern))
        << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
  }
}

TEST_F(PxScreen, DashAcrossTheWholeIntRangeStaysCheap) {
  PX_SETCOLOR(4);
  PX_MOVE(-1000000000, 5);
  PX_DASH(1000000000, 5, 0xAAAA);  // point 10^9 lands on x = 0 with bit 15
  Points want;
  for (int x = 0; x < 640; x += 2) want.insert({x, 5});
  EXPECT_EQ(pixels_of(4), want);
  PX_MOVE(INT_MIN, INT_MIN);
  PX_DASH(INT_MAX, INT_MAX, 0xFFFF);
  PX_MOVE(INT_MAX, INT_MIN);
  PX_DASH(INT_MIN, INT_MAX, 0xFFFF);
  EXPECT_EQ(PX_GETXPOS(), INT_MIN); EXPECT_EQ(PX_GETYPOS(), INT_MAX);
}

TEST_F(PxScreen, DrawSetsBothEndsAndMovesTheCursor) {
  PX_SETCOLOR(2);
  PX_MOVE(5, 5);
  PX_DRAWREL(0, 10);
  Points want;
  for (int y = 5; y <= 15; y++) want.insert({5, y});
  EXPECT_EQ(pixels_of(2), want);
  EXPECT_EQ(PX_GETXPOS(), 5); EXPECT_EQ(PX_GETYPOS(), 15);
  PX_DRAWREL(-3, 0);
  for (int x = 2; x <= 5; x++) want.insert({x, 15});
  EXPECT_EQ(pixels_of(2), want);
  EXPECT_EQ(PX_GETXPOS(), 2);
}

TEST_F(PxScreen, DrawIsTracedFromItsUpperEnd) {
  // Walked from (10, 10) the rule puts x = 12 on row 11; walked from (14, 11) it
  // would put it on row 10. Both calls must give the walk from the upper end.
  const Points want = {{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 11}};
  for (auto [from, to] : {std::pair{std::pair{10, 10}, std::pair{14, 11}},
                          std::pair{std::pair{14, 11}, std::pair{10, 10}}}) {
    PX_ERASE();
    PX_SETCOLOR(6);
    PX_MOVE(from.first, from.second);
    PX_DRAW(to.first, to.second);
    EXPECT_EQ(pixels_of(6), want) << "from " << from.first << "," << from.second;
  }
  // Same row: from the cursor.
  PX_ERASE();
  PX_MOVE(14, 20);
  PX_DRAW(10, 20);
  EXPECT_EQ(pixels_of(6).size(), 5u);
}

TEST_F(PxScreen, DrawClipsToTheLimitsAndStillMovesTheCursor) {
  struct Case { int x0, y0, x1, y1; Points want; };
  const Case cases[] = {
      {-10, 5, 3, 5, {{0, 5}, {1, 5}, {2, 5}, {3, 5}}},
      {636, 7, 900, 7, {{636, 7}, {637, 7}, {638, 7}, {639, 7}}},
      {4, -50, 4, 1, {{4, 0}, {4, 1}}},
      {-5, -5, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
      {-10, -10, -5, -1, {}},      // wholly outside
      {700, 10, 800, 400, {}},
      {-20, 500, 700, 490, {}},
  };
  for (const Case& c : cases) {
    PX_ERASE();
    PX_SETCOLOR(11);
    PX_MOVE(c.x0, c.y0);
    PX_DRAW(c.x1, c.y1);
    EXPECT_EQ(pixels_of(11), c.want) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    EXPECT_EQ(PX_GETXPOS(), c.x1); EXPECT_EQ(PX_GETYPOS(), c.y1);
  }
}

// A line cut at two limits (through a corner of the screen) is still the line
// it was: every crossing is taken on the line as given, so rounding the first
// cut cannot tilt the second one off the screen or away from the line.
TEST_F(PxScreen, DrawClippedAtTwoLimitsStaysOnItsLine) {
  struct Case { int x0, y0, x1, y1; };
  const Case cases[] = {
      {-187, -318, 189, 1283},   // steep, in at the lower left corner
      {1143, 403, -420, 214},    // shallow, across from right to left
      {777, -2555, 92, 2390},    // steep, top to bottom
      {934, 2570, -927, -2076},
      {174, 1455, 147, -2428},
      {-5, -5, 2, 2},
  };
  for (const Case& c : cases) {
    PX_ERASE();
    PX_SETCOLOR(3);
    PX_MOVE(c.x0, c.y0);
    PX_DRAW(c.x1, c.y1);
    const Points got = pixels_of(3);
    const Points line = c.y1 < c.y0 ? stepped_line(c.x1, c.y1, c.x0, c.y0, 0xFFFF)
                                    : stepped_line(c.x0, c.y0, c.x1, c.y1, 0xFFFF);
    SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1);
    ASSERT_FALSE(line.empty());
    EXPECT_FALSE(got.empty()) << "the part on the screen was dropped";
    // Drawn from a rounded crossing the pixels may shift by one, never more.
    for (auto [x, y] : got) {
      bool near = false;
      for (int ddx = -1; ddx <= 1; ddx++)
        for (int ddy = -1; ddy <= 1; ddy++) near = near || line.count({x + ddx, y + ddy}) > 0;
      EXPECT_TRUE(near) << "pixel " << x << "," << y << " is off the line";
    }
    const auto span = [](const Points& p, bool by_x) {
      int lo = 1 << 30, hi = -1;
      for (auto [x, y] : p) lo = std::min(lo, by_x ? x : y), hi = std::max(hi, by_x ? x : y);
      return hi - lo;
    };
    const bool x_major = std::abs(c.x1 - c.x0) >= std::abs(c.y1 - c.y0);
    EXPECT_LE(std::abs(span(got, x_major) - span(line, x_major)), 1);
  }
}

TEST_F(PxScreen, DrawAcrossTheWholeIntRange) {
  PX_SETCOLOR(13);
  PX_MOVE(INT_MIN, INT_MIN);
  PX_DRAW(INT_MAX, INT_MAX);
  const Points diagonal = pixels_of(13);
  EXPECT_FALSE(diagonal.empty());
  for (auto [x, y] : diagonal) EXPECT_LE(std::abs(x - y), 1);
  PX_MOVE(INT_MAX, 0);
  PX_DRAWREL(1, 0);   // wraps instead of overflowing
  EXPECT_EQ(PX_GETXPOS(), INT_MIN);
}

TEST_F(PxScreen, DrawMapPlacesTheFirstRowAtTheBottom) {
  std::vector<unsigned char> map(8 * 48, 0xFF);
  PX_SETCOLOR(2);
  PX_MOVE(0, 47);
  PX_DRAWMAP(map.data(), 8, 48);
  const Coverage c = coverage(2);
  EXPECT_EQ(c.count, 64 * 48);
  EXPECT_EQ(c.minx, 0); EXPECT_EQ(c.maxx, 63); EXPECT_EQ(c.miny, 0); EXPECT_EQ(c.maxy, 47);
  EXPECT_EQ(PX_GETXPOS(), 0); EXPECT_EQ(PX_GETYPOS(), 47);

  // Bit 7 is leftmost; 0 bits leave the screen alone.
  PX_SETCOLOR(8);
  PX_RECT(0, 639, 0, 479);
  std::vector<unsigned char> marks(8 * 48, 0);
  marks[0] = 0x80;          // row 0, byte 0, bit 7: (100, 200)
  marks[1] = 0x01;          // row 0, byte 1, bit 0: (115, 200)
  marks[8 * 47 + 7] = 0x01; // last row, last bit: (163, 153)
  PX_SETCOLOR(5);
  PX_MOVE(100, 200);
  PX_DRAWMAP(marks.data(), 8, 48);
  EXPECT_EQ(pixels_of(5), (Points{{100, 200}, {115, 200}, {163, 153}}));
  EXPECT_EQ(coverage(8).count, 640 * 480 - 3);
}

TEST_F(PxScreen, DrawMapIsClippedToTheScreen) {
  struct Case { int x, y, bytes_per_row, rows; int count; };
  const Case cases[] = {
      {-4, 2, 2, 5, 12 * 3},        // x -4..11, y 2 up to -2
      {636, 479, 1, 3, 4 * 3},
      {-8, 0, 1, 1, 0},
      {-9, 0, 2, 1, 7},
      {640, 10, 1, 1, 0},
      {10, 600, 1, 200, 79 * 8},    // rows 121..199 reach y 479..401
      {10, -1, 1, 10, 0},
      {INT_MIN, INT_MIN, 4, 4, 0},
      {INT_MAX, INT_MAX, 4, 4, 0},
      {INT_MIN, 5, 4, 4, 0},
      {0, 0, 0, 5, 0},
      {0, 0, 3, -1, 0},
  };
  for (const Case& c : cases) {
    PX_ERASE();
    std::vector<unsigned char> map(size_t(std::max(c.bytes_per_row, 0)) * size_t(std::max(c.rows, 0)) + 1, 0xFF);
    PX_SETCOLOR(14);
    PX_MOVE(c.x, c.y);
    PX_DRAWMAP(map.data(), c.bytes_per_row, c.rows);
    EXPECT_EQ(coverage(14).count, c.count) << c.x << "," << c.y << " " << c.bytes_per_row << "x" << c.rows;
  }
  PX_DRAWMAP(nullptr, 8, 48);
  for (int i = 0; i < 16; i++) EXPECT_EQ(g.palette[i], i);
}
