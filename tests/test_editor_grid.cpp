// The editing grid in memory: frames, grid lines, showing and folding back a
// cell, the bit helpers, a press without a drag, and the pointer shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "screen/backends/backend.h"
#include "screen/px.h"
#include "tests/editor_support.h"

namespace {


class Grid : public ::testing::Test {
 protected:
  void SetUp() override {
    px_set_backend(&PX_NULL_BACKEND);
    PX_SETMODE(18);
    PX_MOUSEINI();
    PX_SETCOLOR(1);
    PX_RECT(0, 639, 0, 479);
    INIT_GRID();
    DIRTY = 0;
  }
  void TearDown() override {
    PX_SETMODE(3);
    px_set_backend(nullptr);
  }
};

struct Pixel {
  int x, y, color;
  const char* what;
};

void expect_pixels(const std::vector<Pixel>& cases) {
  for (const Pixel& p : cases) EXPECT_EQ(PX_GETPIXEL(p.x, p.y), p.color) << p.what << " at " << p.x << "," << p.y;
}

// Colour of the dot of cell (column j, row i) and of its actual-size pixel; -1 when the
// 16 pixels of the dot are not all one colour.
int dot_color(int j, int i) {
  const int x = 178 + 7 * j, y = 62 + 7 * i;
  const int c = PX_GETPIXEL(x, y);
  for (int dy = 0; dy < 4; dy++)
    for (int dx = 0; dx < 4; dx++)
      if (PX_GETPIXEL(x + dx, y + dy) != c) return -1;
  return c;
}
int actual_color(int j, int i) { return PX_GETPIXEL(56 + j, 60 + i); }

std::array<unsigned char, PXT_CELL_SIZE> patterned_cell() {
  std::array<unsigned char, PXT_CELL_SIZE> cell{};
  unsigned v = 12345;
  for (auto& b : cell) b = static_cast<unsigned char>((v = v * 1103515245u + 12345u) >> 16);
  return cell;
}

TEST_F(Grid, FrameAndLinesSitWhereTheScreenLayoutPutsThem) {
  DISP_GRID();
  expect_pixels({
      // Interior: dots and gaps in the background colour.
      {178, 62, 8, "dot of cell (0,0)"},
      {181, 65, 8, "dot of cell (0,0), far corner"},
      {624, 61, 8, "gap between the dashes of the right edge line"},
      {177, 396, 8, "gap between the dashes of the bottom edge line"},
      // Vertical lines: every eighth one white (6), the others grey (7).
      {176, 62, 6, "left edge line"},
      {183, 62, 7, "line 1"},
      {232, 62, 6, "line 8"},
      {624, 62, 6, "right edge line 64"},
      {624, 396, 7, "right edge meets the bottom line (horizontal drawn last)"},
      // Horizontal lines, drawn over the vertical ones where their dashes meet.
      {178, 60, 7, "top edge line"},
      {178, 396, 7, "bottom edge line"},
      {176, 60, 7, "top-left corner"},
      {183, 67, 8, "odd line crossing odd line: neither dash lands"},
      // Frame: three rings, light top and left, dark bottom and right.
      {173, 100, 11, "outer ring, left"},
      {175, 100, 11, "inner ring, left"},
      {172, 100, 1, "outside the frame"},
      {300, 57, 11, "outer ring, top"},
      {300, 56, 1, "above the frame"},
      {625, 100, 3, "inner ring, right"},
      {627, 100, 3, "outer ring, right"},
      {300, 397, 3, "inner ring, bottom"},
      {300, 399, 3, "outer ring, bottom"},
      {625, 59, 3, "top-right corner turns dark"},
      {175, 397, 3, "bottom-left corner turns dark"},
      {175, 59, 11, "top-left corner stays light"},
      // Shadow bands, 2 x border wide, right from the interior's top, below from its left.
      {628, 100, 0, "right shadow"},
      {633, 60, 0, "right shadow, top"},
      {634, 100, 1, "beyond the right shadow"},
      {630, 59, 1, "above the right shadow"},
      {176, 405, 0, "bottom shadow, left end"},
      {633, 405, 0, "shadow corner"},
      {300, 406, 1, "below the bottom shadow"},
      {172, 403, 1, "left of the bottom shadow"},
  });
}

TEST_F(Grid, ActualSizeWindowIsFilledAndFramed) {
  DISP_CHAR(56, 60);
  expect_pixels({
      {56, 60, 8, "interior top-left"},
      {119, 107, 8, "interior bottom-right"},
      {55, 80, 11, "inner ring, left"},
      {54, 80, 11, "outer ring, left"},
      {53, 80, 1, "outside"},
      {120, 80, 3, "inner ring, right"},
      {121, 80, 3, "outer ring, right"},
      {122, 80, 0, "right shadow"},
      {125, 80, 0, "right shadow, outer edge"},
      {126, 80, 1, "beyond the shadow"},
      {80, 109, 3, "outer ring, bottom"},
      {80, 113, 0, "bottom shadow"},
      {80, 114, 1, "below the shadow"},
  });
}

// Every pixel around each of the editor's windows: border rings light on the top and
// left, dark on the bottom and right (dark where the two meet), a black interior and a
// black band 2 x border wide beyond the rings on the right and below, nothing else.
TEST_F(Grid, OpenWindowDrawsRingsCornersAndShadowBandsForEveryWindow) {
  struct Case {
    int left, upper, x_dist, y_dist, border;
    const char* what;
  };
  const Case cases[] = {
      {176, 60, 448, 336, 3, "grid"},
      {56, 60, 63, 47, 2, "actual-size window"},
      {52, 122, 54, 72, 2, "status panel"},
      {38, 296, 99, 99, 2, "control panel"},
      {300, 420, 5, 3, 1, "one ring"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PX_SETCOLOR(1);
    PX_RECT(0, 639, 0, 479);
    OPEN_WINDOW(c.left, c.upper, c.x_dist, c.y_dist, c.border);
    const int right = c.left + c.x_dist, bottom = c.upper + c.y_dist, band = 3 * c.border;
    for (int y = c.upper - c.border - 2; y <= bottom + band + 2; y++)
      for (int x = c.left - c.border - 2; x <= right + band + 2; x++) {
        // Ring r is the outline of the interior grown by r pixels.
        const int r = std::max({c.left - x, c.upper - y, x - right, y - bottom});
        int want = 1;
        if (r >= 1 && r <= c.border && x >= c.left - r && x <= right + r && y >= c.upper - r && y <= bottom + r)
          want = (x == right + r || y == bottom + r) ? 3 : 11;
        else if (x >= c.left && x <= right + band && y >= c.upper && y <= bottom + band)
          want = 0;
        ASSERT_EQ(PX_GETPIXEL(x, y), want) << "at " << x << "," << y;
      }
  }
}

TEST_F(Grid, OpenWindowKeepsTheCurrentColour) {
  PX_SETCOLOR(13);
  OPEN_WINDOW(300, 200, 20, 10, 2);
  EXPECT_EQ(PX_GETCOLOR(), 13);
  DISP_GRID();
  EXPECT_EQ(PX_GETCOLOR(), 13);
}

TEST_F(Grid, ShowCharDrawsEveryCellAndSaveGridGivesTheSameBytesBack) {
  DISP_GRID();
  DISP_CHAR(56, 60);
  const auto cell = patterned_cell();
  auto shown = cell;
  SHOW_CHAR(shown.data());
  EXPECT_EQ(shown, cell) << "SHOW_CHAR only reads";
  for (int i = 0; i < 48; i++)
    for (int j = 0; j < 64; j++) {
      const int want = (cell[size_t(8 * i + j / 8)] & (0x80 >> (j % 8))) ? 2 : 8;
      ASSERT_EQ(dot_color(j, i), want) << "dot " << j << "," << i;
      ASSERT_EQ(actual_color(j, i), want) << "actual-size pixel " << j << "," << i;
    }
  std::array<unsigned char, PXT_CELL_SIZE> back;
  back.fill(0x5A);  // every bit is rewritten, whatever was there
  SAVE_GRID(back.data());
  EXPECT_EQ(back, cell);
}

TEST_F(Grid, BlankCellLeavesOnlyTheLines) {
  DISP_GRID();
  DISP_CHAR(56, 60);
  const std::array<unsigned char, PXT_CELL_SIZE> blank{};
  auto full = blank;
  full.fill(0xFF);
  SHOW_CHAR(full.data());
  auto copy = blank;
  SHOW_CHAR(copy.data());
  for (int i = 0; i < 48; i++)
    for (int j = 0; j < 64; j++) {
      ASSERT_EQ(dot_color(j, i), 8);
      ASSERT_EQ(actual_color(j, i), 8);
    }
  expect_pixels({{176, 62, 6, "left edge line survives"}, {177, 60, 8, "dash gap on the top line"}});
}

TEST_F(Grid, FoldBackReadsOnlyColourTwoAsSet) {
  DISP_GRID();
  std::array<unsigned char, PXT_CELL_SIZE> cell{};
  cell.fill(0xFF);
  SHOW_CHAR(cell.data());
  // Overdraw three dots in other colours: they read back clear; the actual-size window is never read.
  struct Over {
    int j, i, color;
  };
  for (const Over o : {Over{0, 0, 10}, Over{63, 47, 15}, Over{17, 20, 0}}) {
    PX_SETCOLOR(o.color);
    PX_POINT(178 + 7 * o.j, 62 + 7 * o.i);
  }
  PX_SETCOLOR(8);
  PX_RECT(56, 119, 60, 107);
  std::array<unsigned char, PXT_CELL_SIZE> back{};
  SAVE_GRID(back.data());
  auto want = cell;
  want[0] = 0x7F;                  // row 0, column 0
  want[8 * 47 + 7] = 0xFE;         // row 47, column 63
  want[8 * 20 + 2] = 0xBF;         // row 20, column 17
  EXPECT_EQ(back, want);
}

TEST(GridBits, GetAndSetWorkOnTheMaskBitsOnly) {
  struct Case {
    unsigned char byte;
    int pos;
    int get;
  };
  for (const Case c : {Case{0x80, 0x80, 1}, Case{0x01, 0x01, 1}, Case{0x7F, 0x80, 0}, Case{0x10, 0x30, 1},
                       Case{0x00, 0xFF, 0}}) {
    EXPECT_EQ(GETBIT(&c.byte, c.pos), c.get) << std::hex << int(c.byte) << " & " << c.pos;
  }
  struct Set {
    unsigned char before;
    int pos, val;
    unsigned char after;
  };
  for (const Set s : {Set{0x00, 0x80, 1, 0x80}, Set{0x00, 0x04, 5, 0x04}, Set{0xFF, 0x04, 0, 0xFB},
                      Set{0x81, 0x80, 0, 0x01}, Set{0x81, 0x01, 1, 0x81}, Set{0x00, 0x140, 1, 0x40}}) {
    unsigned char b = s.before;
    SETBIT(&b, s.pos, s.val);
    EXPECT_EQ(b, s.after) << std::hex << int(s.before) << " pos " << s.pos << " val " << s.val;
  }
}

TEST_F(Grid, APressWithoutDragTogglesExactlyTheCellUnderIt) {
  struct Case {
    int x, y, column, row;
    const char* what;
  };
  const Case cases[] = {
      {300, 200, 17, 20, "inside a cell"},
      {624, 100, 63, 5, "right edge line"},
      {400, 396, 32, 47, "bottom edge line"},
      {624, 396, 63, 47, "bottom-right corner"},
      {176 + 7 * 9, 60, 9, 0, "vertical line 9 belongs to the cell on its right"},
      {176, 60, 0, 0, "top-left corner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DISP_GRID();
    DISP_CHAR(56, 60);
    std::array<unsigned char, PXT_CELL_SIZE> before{}, after{};
    DIRTY = 0;
    DO_EDIT(c.x, c.y);  // the button is already up: one paint step
    EXPECT_EQ(DIRTY, 1);
    EXPECT_EQ(dot_color(c.column, c.row), 2);
    EXPECT_EQ(actual_color(c.column, c.row), 2);
    SAVE_GRID(after.data());
    before[size_t(8 * c.row + c.column / 8)] = static_cast<unsigned char>(0x80 >> (c.column % 8));
    EXPECT_EQ(after, before) << "only the pressed cell is set";
    DO_EDIT(c.x, c.y);  // a press on a set cell erases it
    EXPECT_EQ(dot_color(c.column, c.row), 8);
    EXPECT_EQ(actual_color(c.column, c.row), 8);
    // The line left of the cell has a dash beside the dot (an even distance from y 60).
    EXPECT_EQ(PX_GETPIXEL(176 + 7 * c.column, 62 + 7 * c.row + c.row % 2), c.column % 8 ? 7 : 6)
        << "grid line untouched";
  }
}

TEST_F(Grid, PaintingGivesThePointerBackTheWholeScreen) {
  DISP_GRID();
  PX_SETCOLOR(4);
  DO_EDIT(300, 200);
  EXPECT_EQ(PX_GETCOLOR(), 4);
  PX_MOUSEMOV(5, 470);
  int x = 0, y = 0, buttons = 0;
  PX_MOUSEPOS(&x, &y, &buttons);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 470);
}

// The pointer shapes against their drawn patterns: '.' screen kept, '#' all bits set, 'o' colour 0.
TEST(PointerShapes, MasksMatchTheirPatterns) {
  const std::array<const char*, 16> gunsight = {
      "........#.......", "........#.......", "......#####.....", ".....#..#..#....",
      "....#...#...#...", "...#....#....#..", "...#.........#..", ".#####.....#####",
      "...#.........#..", "...#....#....#..", "....#...#...#...", ".....#..#..#....",
      "......#####.....", "........#.......", "........#.......", "................",
  };
  const std::array<const char*, 16> arrow = {
      ".oo.............", ".o#o............", ".o##o...........", ".o###o..........",
      ".o####o.........", ".o#####o........", ".o######o.......", ".o#######o......",
      ".o########o.....", ".o#####ooooo....", ".o##o##o........", ".o#o.o##o.......",
      ".oo..o##o.......", "......o##o......", "......o##o......", ".......ooo......",
  };
  struct Shape {
    const char* name;
    const uint16_t* masks;
    const std::array<const char*, 16>& rows;
  };
  for (const Shape& s : {Shape{"GUNSIGHT", GUNSIGHT, gunsight}, Shape{"DEFAULT_CURSOR", DEFAULT_CURSOR, arrow}}) {
    for (int r = 0; r < 16; r++)
      for (int b = 0; b < 16; b++) {
        const int screen = (s.masks[r] >> (15 - b)) & 1, cursor = (s.masks[16 + r] >> (15 - b)) & 1;
        const char got = screen ? (cursor ? '?' : '.') : (cursor ? '#' : 'o');
        EXPECT_EQ(got, s.rows[size_t(r)][b]) << s.name << " row " << r << " pixel " << b;
      }
  }
  // Hot spots: the ring's centre and the arrow's tip.
  EXPECT_EQ(gunsight[GUN_HSY][GUN_HSX], '.');
  EXPECT_EQ(gunsight[GUN_HSY][GUN_HSX - 7], '#');
  EXPECT_EQ(gunsight[GUN_HSY][GUN_HSX + 7], '#');
  EXPECT_EQ(gunsight[GUN_HSY - 7][GUN_HSX], '#');
  EXPECT_EQ(gunsight[GUN_HSY + 7][GUN_HSX], '#');
  EXPECT_EQ(arrow[DEFAULT_HSY][DEFAULT_HSX], '#');
  EXPECT_EQ(arrow[DEFAULT_HSY - 1][DEFAULT_HSX], 'o');
}

}  // namespace
