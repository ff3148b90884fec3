// Screenshots of the script display: what the PNG holds and when it is taken.
#include <gtest/gtest.h>

#include "tests/test_script_fixture.h"

namespace {

using script_test::ScriptDisplay;

// The colour index i shows, as a PLTE entry.
std::array<uint8_t, 3> rgb(int r, int g, int b) {
  // This goes through the library's own conversion, so comparing with rgb() alone cannot reveal
  // wrong rounding; the literal values in the palette test do that.
  return {uint8_t(px::level8(r)), uint8_t(px::level8(g)), uint8_t(px::level8(b))};
}

TEST_F(ScriptDisplay, ScreenshotShowsWhatWasDrawnBeforeTheQuery) {
  // Screenshot a is due at moment 0 and b one tick later, so the drawing calls below fall before,
  // between and not after them.
  load("screenshot " + (dir / "a.png").string() + "\ntick\nscreenshot " + (dir / "b.png").string() + "\ntick\n");
  PX_SETCOLOR(4);
  // The arguments are left, right, top, bottom, with both ends included: pixel 19 is filled and 20
  // is not.
  PX_RECT(10, 19, 10, 19);
  poll();  // moment 0: a.png
  PX_SETCOLOR(14);
  PX_RECT(0, 639, 470, 479);
  PX_WAITFOR(1);  // moment 1: b.png

  const Shot a = read_png(dir / "a.png"), b = read_png(dir / "b.png");
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(a.height, 480);
  ASSERT_EQ(b.width, 640);
  EXPECT_EQ(a.at(10, 10), 4);
  EXPECT_EQ(a.at(19, 19), 4);
  EXPECT_EQ(a.at(20, 19), 0);
  // The bar drawn after the first query must not show up in the earlier picture.
  EXPECT_EQ(a.at(0, 479), 0);
  EXPECT_EQ(b.at(15, 15), 4);
  EXPECT_EQ(b.at(0, 479), 14);
  EXPECT_EQ(b.at(639, 470), 14);
  EXPECT_EQ(b.at(639, 469), 0);
}

TEST_F(ScriptDisplay, PaletteEntriesAreTheColoursTheIndicesShow) {
  load("tick\nscreenshot " + (dir / "c.png").string() + "\ntick\n");
  // PX_PALETTE changes which colour table entry an index shows, while PX_COLORTABLE changes the
  // entry itself; the PNG must reflect both.
  PX_PALETTE(6, 15);            // index 6 shows white
  PX_COLORTABLE(3, 1, 32, 62);  // an odd level, rounded
  PX_PALETTE(9, 40);            // a colour table entry a mode set leaves black
  PX_WAITFOR(1);
  const Shot c = read_png(dir / "c.png");
  // Must hold before the loop below indexes all 16 entries.
  ASSERT_EQ(c.plte.size(), 16u);
  const std::array<std::array<uint8_t, 3>, 16> expected = {
      rgb(0, 0, 0),    rgb(0, 0, 42),   rgb(0, 42, 0),    rgb(1, 32, 62),
      rgb(42, 0, 0),   rgb(42, 0, 42),  rgb(63, 63, 63),  rgb(42, 42, 42),
      rgb(21, 21, 21), rgb(0, 0, 0),    rgb(21, 63, 21),  rgb(21, 63, 63),
      rgb(63, 21, 21), rgb(63, 21, 63), rgb(63, 63, 21),  rgb(63, 63, 63),
  };
  for (int i = 0; i < 16; i++) EXPECT_EQ(c.plte[size_t(i)], expected[size_t(i)]) << "entry " << i;
  // Levels 0..63 spread over 0..255 with rounding: 42 -> 170, 21 -> 85, 1 -> 4, 32 -> 130.
  EXPECT_EQ(c.plte[1][2], 170);
  EXPECT_EQ(c.plte[8][0], 85);
  EXPECT_EQ(c.plte[3][0], 4);
  // 32 * 255 / 63 is about 129.5, so cutting off the fraction would give 129.
  EXPECT_EQ(c.plte[3][1], 130);
  EXPECT_EQ(c.plte[15][0], 255);
}

TEST_F(ScriptDisplay, PointerIsInTheScreenshotButNotInTheFramebuffer) {
  const std::string shown = (dir / "shown.png").string(), hidden = (dir / "hidden.png").string();
  load("move 100 100\nscreenshot " + shown + "\ntick\nscreenshot " + hidden + "\ntick\n");
  PX_SETCOLOR(1);
  PX_RECT(0, 639, 0, 479);
  PX_PALETTE(15, 10);  // the pointer's white shows light green
  PX_MOUSEVIS(1);
  // Takes the first screenshot while the pointer is visible; it is hidden before the wait that
  // reaches the second.
  poll();
  PX_MOUSEVIS(0);
  PX_WAITFOR(1);
  const Shot s = read_png(shown), h = read_png(hidden);
  // The default arrow, hot spot at its tip: black outline, white inside.
  EXPECT_EQ(s.at(100, 100), 0);
  // The pixel keeps index 15; only its palette entry turns light green.
  EXPECT_EQ(s.at(101, 101), 15);
  EXPECT_EQ(s.at(99, 100), 1);
  EXPECT_EQ(s.plte[15], rgb(21, 63, 21));
  EXPECT_EQ(PX_GETPIXEL(101, 101), 1);
  EXPECT_EQ(h.at(101, 101), 1);
  EXPECT_EQ(h.at(100, 100), 1);
}

TEST_F(ScriptDisplay, RelativeScreenshotGoesToTheCurrentDirectory) {
  const fs::path was = fs::current_path();
  // Stays in force through both loading and the query, and is put back afterwards because the
  // current directory belongs to the whole process.
  fs::current_path(dir.path);
  load("screenshot sub/rel.png\nscreenshot rel.png\ntick\n");
  // Made only after loading, since the file is not written until its moment is due.
  fs::create_directory(dir / "sub");
  poll();
  fs::current_path(was);
  EXPECT_EQ(read_png(dir / "rel.png").width, 640);
  EXPECT_EQ(read_png(dir / "sub/rel.png").width, 640);
}

TEST_F(ScriptDisplay, UnwritableScreenshotIsReportedAndTheRunGoesOn) {
  load("move 1 1\nscreenshot " + (dir / "no/such/dir/x.png").string() + "\nmove 2 2\ntick\n");
  ::testing::internal::CaptureStderr();
  // The query inside pointer() runs all of moment 0. Reading (2, 2) rather than (1, 1) proves that
  // the move after the failed screenshot was still carried out.
  EXPECT_EQ(pointer(), std::pair(2, 2));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("s.txt:2: cannot write screenshot"), std::string::npos) << err;
  // Missing folders are not created on the way.
  EXPECT_FALSE(fs::exists(dir / "no"));
}

}  // namespace
