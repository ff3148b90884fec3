// pxt on whole fonts: --chars in each of its forms, info's glyphs, ranges,
// blocks and list, the drop a PXT copy gets, render of UTF-8 text with every
// glyph as a 4-bit picture, sheets in pages of 256 codes, the count of glyphs a
// PXT copy leaves out, and a pxt that loads no window system.
#include "tests/formats_whole_support.h"
#include "tests/harness.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <set>

namespace {

RunResult pxt(const fs::path& dir, const std::vector<std::string>& args) {
  return run_program(build_path("pxt"), args, dir);
}

void write_font(const fs::path& path, const FONT& font) {
  std::string error;
  ASSERT_EQ(FONT_WRITE(path.c_str(), nullptr, font, FORMAT_OPTIONS{}, &error), 0) << error;
}

FONT read_font(const fs::path& path) {
  FONT font;
  FORMAT_OPTIONS options;
  options.input = path.string();
  std::string error;
  EXPECT_EQ(FONT_READ(path.c_str(), nullptr, options, &font, nullptr, &error), 0) << error;
  return font;
}

std::set<uint32_t> codes_of(const FONT& font) {
  std::set<uint32_t> codes;
  for (const FONT_CODE& c : font.codes) codes.insert(c.code);
  return codes;
}

TEST(PxtToolWhole, CharsKeepsTheCodesItNames) {
  TempDir dir;
  write_font(dir / "w.fnt", TEST_WHOLE_FONT());
  write_text(dir / "list.txt", "# the Latin ones\n0x41\n'g' # g\n\nU+00E9\n");
  struct CASE {
    const char* chars;
    std::set<uint32_t> want;
  };
  const CASE cases[] = {
      {"32-126", {0x20, 'A', 'g'}},
      {"0x41,U+0067,'\xc3\xa9'", {'A', 'g', 0xE9}},
      {"'A'-'z', 0x2500", {'A', 'g', 0x2500}},
      {"U+0391,u+1F600-U+10FFFF", {0x391, 0x1F600}},
      {"65,65,64-66", {'A'}},
      {"@list.txt", {'A', 'g', 0xE9}},
  };
  for (const CASE& c : cases) {
    const RunResult r = pxt(dir.path, {"convert", "w.fnt", "out.fnt", "--chars", c.chars});
    ASSERT_EQ(r.status, 0) << c.chars << ": " << r.err;
    EXPECT_EQ(codes_of(read_font(dir / "out.fnt")), c.want) << c.chars;
  }
  struct BAD {
    const char* chars;
    const char* reason;
  };
  const BAD bad[] = {
      {"A-Z", "'A-Z' is no code"},
      {"0x110000", "is no code"},
      {"126-32", "runs backwards"},
      {"", "no code given"},
      {"@missing.txt", "missing.txt: No such file or directory"},
  };
  for (const BAD& b : bad) {
    const RunResult r = pxt(dir.path, {"convert", "w.fnt", "bad.fnt", "--chars", b.chars});
    EXPECT_EQ(r.status, 2) << b.chars;
    EXPECT_NE(r.err.find(b.reason), std::string::npos) << b.chars << ": " << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "bad.fnt"));
}

TEST(PxtToolWhole, InfoGivesTheGlyphsRangesBlocksAndList) {
  TempDir dir;
  write_font(dir / "w.fnt", TEST_WHOLE_FONT());
  const RunResult r = pxt(dir.path, {"info", "w.fnt", "--list"});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  for (const char* line : {
           "format:  bmfont\n", "glyphs:  7\n", "codes:   7\n",
           "range:   U+0020  1 code  Basic Latin\n", "range:   U+0041  1 code  Basic Latin\n",
           "range:   U+00E9  1 code  Latin-1 Supplement\n", "range:   U+0391  1 code  Greek and Coptic\n",
           "range:   U+2500  1 code  Box Drawing\n", "range:   U+1F600  1 code  Emoticons\n",
           "encoding: Unicode\n", "spacing: proportional, advances 5 to 13\n", "line:    ascent 12, descent 4\n",
           "strike:  14 pixels\n", "property: family: Whole Test\n", "property: weight: Bold\n",
           "code:    U+0041  advance 6\n", "code:    U+1F600  advance 13\n",
           // The PXT view after the whole font.
           "height:  16 rows\n", "drop:    4 rows\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
  // A run over two blocks names both.
  write_font(dir / "run.fnt", TEST_MANY_GLYPHS(200, 2, 2, 0x20));
  const RunResult run = pxt(dir.path, {"info", "run.fnt"});
  EXPECT_NE(run.out.find("range:   U+0020-U+00E7  200 codes  Basic Latin, Latin-1 Supplement\n"), std::string::npos)
      << run.out;
}

TEST(PxtToolWhole, InfoSaysWhenAPxtCopyGetsAnotherDrop) {
  TempDir dir;
  // 12 by 24 with a descent of 2, its 'A' standing a row above the baseline.
  write_text(dir / "f.bdf",
             "STARTFONT 2.1\nFONT -x-f-medium-r-normal--24-240-75-75-c-120-iso10646-1\nSIZE 24 75 75\n"
             "FONTBOUNDINGBOX 12 24 0 -2\nSTARTPROPERTIES 2\nFONT_ASCENT 22\nFONT_DESCENT 2\nENDPROPERTIES\nCHARS 1\n"
             "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 12 0\nBBX 8 2 0 1\nBITMAP\nFF\nFF\nENDCHAR\nENDFONT\n");
  const RunResult r = pxt(dir.path, {"info", "f.bdf"});
  EXPECT_NE(r.out.find("drop:    2 rows\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("note:    a PXT copy gets drop 3 for a descent of 2: its 'A' does not stand on the baseline\n"),
            std::string::npos)
      << r.out;
}

TEST(PxtToolWhole, RenderDrawsUtf8WithEveryGlyphInFourBits) {
  TempDir dir;
  const FONT font = TEST_WHOLE_FONT();
  write_font(dir / "w.fnt", font);
  // A, a tab, the box-drawing glyph, then two codes the font lacks.
  const RunResult r = pxt(dir.path, {"render", "w.fnt", "A\t\xe2\x94\x80\xe2\x98\x83\xf0\x9f\x98\x81", "-o", "r.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("w.fnt: no glyph for U+2603, U+1F601; left out"), std::string::npos) << r.err;
  const Shot s = read_png(dir / "r.png");
  EXPECT_EQ(s.bit_depth, 4);
  // The line: 12 rows above the baseline, 4 below; the pen starts 1 right, for A's bearing of -1.
  ASSERT_EQ(s.height, 16);
  const int tab_x = 1 + 8 * 5;  // A's advance of 6 goes to the first tab stop, 8 spaces of 5
  ASSERT_EQ(s.width, tab_x + 8);
  const auto expect_glyph = [&](const GLYPH& g, int pen) {
    for (int y = 0; y < g.height; y++)
      for (int x = 0; x < g.width; x++)
        EXPECT_EQ(s.at(pen + g.x_off + x, 12 - g.y_off - g.height + y), GLYPH_INK(g, x, y) ? 0 : 15)
            << pen << ": " << x << "," << y;
  };
  expect_glyph(*FONT_GLYPH(font, 'A'), 1);
  expect_glyph(*FONT_GLYPH(font, 0x2500), tab_x);
}

// Terminus from Debian, drawn by pxt and by FreeType from the same file: each
// glyph's bitmap at the pen plus its left bearing, its top at its bearing above
// the baseline, the pen moved by its advance; the pictures are alike pixel for pixel.
TEST(PxtToolWhole, RenderPlacesTheGlyphsAsFreeTypeDoes) {
  const fs::path font = "/usr/share/fonts/X11/misc/ter-u16b_iso-8859-1.pcf.gz";
  if (!fs::exists(font)) GTEST_SKIP() << font << " is not installed (xfonts-terminus)";
  TempDir dir;
  const std::string text = "Wg|Aj_q";
  const RunResult r = pxt(dir.path, {"render", font.string(), text, "-o", "r.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Shot s = read_png(dir / "r.png");
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  ASSERT_EQ(FT_New_Face(lib, font.c_str(), 0, &face), 0);
  ASSERT_GT(face->num_fixed_sizes, 0);
  ASSERT_EQ(FT_Select_Size(face, 0), 0);
  const int ascent = int(face->size->metrics.ascender >> 6), descent = int(-face->size->metrics.descender >> 6);
  EXPECT_EQ(s.height, ascent + descent);
  std::vector<uint8_t> want(size_t(s.width) * size_t(s.height), 15);
  int pen = 0;
  for (char ch : text) {
    ASSERT_EQ(FT_Load_Char(face, FT_ULong(ch), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0) << ch;
    const FT_GlyphSlot g = face->glyph;
    for (int y = 0; y < int(g->bitmap.rows); y++)
      for (int x = 0; x < int(g->bitmap.width); x++) {
        if (!((g->bitmap.buffer[y * g->bitmap.pitch + x / 8] >> (7 - x % 8)) & 1)) continue;
        const int px = pen + g->bitmap_left + x, py = ascent - g->bitmap_top + y;
        ASSERT_TRUE(px >= 0 && px < s.width && py >= 0 && py < s.height) << ch << " " << px << "," << py;
        want[size_t(py) * size_t(s.width) + size_t(px)] = 0;
      }
    pen += int(g->advance.x >> 6);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  EXPECT_EQ(s.width, pen);
  EXPECT_EQ(s.index, want);
}

TEST(PxtToolWhole, SheetWritesAPageFor256Codes) {
  TempDir dir;
  write_font(dir / "w.fnt", TEST_WHOLE_FONT());
  const RunResult r = pxt(dir.path, {"sheet", "w.fnt", "-o", "s.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "s-00.png\ns-03.png\ns-25.png\ns-1F6.png\n");
  for (const char* page : {"s-00.png", "s-03.png", "s-25.png", "s-1F6.png"}) {
    const Shot s = read_png(dir / page);
    EXPECT_EQ(s.bit_depth, 4) << page;
    std::set<int> colours(s.index.begin(), s.index.end());
    for (int c : {0, 1, 2, 7, 12, 15}) EXPECT_TRUE(colours.count(c)) << page << " colour " << c;
  }
  EXPECT_FALSE(fs::exists(dir / "s.png"));
  // --chars: one chart of the codes named.
  const RunResult some = pxt(dir.path, {"sheet", "w.fnt", "-o", "some.png", "--chars", "0x41,0x2500"});
  ASSERT_EQ(some.status, 0) << some.err;
  EXPECT_TRUE(fs::exists(dir / "some.png"));
}

TEST(PxtToolWhole, APxtCopyCountsTheGlyphsItLeavesOut) {
  TempDir dir;
  write_font(dir / "big.fnt", TEST_MANY_GLYPHS(1300, 4, 6, 32));
  RunResult r = pxt(dir.path, {"convert", "big.fnt", "big.pxt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("pxt: big.pxt: pxt: 1,204 glyphs outside 32..127 left out\n"), std::string::npos) << r.err;
  write_font(dir / "one.fnt", TEST_MANY_GLYPHS(97, 4, 6, 32));
  r = pxt(dir.path, {"convert", "one.fnt", "one.pxt"});
  EXPECT_NE(r.err.find("pxt: 1 glyph outside 32..127 left out\n"), std::string::npos) << r.err;
}

TEST(PxtToolWhole, PxtLoadsNoWindowSystem) {
  const RunResult r = run_program("/bin/sh", {"-c", "ldd " + build_path("pxt").string()}, fs::temp_directory_path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("SDL"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("libX11"), std::string::npos) << r.out;
}

}  // namespace
