// Whole fonts for the tests of the formats that carry every glyph: a small font
// with what a real one has (codes past U+FFFF, a glyph left of its origin, one
// below the baseline, one shared by two codes, a space without rows) and the
// check that two fonts place the same ink at the same codes.
#pragma once
#include "formats/formats.h"
#include "tests/glyph_points.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

// A glyph of w x h with ink where (x * 3 + y * 5 + seed) % 4 == 0, so every glyph differs.
inline GLYPH TEST_GLYPH(int w, int h, int x_off, int y_off, int advance, int seed) {
  GLYPH g = GLYPH_BLANK(w, h);
  g.x_off = x_off;
  g.y_off = y_off;
  g.advance = advance;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) GLYPH_SET(g, x, y, (x * 3 + y * 5 + seed) % 4 == 0);
  return g;
}

inline FONT TEST_WHOLE_FONT() {
  FONT f;
  f.family = "Whole Test";
  f.weight = "Bold";
  f.slant = "I";
  f.ascent = 12;
  f.descent = 4;
  f.pixel_size = 14;  // the nominal size, unlike the line of 16
  FONT_ADD_GLYPH(&f, TEST_GLYPH(0, 0, 0, 0, 5, 0), 0x20);
  const uint32_t a = FONT_ADD_GLYPH(&f, TEST_GLYPH(6, 9, -1, 0, 6, 1), 'A');
  f.codes.push_back({0x391, a});  // Greek capital alpha drawn by the same glyph
  FONT_ADD_GLYPH(&f, TEST_GLYPH(5, 10, 0, -4, 6, 2), 'g');
  FONT_ADD_GLYPH(&f, TEST_GLYPH(5, 11, 0, 0, 6, 3), 0xE9);
  FONT_ADD_GLYPH(&f, TEST_GLYPH(8, 16, 0, -4, 8, 4), 0x2500);
  FONT_ADD_GLYPH(&f, TEST_GLYPH(10, 10, 2, 1, 13, 5), 0x1F600);
  FONT_INDEX(&f);
  return f;
}

// A font of n glyphs w x h at codes first.., for the sizes that need many.
inline FONT TEST_MANY_GLYPHS(int n, int w, int h, uint32_t first = 32) {
  FONT f;
  f.ascent = h;
  f.descent = 0;
  for (int i = 0; i < n; i++) FONT_ADD_GLYPH(&f, TEST_GLYPH(w, h, 0, 0, w, i), first + uint32_t(i));
  FONT_INDEX(&f);
  return f;
}

// Every code of want is in got with the same ink at the same place (and the same advance when asked).
inline void EXPECT_SAME_GLYPHS(const FONT& want, const FONT& got, bool advances, const std::string& what) {
  EXPECT_EQ(want.codes.size(), got.codes.size()) << what;
  for (const FONT_CODE& c : want.codes) {
    const GLYPH* w = FONT_GLYPH(want, c.code);
    const GLYPH* g = FONT_GLYPH(got, c.code);
    ASSERT_TRUE(g) << what << ": no code " << c.code;
    EXPECT_EQ(GLYPH_POINTS(*w), GLYPH_POINTS(*g)) << what << ": code " << c.code;
    if (advances) {
      EXPECT_EQ(w->advance, g->advance) << what << ": code " << c.code;
    }
  }
}
