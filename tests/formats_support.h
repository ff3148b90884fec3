// Helpers for the formats' tests: fonts built to cover the PXT limits, the
// comparison of what the renderer draws, and FreeType's own view of a file.
#pragma once
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <string>
#include <vector>

#include "formats/formats.h"
#include "tests/harness.h"

namespace formats_test {

// Every width of interest (0, 7, 8, 15, 63, 64) against every height 0..48,
// in a font of 48 rows with a drop of 5; pixels everywhere the renderer draws,
// bits past the width in the last byte included.
inline CELL_FONT edge_font() {
  CELL_FONT f;
  f.buffer[0] = PXT_CELL_ROW_BYTES;
  f.buffer[1] = PXT_CELL_ROWS;
  constexpr int WIDTHS[] = {0, 7, 8, 15, 63, 64};
  f.max_y = 48;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    const int i = c - FONT_FIRST;
    const int w = WIDTHS[i % 6], h = i % 49;
    FONT_SET_SIZE(f, c, w, h);
    for (int row = 48 - h; row < 48; row++)
      for (int x = 0; x < FONT_DRAWN_WIDTH(w); x++)
        if ((x * 7 + row * 3 + c) % 5 < 2) FONT_SET_PIXEL(f, c, x, row, true);
  }
  // 'A' stands 5 rows above the line bottom.
  FONT_SET_SIZE(f, 'A', 9, 30);
  for (int row = 0; row < 48; row++)
    for (int x = 0; x < 16; x++) FONT_SET_PIXEL(f, 'A', x, row, row >= 18 && row < 43 && x < 9);
  f.drop = 5;
  f.name = "Edge";
  return f;
}

// Widths, heights, font height and every pixel the renderer draws, as the PXT bytes carry them.
inline std::vector<unsigned char> drawn(const CELL_FONT& f) {
  std::string warning;
  return FONT_TO_PXT(f, &warning);
}

inline void expect_same_drawn(const CELL_FONT& want, const CELL_FONT& got, const std::string& what) {
  EXPECT_EQ(want.max_y, got.max_y) << what;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    EXPECT_EQ(FONT_WIDTH(want, c), FONT_WIDTH(got, c)) << what << " width of " << c;
    EXPECT_EQ(FONT_HEIGHT(want, c), FONT_HEIGHT(got, c)) << what << " height of " << c;
  }
  EXPECT_TRUE(drawn(want) == drawn(got)) << what << ": the pixels differ";
}

// Widths and the ink the renderer draws, wherever it stands in the cell (a
// compiler such as bdftopcf may trim the blank rows of a glyph's box).
inline void expect_same_ink(const CELL_FONT& want, const CELL_FONT& got, const std::string& what) {
  EXPECT_EQ(want.max_y, got.max_y) << what;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    ASSERT_EQ(FONT_WIDTH(want, c), FONT_WIDTH(got, c)) << what << " width of " << c;
    const int hw = FONT_HEIGHT(want, c), hg = FONT_HEIGHT(got, c);
    for (int row = 0; row < 48; row++)
      for (int x = 0; x < FONT_DRAWN_WIDTH(FONT_WIDTH(want, c)); x++)
        ASSERT_EQ(row >= 48 - hw && FONT_PIXEL(want, c, x, row), row >= 48 - hg && FONT_PIXEL(got, c, x, row))
            << what << " code " << c << " pixel " << x << "," << row;
  }
}

inline CELL_FONT read_pxt_fixture(const std::string& name) {
  CELL_FONT f;
  std::string error;
  const std::vector<uint8_t> bytes = read_file(source_path("tests/fixtures/" + name));
  EXPECT_EQ(FONT_FROM_PXT(bytes, &f, &error), 0) << name << ": " << error;
  return f;
}

struct FtFace {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  explicit FtFace(const fs::path& p, int size_px = 0) {
    if (FT_Init_FreeType(&lib) != 0) return;
    if (FT_New_Face(lib, p.c_str(), 0, &face) != 0) {
      face = nullptr;
      return;
    }
    if (size_px)
      FT_Set_Pixel_Sizes(face, 0, FT_UInt(size_px));
    else if (face->num_fixed_sizes > 0)
      FT_Select_Size(face, 0);
  }
  ~FtFace() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
};

// FreeType's monochrome glyph of each code, placed by the mapping rules (the
// baseline `descent` rows above the line bottom), must be what the font holds
// wherever the renderer draws; and every drawn pixel of the font must be ink there.
inline void expect_freetype_agrees(FT_Face face, const CELL_FONT& f, int descent, const std::string& what) {
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    const FT_UInt gi = FT_Get_Char_Index(face, FT_ULong(c));
    if (gi == 0) {
      EXPECT_EQ(FONT_HEIGHT(f, c), 0) << what << " code " << c << " has no glyph";
      continue;
    }
    ASSERT_EQ(FT_Load_Glyph(face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0) << what << " code " << c;
    const FT_GlyphSlot g = face->glyph;
    EXPECT_EQ((g->advance.x + 32) >> 6, FONT_WIDTH(f, c)) << what << " advance of " << c;
    std::vector<std::vector<bool>> ink(48, std::vector<bool>(64, false));
    const int top = 48 - descent - g->bitmap_top;
    for (int y = 0; y < int(g->bitmap.rows); y++)
      for (int x = 0; x < int(g->bitmap.width); x++) {
        const bool on = (g->bitmap.buffer[y * g->bitmap.pitch + x / 8] >> (7 - x % 8)) & 1;
        const int row = top + y, col = g->bitmap_left + x;
        if (!on) continue;
        ASSERT_TRUE(row >= 0 && row < 48 && col >= 0 && col < 64) << what << " code " << c << " ink outside a cell";
        ink[size_t(row)][size_t(col)] = true;
      }
    const int h = FONT_HEIGHT(f, c);
    for (int row = 48 - h; row < 48; row++)
      for (int x = 0; x < FONT_DRAWN_WIDTH(FONT_WIDTH(f, c)); x++)
        ASSERT_EQ(FONT_PIXEL(f, c, x, row), ink[size_t(row)][size_t(x)])
            << what << " code " << c << " pixel " << x << "," << row;
    for (int row = 0; row < 48 - h; row++)
      for (int x = 0; x < 64; x++) ASSERT_FALSE(ink[size_t(row)][size_t(x)]) << what << " code " << c << " above its height";
  }
}

inline RunResult run_pxt(const fs::path& dir, const std::vector<std::string>& args) {
  return run_program(build_path("pxt"), args, dir);
}

}  // namespace formats_test
