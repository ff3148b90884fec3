// The marker lines in memory: what the character markers leave behind when
// they move, and which font-wide marker shows where two share a line.
#include "editor/editor.h"
#include "tests/test_screen_fake.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Pixels on a dashed line and on no line across it.
int v_pixel(int line) { return PX_GETPIXEL(176 + 7 * line, 64); }
int h_pixel(int rows) { return PX_GETPIXEL(180, 396 - 7 * rows); }

class MarkerLines : public screen_test::PxScreen {
 protected:
  std::vector<unsigned char> buffer = std::vector<unsigned char>(PXT_BUFFER_SIZE, 0);
  int saved_max_x = 0, saved_max_y = 0, saved_top = 0, saved_drop = 0;

  void SetUp() override {
    PxScreen::SetUp();
    saved_max_x = MAX_X, saved_max_y = MAX_Y, saved_top = TOP_LINE, saved_drop = EDIT_DROP;
    INIT_GRID();
    DISP_GRID();
  }
  void TearDown() override {
    MAX_X = saved_max_x, MAX_Y = saved_max_y, TOP_LINE = saved_top, EDIT_DROP = saved_drop;
    PxScreen::TearDown();
  }
  void sizes(int w, int h) {
    auto* head = reinterpret_cast<PXT_HEAD*>(buffer.data());
    head->x_size['A' - 32] = uint8_t(w);
    head->y_size['A' - 32] = uint8_t(h);
  }
};

TEST_F(MarkerLines, CharacterMarkersGiveTheLinesTheyLeaveBack) {
  struct Case {
    const char* what;
    int max_x, max_y, drop;
    int w, h;           // where the character markers were
    int v, h_colour;    // colours of those two lines once the markers moved on
  } cases[] = {
      {"onto the grid colours", 63, 47, 4, 13, 9, 7, 7},
      {"every eighth vertical line", 63, 47, 4, 16, 9, 6, 7},
      {"the grid's left and bottom edges", 63, 47, 4, 0, 0, 6, 7},
      {"the drop's line", 63, 47, 4, 13, 4, 7, 12},
      {"the maximum width's line, also on an eighth", 16, 47, 4, 16, 9, 14, 7},
      {"the maximum height's line before the drop's", 20, 30, 30, 20, 30, 14, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MAX_X = c.max_x, MAX_Y = c.max_y, TOP_LINE = 48 - c.max_y, EDIT_DROP = c.drop;
    DISP_GRID();
    sizes(c.w, c.h);
    CHR_MARKERS('A', buffer.data());
    EXPECT_EQ(v_pixel(c.w), 10);
    EXPECT_EQ(h_pixel(c.h), 10);
    const int w2 = c.w == 5 ? 6 : 5, h2 = c.h == 5 ? 6 : 5;
    sizes(w2, h2);
    CHR_MARKERS('A', buffer.data());
    EXPECT_EQ(v_pixel(c.w), c.v);
    EXPECT_EQ(h_pixel(c.h), c.h_colour);
    EXPECT_EQ(v_pixel(w2), 10);
    EXPECT_EQ(h_pixel(h2), 10);
    // Drawn again in place, the markers still show over their repainted lines.
    CHR_MARKERS('A', buffer.data());
    EXPECT_EQ(v_pixel(w2), 10);
    EXPECT_EQ(h_pixel(h2), 10);
  }
}

TEST_F(MarkerLines, FontMarkersDrawTheDropOverTheMaximumHeight) {
  struct Case {
    int max_x, max_y, drop;
    int top_colour, drop_colour;   // of the maximum height's and the drop's lines
  } cases[] = {
      {40, 30, 30, 12, 12},   // on one line the drop, drawn after, shows
      {40, 30, 10, 14, 12},
      {64, 48, 0, 14, 12},    // the grid's top and bottom edges
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max_y * 100 + c.drop);
    MAX_X = c.max_x, MAX_Y = c.max_y, TOP_LINE = 48 - c.max_y, EDIT_DROP = c.drop;
    DISP_GRID();
    MAX_MARKERS();
    EXPECT_EQ(h_pixel(c.max_y), c.top_colour);
    EXPECT_EQ(h_pixel(c.drop), c.drop_colour);
    EXPECT_EQ(v_pixel(c.max_x), 14);
  }
}

}  // namespace
