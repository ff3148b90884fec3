// Debian's bdf2psf, given our BDF and a symbol set of codes 32 to 127, makes a
// console font whose glyphs equal those of our own PSF2 for every code it
// takes: 32 to 126 (it leaves out DEL, 127, as no printable character).
#include "tests/formats_simple_support.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A monospaced font (bdf2psf takes the cell from AVERAGE_WIDTH): every glyph as
// wide as the cell and inside it, heights up to the font's, ink to the edges.
CELL_FONT monospaced(int width, int height, int drop) {
  CELL_FONT font;
  font.max_y = height;
  font.drop = drop;
  font.max_x = width;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    const int h = (c * 5) % (height + 1);
    FONT_SET_SIZE(font, c, width, h);
    for (int row = 48 - h; row < 48; row++)
      for (int x = 0; x < width; x++)
        if ((x * 3 + row * 5 + c) % 4 == 0 || x == width - 1) FONT_SET_PIXEL(font, c, x, row, true);
  }
  return font;
}

TEST(FormatsPsfBdf2psf, Bdf2psfMakesTheSameGlyphsFromOurBdf) {
  const FORMAT* bdf = FORMAT_NAMED("bdf");
  if (bdf == nullptr || bdf->write == nullptr) GTEST_SKIP() << "no BDF writer in this build";
  TempDir dir;
  std::string set;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    char line[16];
    std::snprintf(line, sizeof line, "U+%04X\n", c);
    set += line;
  }
  write_text(dir / "codes.set", set);
  write_text(dir / "none.equivalents", "");
  struct CASE {
    int width, height, drop;
  };
  for (const CASE& c : {CASE{8, 16, 4}, CASE{10, 20, 3}, CASE{16, 32, 6}, CASE{5, 7, 1}}) {
    SCOPED_TRACE(testing::Message() << c.width << " by " << c.height);
    const CELL_FONT font = monospaced(c.width, c.height, c.drop);
    std::vector<FORMAT_FILE> files;
    std::string error;
    ASSERT_EQ(FORMAT_WRITE_CELLS(*bdf, font, "font.bdf", FORMAT_OPTIONS{}, &files, &error), 0) << error;
    write_file(dir / "font.bdf", files.at(0).bytes);
    const RunResult r = run_program(
        "/usr/bin/bdf2psf", {"--fb", "font.bdf", "none.equivalents", "codes.set", "256", "theirs.psf"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;

    CELL_FONT theirs;
    const FORMAT* psf = FORMAT_NAMED("psf");
    ASSERT_EQ(FORMAT_READ_CELLS(*psf, read_file(dir / "theirs.psf"), FORMAT_OPTIONS{}, &theirs, &error), 0) << error;
    const TEST_TRIP ours = TEST_WRITE_READ("psf", font);
    ASSERT_EQ(ours.read_rv, 0) << ours.error;
    EXPECT_EQ(theirs.max_y, ours.back.max_y);
    for (int code = FONT_FIRST; code < FONT_LAST; code++) {
      EXPECT_EQ(FONT_WIDTH(theirs, code), FONT_WIDTH(ours.back, code)) << code;
      EXPECT_EQ(FONT_HEIGHT(theirs, code), FONT_HEIGHT(ours.back, code)) << code;
    }
    EXPECT_EQ(FONT_WIDTH(theirs, FONT_LAST), 0) << "bdf2psf took DEL after all: compare it too";
    EXPECT_SAME_DRAWN(theirs, ours.back, "bdf2psf against our PSF2", FONT_FIRST, FONT_LAST - 1);
    EXPECT_SAME_DRAWN(font, ours.back, "our PSF2 against the font");
  }
}

}  // namespace
