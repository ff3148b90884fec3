// The status panel and the pointer readout, drawn in memory with the real
// user-interface font and compared with reference renderings of their texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor.h"
#include "screen/px.h"
#include "tests/editor_support.h"

namespace {

using editor_test::count_color;
using editor_test::Rect;
using editor_test::reference;
using editor_test::region;
using editor_test::Text;

// Each test starts from a blue-filled screen holding the grid and an open, still empty panel. The
// tests then set the editor's globals directly, call one status routine and compare pixels with
// texts drawn at positions computed from the metrics measured here.
class Status : public ::testing::Test {
 protected:
  editor_test::UiScreen screen;
  // All zero, so a character has width and height 0 until a test sets its sizes.
  std::vector<unsigned char> buffer = std::vector<unsigned char>(PXT_BUFFER_SIZE, 0);
  int height = 0, drop = 0, size = 0, width = 0;  // metrics of the "MaxX" line

  void SetUp() override {
    // A fatal failure here also keeps the test body from running, so no test draws without a
    // screen.
    ASSERT_TRUE(screen.ok);
    PX_SETCOLOR(1);
    PX_RECT(0, 639, 0, 479);
    INIT_GRID();
    DISP_GRID();
    MAX_X = 0;
    OPEN_STATUS();
    height = PXT_HEIGHT("MaxX:   00", 10);
    drop = PXT_DROP();
    size = height + drop + 1;
    width = PXT_WIDTH("MaxX:   00", 10);
  }
  // Views the start of the buffer as the font header, so sizes written through it are the ones
  // CHR_STATUS reads from the same bytes.
  PXT_HEAD& head() { return *reinterpret_cast<PXT_HEAD*>(buffer.data()); }
  // Bounds are inclusive, in the order min x, max x, min y, max y. The texts start 4 pixels in
  // from the left edge and 2 below the top one.
  Rect interior() const { return {52, 56 + width, 122, 7 * size + 124}; }
  int slot(int k) const { return 124 + k * size; }
};

TEST_F(Status, PanelLinesShowCodeSizesAndFontMaximumsInTheirColours) {
  struct Case {
    int c, w, h;          // the character and its sizes
    int max_x, max_y, drp;
    const char* ascii;    // expected texts
    const char* chr_x;
    const char* chr_y;
  };
  const Case cases[] = {
      {32, 5, 0, 63, 47, 4, "Ascii: 20", "ChrX:   05", "ChrY:   00"},
      {127, 64, 48, 64, 48, 0, "Ascii: 7f", "ChrX:   64", "ChrY:   48"},
      {65, 12, 9, 7, 10, 50, "Ascii: 41", "ChrX:   12", "ChrY:   09"},
  };
  // The panel is not cleared between cases, so each later case must also replace the texts of the
  // one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ascii);
    // The size tables begin at the space: 32 is entry 0 and 127 is entry 95.
    head().x_size[c.c - 32] = uint8_t(c.w);
    head().y_size[c.c - 32] = uint8_t(c.h);
    MAX_X = c.max_x;
    MAX_Y = c.max_y;
    TOP_LINE = 48 - c.max_y;
    EDIT_DROP = c.drp;
    EDIT_CHAR = char(c.c);
    // A colour none of the panel's texts use, so a routine that failed to put the caller's colour
    // back would show.
    PX_SETCOLOR(5);
    MAX_STATUS();
    EXPECT_EQ(PX_GETCOLOR(), 5);
    CHR_STATUS(EDIT_CHAR, buffer.data());
    EXPECT_EQ(PX_GETCOLOR(), 5);
    const auto shown = region(interior());
    char max_x[16], max_y[16], drp[16];
    std::snprintf(max_x, sizeof max_x, "MaxX:   %02d", c.max_x);
    std::snprintf(max_y, sizeof max_y, "MaxY:   %02d", c.max_y);
    std::snprintf(drp, sizeof drp, "Drop:   %02d", c.drp);
    const auto want = reference(interior(), 8,
                                {{56, slot(0), 10, c.ascii},
                                 {56, slot(1), 10, c.chr_x},
                                 {56, slot(2), 10, c.chr_y},
                                 {56, slot(4), 14, max_x},
                                 {56, slot(5), 14, max_y},
                                 {56, slot(6), 12, drp}});
    EXPECT_EQ(shown, want);
    // Equal regions would prove little if the reference itself held no text.
    EXPECT_GT(count_color(want, 10), 0);
    EXPECT_GT(count_color(want, 12), 0);
  }
}

TEST_F(Status, RewritingTheCharacterLinesWipesLongerOldTextAndStaysInThePanel) {
  // The frame just outside the interior, before anything is printed.
  const Rect right_ring = {57 + width, 57 + width + 1, 122, 7 * size + 124};
  const Rect above = {50, 60 + width, 118, 121};
  const auto ring_before = region(right_ring), above_before = region(above);
  EDIT_CHAR = 'W';
  head().x_size['W' - 32] = 48;
  head().y_size['W' - 32] = 48;
  CHR_STATUS(EDIT_CHAR, buffer.data());
  EDIT_CHAR = '!';
  head().x_size['!' - 32] = 11;
  head().y_size['!' - 32] = 11;
  CHR_STATUS(EDIT_CHAR, buffer.data());
  // Ends on the row just before slot(3), so it covers the three character lines alone.
  const Rect block = {52, 56 + width, 122, 3 * size + 123};
  const auto shown = region(block);
  EXPECT_EQ(shown, reference(block, 8,
                             {{56, slot(0), 10, "Ascii: 21"}, {56, slot(1), 10, "ChrX:   11"}, {56, slot(2), 10, "ChrY:   11"}}));
  EXPECT_EQ(region(right_ring), ring_before);
  EXPECT_EQ(region(above), above_before);
}

TEST_F(Status, ReadoutShowsTheCellUnderThePointerOrAngleBrackets) {
  struct Case {
    int x, y, rv;
    const char* line1;
    const char* line2;
  };
  // Cells are 7 pixels wide and high from (176, 60), and Y counts up from the bottom: for (300,
  // 200), 124 / 7 gives column 17 and 140 / 7 gives row 20 from the top, shown as 47 - 20 = 27.
  // The last three points lie one pixel outside an edge.
  const Case cases[] = {
      {176, 60, 1, "X Loc: 00", "Y Loc: 47"},   // top-left cell
      {624, 100, 1, "X Loc: 63", "Y Loc: 42"},  // right edge line: column 63
      {300, 396, 1, "X Loc: 17", "Y Loc: 00"},  // bottom edge line: bottom row
      {300, 200, 1, "X Loc: 17", "Y Loc: 27"},
      {175, 100, 2, "X Loc: <>", "Y Loc: <>"},
      {300, 397, 2, "X Loc: <>", "Y Loc: <>"},
      {625, 59, 2, "X Loc: <>", "Y Loc: <>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line1 + std::string(" at ") + std::to_string(c.x) + "," + std::to_string(c.y));
    PX_SETCOLOR(1);
    PX_RECT(540, 639, 0, 59);
    // Matches no cell in the table, so each case has to draw onto the freshly filled area.
    OLD_X_POS = -1;  // whatever was shown before
    OLD_Y_POS = -1;
    PX_SETCOLOR(3);
    EXPECT_EQ(MOUSE_STATUS(c.x, c.y), c.rv);
    EXPECT_EQ(PX_GETCOLOR(), 3);
    const Rect area = {540, 639, 0, 59};
    const auto shown = region(area);
    const int h = PXT_HEIGHT(c.line1, 9), d = PXT_DROP();
    // The second line begins one pixel below the first line's height plus drop.
    const auto want = reference(area, 1, {{560, 28, 15, c.line1}, {560, 29 + h + d, 15, c.line2}});
    EXPECT_EQ(shown, want);
    EXPECT_GT(count_color(want, 15), 0);
  }
}

TEST_F(Status, ReadoutIsRedrawnOnlyWhenTheCellChanges) {
  const Rect area = {540, 639, 0, 59};
  // Start-up's (1, 1): a first report from that cell draws nothing.
  OLD_X_POS = 1;
  OLD_Y_POS = 1;
  const auto blank = region(area);
  // This point is 10 pixels in from the grid's corner both ways, and 10 / 7 is 1. The remembered
  // row therefore counts from the top, unlike the number displayed.
  EXPECT_EQ(MOUSE_STATUS(176 + 7 + 3, 60 + 7 + 3), 1);
  EXPECT_EQ(region(area), blank);

  // A mark in the readout stays as long as nothing is redrawn.
  auto mark = [] {
    PX_SETCOLOR(4);
    PX_POINT(562, 30);
  };
  struct Step {
    int x, y, rv;
    bool redrawn;
    const char* what;
  };
  // Order matters, as each step is judged against the position the previous one left. All points
  // off the grid count as one place, so moving between two of them redraws nothing.
  const Step steps[] = {
      {300, 200, 1, true, "into another cell"},
      {301, 201, 1, false, "within that cell"},
      {10, 10, 2, true, "off the grid"},
      {630, 470, 2, false, "elsewhere off the grid"},
      {624, 396, 1, true, "back onto the grid"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Set afresh for each step, because a redraw wipes it.
    mark();
    EXPECT_EQ(MOUSE_STATUS(s.x, s.y), s.rv);
    // Checks both directions: the mark must vanish on a redraw and survive otherwise.
    EXPECT_EQ(PX_GETPIXEL(562, 30) == 4, !s.redrawn);
  }
}

}  // namespace
