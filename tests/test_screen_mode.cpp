// Modes, the state a mode set leaves, the current colour, palette and erasing.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "tests/harness.h"
#include "tests/test_screen_fake.h"

using namespace screen_test;

using px::g;

TEST_F(PxScreen, ModeSetLeavesTheStartingState) {
  // Disturb everything a mode set resets.
  PX_SETCOLOR(9);
  PX_RECT(0, 639, 0, 479);
  PX_MOVE(100, 200);
  PX_PALETTE(6, 15);
  PX_COLORTABLE(3, 1, 2, 3);
  PX_MOUSEVIS(1);
  ASSERT_EQ(PX_INITXMS(), 0);
  ASSERT_EQ(PX_ALLOCXMS(8), 0);

  PX_SETMODE(18);
  EXPECT_EQ(PX_GETMODE(), 18);
  EXPECT_EQ(PX_GETCOLOR(), 0);
  EXPECT_EQ(PX_GETXPOS(), 0);
  EXPECT_EQ(PX_GETYPOS(), 0);
  EXPECT_EQ(coverage(0).count, px::SCREEN_W * px::SCREEN_H);
  for (int i = 0; i < 16; i++) EXPECT_EQ(g.palette[i], i) << i;
  EXPECT_EQ(g.dac[3], (std::array<uint8_t, 3>{0, 42, 42}));
  // One opening comes from SetUp and one from the mode set above, so setting the mode already in
  // force opens the display again.
  EXPECT_EQ(fake.opens, 2);

  // The mouse is forgotten until PX_MOUSEINI.
  px_mouse_moved(50, 60);
  px_button_changed(0, 1);
  // Starting from -1 proves that the zeros were written by the calls and not merely left there.
  int x = -1, y = -1, b = -1, count = -1;
  PX_MOUSEPOS(&x, &y, &b);
  EXPECT_EQ(x, 0); EXPECT_EQ(y, 0); EXPECT_EQ(b, 0);
  PX_MOUSEBUT(1, &count, &x, &y);
  EXPECT_EQ(count, 0); EXPECT_EQ(x, 0); EXPECT_EQ(y, 0);
  EXPECT_EQ(g.mouse.vis, 0);

  // Pages: extended memory must be made ready again; page 8 is free again.
  EXPECT_EQ(PX_ALLOCXMS(8), -1);
  EXPECT_EQ(PX_FREEPAGE(8), 9);
  EXPECT_EQ(PX_ALLOCCMS(1), -3);
}

TEST_F(PxScreen, TestModeResults) {
  // Mode 18 accepts no more than one page and needs a display, while text mode 3 is available
  // without one. Neither accepts 65 pages.
  struct Case { int mode, pages, display, want; };
  const Case cases[] = {
      {18, 1, 1, 1}, {18, 0, 1, 1}, {18, 2, 1, 0}, {18, 1, 0, 0},
      {18, 65, 1, 0}, {30, 1, 1, 0}, {INT_MAX, 1, 1, 0}, {-1, 1, 1, 0},
      {3, 1, 1, 1}, {3, 1, 0, 1}, {3, 65, 1, 0},
  };
  for (const Case& c : cases) {
    fake.display = c.display;
    EXPECT_EQ(PX_TESTMODE(c.mode, c.pages), c.want) << c.mode << "," << c.pages << " display " << c.display;
  }
}

TEST_F(PxScreen, ModeAbove29ChangesNothing) {
  PX_SETCOLOR(4);
  PX_POINT(10, 10);
  PX_MOVE(3, 4);
  PX_SETMODE(30);
  PX_SETMODE(-1);
  EXPECT_EQ(PX_GETMODE(), 18);
  EXPECT_EQ(PX_GETPIXEL(10, 10), 4);
  EXPECT_EQ(PX_GETCOLOR(), 4);
  EXPECT_EQ(PX_GETXPOS(), 3);
  // The count is still the one opening from SetUp: a mode out of range is turned away before the
  // backend is asked for anything.
  EXPECT_EQ(fake.opens, 1);
  EXPECT_EQ(fake.closes, 0);
}

TEST_F(PxScreen, TextModeClosesTheDisplay) {
  PX_SETMODE(3);
  EXPECT_EQ(PX_GETMODE(), 3);
  EXPECT_EQ(fake.closes, 1);
  EXPECT_EQ(fake.opens, 1);
}

TEST_F(PxScreen, ColourKeepsEightBitsAndDrawsFour) {
  struct Case { int set, get, drawn; };
  // The colour reported is the low byte and the colour drawn its low four bits: 0x1234 reads back
  // as 0x34 and draws 4, and -1 reads back as 0xFF and draws 15.
  const Case cases[] = {{0, 0, 0}, {5, 5, 5}, {15, 15, 15}, {0x1F, 0x1F, 15},
                        {0x1234, 0x34, 4}, {-1, 0xFF, 15}, {256, 0, 0}};
  for (const Case& c : cases) {
    PX_SETCOLOR(c.set);
    EXPECT_EQ(PX_GETCOLOR(), c.get) << c.set;
    PX_POINT(1, 1);
    EXPECT_EQ(PX_GETPIXEL(1, 1), c.drawn) << c.set;
  }
}

TEST_F(PxScreen, EraseKeepsColourCursorAndPalette) {
  PX_SETCOLOR(7);
  PX_RECT(0, 639, 0, 479);
  PX_MOVE(12, 34);
  PX_PALETTE(6, 15);
  PX_ERASE();
  EXPECT_EQ(coverage(0).count, px::SCREEN_W * px::SCREEN_H);
  EXPECT_EQ(PX_GETCOLOR(), 7);
  EXPECT_EQ(PX_GETXPOS(), 12);
  EXPECT_EQ(PX_GETYPOS(), 34);
  EXPECT_EQ(g.palette[6], 15);
}

TEST_F(PxScreen, PaletteAndColourTableIgnoreEntriesOutOfRange) {
  // These are copies, not references, so they still hold the old tables after the calls below.
  const auto palette = g.palette;
  const auto dac = g.dac;
  PX_PALETTE(16, 3);
  PX_PALETTE(-1, 3);
  PX_COLORTABLE(256, 1, 1, 1);
  PX_COLORTABLE(-1, 1, 1, 1);
  EXPECT_EQ(g.palette, palette);
  EXPECT_EQ(g.dac, dac);
  // 64 + 5 is 69, whose low six bits are 5, and -1 has all six set, which gives 63.
  PX_COLORTABLE(2, 64 + 5, 63, -1);  // levels keep their low six bits
  EXPECT_EQ(g.dac[2], (std::array<uint8_t, 3>{5, 63, 63}));
}

// Redirected output must not collect the terminal's erase sequence.
TEST_F(PxScreen, ResetWritesNothingWhenOutputIsNotATerminal) {
  TempDir dir;
  const std::string path = (dir / "out.txt").string();
  // Text already buffered must go out before the descriptor is switched, or it would land in the
  // file and make it look written to.
  std::fflush(stdout);
  const int saved = dup(fileno(stdout));
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  dup2(fd, fileno(stdout));
  close(fd);
  PX_SETMODE(3);
  PX_RESET();
  // Anything the two calls left in the buffer has to reach the file before stdout is put back, or
  // the check would miss it.
  std::fflush(stdout);
  // Stdout is restored before the expectation runs, so a failure message goes to the real output.
  dup2(saved, fileno(stdout));
  close(saved);
  EXPECT_TRUE(read_file(path).empty());
}
