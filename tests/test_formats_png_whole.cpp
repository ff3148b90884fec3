// PNG sheets of whole fonts: a font beyond 32..127 becomes labelled rows of 16
// codes that read back with their codes and ink, netpbm sees the cells where the
// pxt-sheet text says, a font of 32..127 keeps the unlabelled 16 by 6 sheet, and
// damaged layouts are refused.
#include "formats/png_image.h"
#include "tests/formats_whole_support.h"
#include "tests/harness.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Bytes = std::vector<unsigned char>;

int write_sheet(const FONT& font, std::vector<FORMAT_FILE>* files, std::string* error, FORMAT_OPTIONS options = {}) {
  return FORMAT_NAMED("png")->write(font, "s.png", options, files, error);
}

int read_sheet(const Bytes& bytes, FONT* font, std::string* error) {
  const int rv = FORMAT_NAMED("png")->read(bytes, FORMAT_OPTIONS{}, font, error);
  FONT_INDEX(font);
  return rv;
}

TEST(FormatsPngWhole, ALabelledSheetReadsBackWithItsCodes) {
  const FONT font = TEST_WHOLE_FONT();
  std::vector<FORMAT_FILE> files;
  std::string error;
  ASSERT_EQ(write_sheet(font, &files, &error), 0) << error;
  ASSERT_EQ(files.size(), 1u);
  std::string text;
  ASSERT_TRUE(PNG_TEXT(files[0].bytes, "pxt-sheet", &text));
  // Rows for 0x20, 0x40 (A), 0x60 (g), 0x390, 0xE0, 0x2500 and 0x1F600.
  EXPECT_NE(text.find(" rows=20,40,60,E0,390,2500,1F600"), std::string::npos) << text;
  FONT back;
  ASSERT_EQ(read_sheet(files[0].bytes, &back, &error), 0) << error;
  EXPECT_SAME_GLYPHS(font, back, false, "png");
  EXPECT_EQ(back.ascent, font.ascent);
  EXPECT_EQ(back.descent, font.descent);
  // One advance for all, said when the font had several.
  for (const FONT_CODE& c : back.codes) EXPECT_EQ(back.glyphs[c.glyph].advance, FONT_MAX_ADVANCE(font));
  bool noted = false;
  for (const std::string& n : files[0].notes) noted |= n.find("every glyph gets the widest advance, 13") != std::string::npos;
  EXPECT_TRUE(noted);
}

TEST(FormatsPngWhole, NetpbmSeesTheCellsWhereTheTextSays) {
  // 40 glyphs 3 by 5 from U+0100: rows 0x100, 0x110, 0x120 of cells 3 by 5 after a label strip.
  const FONT font = TEST_MANY_GLYPHS(40, 3, 5, 0x100);
  std::vector<FORMAT_FILE> files;
  std::string error;
  ASSERT_EQ(write_sheet(font, &files, &error), 0) << error;
  std::string text;
  ASSERT_TRUE(PNG_TEXT(files[0].bytes, "pxt-sheet", &text));
  EXPECT_NE(text.find("cell=3x5 origin=0 baseline=5 "), std::string::npos) << text;
  EXPECT_NE(text.find(" label=13 "), std::string::npos) << text;  // 3 hex digits of 4 pixels, and one
  TempDir dir;
  write_file(dir / "s.png", files[0].bytes);
  const RunResult r = run_program("/bin/sh", {"-c", "pngtopnm s.png | pnmnoraw"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream in(r.out);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  ASSERT_EQ(magic, "P2");
  ASSERT_EQ(width, 13 + 16 * 3);
  ASSERT_EQ(height, 3 * 5);
  std::vector<int> grey(size_t(width) * size_t(height));
  for (int& v : grey) in >> v;
  for (int k = 0; k < 48; k++) {
    const int left = 13 + k % 16 * 3, top = k / 16 * 5;
    const GLYPH* g = FONT_GLYPH(font, 0x100 + uint32_t(k));
    for (int y = 0; y < 5; y++)
      for (int x = 0; x < 3; x++) {
        const int v = grey[size_t(top + y) * size_t(width) + size_t(left + x)];
        if (!g) ASSERT_EQ(v, 128) << "an empty cell is mid grey: " << k;
        else ASSERT_EQ(v, GLYPH_INK(*g, x, y) ? 0 : 255) << k << " " << x << "," << y;
      }
  }
  // The labels are drawn in the strip, in the labels' grey.
  bool label = false;
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 13; x++) label |= grey[size_t(y) * size_t(width) + size_t(x)] == 128;
  EXPECT_TRUE(label);
}

TEST(FormatsPngWhole, AFontOfCodes32To127KeepsTheUnlabelledSheet) {
  const FONT font = TEST_MANY_GLYPHS(96, 4, 6, 32);
  std::vector<FORMAT_FILE> files;
  std::string error;
  ASSERT_EQ(write_sheet(font, &files, &error), 0) << error;
  std::string text;
  EXPECT_FALSE(PNG_TEXT(files[0].bytes, "pxt-sheet", &text));
  PNG_PICTURE picture;
  ASSERT_EQ(PNG_DECODE(files[0].bytes, 2048, &picture, &error), 0) << error;
  EXPECT_EQ(picture.width, 16 * 4);
  EXPECT_EQ(picture.height, 6 * 6);
}

TEST(FormatsPngWhole, DamagedLayoutsAreRefused) {
  const FONT font = TEST_MANY_GLYPHS(40, 3, 5, 0x100);
  std::vector<FORMAT_FILE> files;
  std::string error;
  ASSERT_EQ(write_sheet(font, &files, &error), 0) << error;
  std::string good;
  ASSERT_TRUE(PNG_TEXT(files[0].bytes, "pxt-sheet", &good));
  // The picture without its text, then with each damaged text in its place.
  Bytes bare;
  const Bytes& png = files[0].bytes;
  const size_t text_at = 33, text_len = 12 + 10 + good.size();
  bare.assign(png.begin(), png.begin() + long(text_at));
  bare.insert(bare.end(), png.begin() + long(text_at + text_len), png.end());
  ASSERT_FALSE(PNG_TEXT(bare, "pxt-sheet", &good));
  const auto with = [&](const std::string& text) {
    Bytes b = bare;
    PNG_ADD_TEXT(&b, "pxt-sheet", text);
    return b;
  };
  struct CASE {
    const char* what;
    Bytes bytes;
    const char* reason;
  };
  const CASE cases[] = {
      {"the text taken off", bare, "no multiple of 16"},
      {"a row not on 16", with(std::string(good).replace(good.find("rows="), std::string::npos, "rows=100,111,120")),
       "pxt-sheet text is damaged"},
      {"rows out of order",
       with(std::string(good).replace(good.find("rows="), std::string::npos, "rows=110,100,120")), "damaged"},
      {"a row more than the picture", with(good + ",130"), "not the size its pxt-sheet text gives"},
      {"a cell of none", with(std::string(good).replace(good.find("cell=3x5"), 8, "cell=0x5")), "damaged"},
      {"a cell too big", with(std::string(good).replace(good.find("cell=3x5"), 8, "cell=3x999")), "damaged"},
      {"no rows", with("cell=3x5 origin=0"), "damaged"},
  };
  for (const CASE& c : cases) {
    FONT back;
    error.clear();
    EXPECT_EQ(read_sheet(c.bytes, &back, &error), -1) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  // A chunk claiming more than the file holds is refused before libpng takes memory for it.
  Bytes claim = bare;
  const uint32_t huge = 1728053354;  // 1.6 GiB
  for (int k = 0; k < 4; k++) claim[33 + size_t(k)] = uint8_t(huge >> (24 - 8 * k));
  FONT none;
  EXPECT_EQ(read_sheet(claim, &none, &error), -1);
  EXPECT_NE(error.find("damaged PNG: a chunk runs past the end of the file"), std::string::npos) << error;
  // A cell given for reading must be the sheet's own.
  FORMAT_OPTIONS cell;
  cell.cell_w = 4;
  cell.cell_h = 5;
  FONT back;
  EXPECT_EQ(FORMAT_NAMED("png")->read(png, cell, &back, &error), -1);
  EXPECT_NE(error.find("cells are 3 by 5 pixels (its pxt-sheet text), not the cell given"), std::string::npos) << error;
  cell.cell_w = 3;
  EXPECT_EQ(FORMAT_NAMED("png")->read(png, cell, &back, &error), 0) << error;
}

}  // namespace
