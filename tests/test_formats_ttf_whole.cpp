// TrueType out of whole fonts: real X11 fonts (every glyph, read by FreeType
// straight from Debian's PCF files) and hand-drawn ones come back from
// FreeType's rendering pixel for pixel at their own offsets; the style, names,
// vendor and cmap subtables are what ttx/fontTools, fc-query and FontForge read.
#include "formats/formats.h"
#include "tests/formats_sfnt_support.h"
#include "tests/harness.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace sfnt_test;

const FORMAT& ttf() { return *FORMAT_NAMED("ttf"); }

// Every code of the font at its line's size in pixels: the glyph the cmap
// gives, its advance and its ink where the source has it against the origin.
void expect_renders_exactly(const FONT& font, const Bytes& bytes, const std::string& label, int units_per_px = 64) {
  FreeType ft(bytes);
  ASSERT_NE(ft.face, nullptr) << label;
  const int line = font.ascent + font.descent;
  EXPECT_EQ(ft.face->num_glyphs, long(font.glyphs.size()) + 1) << label;
  EXPECT_EQ(ft.face->units_per_EM, line * units_per_px) << label;
  ASSERT_EQ(FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(line)), 0) << label;
  EXPECT_EQ(ft.face->size->metrics.ascender, font.ascent * 64) << label;
  EXPECT_EQ(ft.face->size->metrics.descender, -font.descent * 64) << label;
  int wrong = 0;
  for (const FONT_CODE& c : font.codes) {
    if (wrong >= 5) break;
    const std::string what = label + " code " + std::to_string(c.code);
    ASSERT_EQ(FT_Get_Char_Index(ft.face, c.code), c.glyph + 1) << what;
    ASSERT_EQ(FT_Load_Char(ft.face, c.code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0) << what;
    const GLYPH& g = font.glyphs[c.glyph];
    EXPECT_EQ(ft.face->glyph->advance.x, g.advance * 64) << what;
    const INK want = ink_of(g), got = ink_of(ft.face->glyph);
    if (want != got) {
      wrong++;
      ADD_FAILURE() << what << "\nwant " << picture(want) << "got " << picture(got);
    }
  }
}

TEST(FormatsTtfWhole, RealFontsRenderEveryGlyphPixelForPixel) {
  // Terminus unicode in both weights (every glyph), and proportional X11 fonts
  // whose glyphs start left of their origin (courB10) or lean past it (timBI24).
  for (const char* name : {"ter-u16n_unicode.pcf.gz", "ter-u16b_unicode.pcf.gz", "courB10-ISO8859-1.pcf.gz",
                           "timBI24-ISO8859-1.pcf.gz"}) {
    const FONT font = font_from_freetype(x11_font(name));
    ASSERT_GT(font.glyphs.size(), 190u) << name;
    expect_renders_exactly(font, write_with(ttf(), font), name);
  }
}

// Glyphs up to 256 pixels, far from the origin, on a line of 256 rows (an em of
// 16,384 units), and a font reaching so far that a pixel takes 32 units.
TEST(FormatsTtfWhole, LargeGlyphsAtTheirOffsetsRenderPixelForPixel) {
  auto ring = [](int w, int h) {
    std::vector<std::string> rows(size_t(h), std::string(size_t(w), '#'));
    for (int y = 3; y < h - 3; y++) rows[size_t(y)].replace(3, size_t(w - 6), size_t(w - 6), ' ');
    return rows;
  };
  // 1,536 contours (FreeType's monochrome rasterizer runs out of room on 256 to a row).
  std::vector<std::string> checks(24, std::string(128, ' '));
  for (size_t y = 0; y < checks.size(); y++)
    for (size_t x = 0; x < 128; x++) checks[y][x] = (x + y) % 2 ? '#' : ' ';
  std::vector<std::string> noise(90, std::string(120, ' '));
  unsigned seed = 17;
  for (std::string& row : noise)
    for (char& c : row) c = (seed = seed * 1103515245 + 12345) >> 16 & 1 ? '#' : ' ';
  FONT big;
  big.ascent = 200, big.descent = 56;
  FONT_ADD_GLYPH(&big, drawn(256, 0, -56, ring(256, 256)), 'O');
  FONT_ADD_GLYPH(&big, drawn(200, -40, -50, ring(230, 7)), '_');
  FONT_ADD_GLYPH(&big, drawn(256, 0, 100, checks), '#');
  FONT_ADD_GLYPH(&big, drawn(130, 5, -20, noise), '%');
  FONT_ADD_GLYPH(&big, drawn(10, 0, 0, {}), ' ');
  FONT_INDEX(&big);
  expect_renders_exactly(big, write_with(ttf(), big), "big");

  FONT far = big;
  far.glyphs[1].x_off = -600;  // 600 * 64 units would pass 16 bits
  expect_renders_exactly(far, write_with(ttf(), far), "far", 32);
}

TEST(FormatsTtfWhole, AGlyphWithMoreCornersThanTrueTypeHoldsIsWrittenBlankAndSaidSo) {
  // A full checkerboard of 256 by 256 pixels: 32,768 contours, far more than a glyph may have.
  FONT font;
  font.ascent = 200, font.descent = 56;
  GLYPH g = GLYPH_BLANK(256, 256);
  g.advance = 256, g.y_off = -56;
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) GLYPH_SET(g, x, y, (x + y) % 2 == 0);
  FONT_ADD_GLYPH(&font, g, 'X');
  FONT_ADD_GLYPH(&font, drawn(8, 0, 0, {"#"}), '.');
  FONT_INDEX(&font);
  std::vector<std::string> notes;
  const Bytes bytes = write_with(ttf(), font, {}, "out.ttf", &notes);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "ttf: U+0058 has 32768 contours and 131072 corners, more than a glyph holds (4094 and 65535); written blank");
  FreeType ft(bytes);
  ASSERT_NE(ft.face, nullptr);
  ASSERT_EQ(FT_Set_Pixel_Sizes(ft.face, 0, 256), 0);
  ASSERT_EQ(FT_Load_Char(ft.face, 'X', FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
  EXPECT_EQ(ft.face->glyph->advance.x, 256 * 64);
  EXPECT_EQ(ink_of(ft.face->glyph), INK{});
  ASSERT_EQ(FT_Load_Char(ft.face, '.', FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
  EXPECT_EQ(ink_of(ft.face->glyph), ink_of(font.glyphs[1]));
}

// A font of 65,536 glyphs keeps the 65,534 an sfnt has room
// for beside .notdef: those with a code first, each left out counted.
TEST(FormatsTtfWhole, GlyphsPastWhatAnSfntHoldsAreLeftOutAndCounted) {
  FONT font;
  font.ascent = 7, font.descent = 1;
  FONT_ADD_UNMAPPED(&font, drawn(4, 0, 0, {"#"}));
  for (uint32_t k = 0; k + 1 < 65536; k++) FONT_ADD_GLYPH(&font, GLYPH_BLANK(0, 0), 0x10000 + k);
  FONT_INDEX(&font);
  for (const char* format : {"ttf", "otb"}) {
    std::vector<std::string> notes;
    FreeType ft(write_with(*FORMAT_NAMED(format), font, {}, "out", &notes));
    ASSERT_NE(ft.face, nullptr) << format;
    EXPECT_EQ(ft.face->num_glyphs, 65535) << format;
    ASSERT_EQ(notes.size(), 1u) << format;
    EXPECT_NE(notes[0].find(": 2 glyphs past the 65,535"), std::string::npos) << notes[0];
    EXPECT_EQ(FT_Get_Char_Index(ft.face, 0x10000), 1u) << format;
    EXPECT_EQ(FT_Get_Char_Index(ft.face, 0x10000 + 65533), 65534u) << format;
    EXPECT_EQ(FT_Get_Char_Index(ft.face, 0x10000 + 65534), 0u) << format;
  }
}

// A monospace font is fixed pitch though it lacks codes and has marks that do
// not advance (the writer used to count both as other widths and say 0).
TEST(FormatsTtfWhole, MonospaceFontsAreFixedPitch) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, int>> advances;  // code, advance
    bool fixed;
  } cases[] = {
      {"gaps in the codes", {{'A', 8}, {'B', 8}, {'z', 8}, {0x2500, 8}}, true},
      {"a mark that does not advance", {{'a', 8}, {0x301, 0}, {'b', 8}}, true},
      {"proportional", {{'i', 4}, {'m', 8}}, false},
  };
  for (const Case& c : cases) {
    FONT font;
    font.ascent = 12, font.descent = 4;
    for (auto [code, advance] : c.advances) FONT_ADD_GLYPH(&font, drawn(advance, 0, 0, {"##", "##"}), code);
    FONT_INDEX(&font);
    FreeType ft(write_with(ttf(), font));
    ASSERT_NE(ft.face, nullptr) << c.what;
    EXPECT_EQ(bool(FT_IS_FIXED_WIDTH(ft.face)), c.fixed) << c.what;
  }
}

// Codes past U+FFFF, and more scattered BMP codes than format 4's 65,535 bytes
// hold, reach their glyphs through format 12; format 4 keeps what fits.
TEST(FormatsTtfWhole, CodesBeyondTheBmpGoThroughFormat12) {
  FONT font;
  font.ascent = 7, font.descent = 1;
  std::vector<uint32_t> codes = {'A', 0x10000, 0x1F600, 0x10FFFD};
  for (uint32_t k = 0; k < 20000; k++) codes.push_back(0x3400 + 2 * k);  // every other code: one segment each
  for (uint32_t code : codes) FONT_ADD_GLYPH(&font, drawn(4, 0, 0, {"#"}), code);
  FONT_INDEX(&font);
  const Bytes bytes = write_with(ttf(), font);
  FreeType ft(bytes);
  ASSERT_NE(ft.face, nullptr);
  int bmp_map = -1, full_map = -1;
  for (int i = 0; i < ft.face->num_charmaps; i++) {
    const FT_CharMap m = ft.face->charmaps[i];
    if (m->platform_id == 3 && m->encoding_id == 1) bmp_map = i;
    if (m->platform_id == 3 && m->encoding_id == 10) full_map = i;
  }
  ASSERT_GE(bmp_map, 0);
  ASSERT_GE(full_map, 0);
  ASSERT_EQ(FT_Set_Charmap(ft.face, ft.face->charmaps[full_map]), 0);
  for (size_t i = 0; i < font.codes.size(); i++)
    ASSERT_EQ(FT_Get_Char_Index(ft.face, font.codes[i].code), font.codes[i].glyph + 1) << font.codes[i].code;
  ASSERT_EQ(FT_Set_Charmap(ft.face, ft.face->charmaps[bmp_map]), 0);
  EXPECT_EQ(FT_Get_Char_Index(ft.face, 'A'), 1u);
  EXPECT_EQ(FT_Get_Char_Index(ft.face, 0x3400), 5u);
  EXPECT_EQ(FT_Get_Char_Index(ft.face, 0x1F600), 0u);

  // A small font with one code past the BMP: ttx shows both subtables.
  FONT small;
  small.ascent = 7, small.descent = 1;
  FONT_ADD_GLYPH(&small, drawn(4, 0, 0, {"#"}), 'A');
  FONT_ADD_GLYPH(&small, drawn(4, 0, 0, {"#"}), 0x1F600);
  FONT_INDEX(&small);
  TempDir dir;
  write_file(dir / "small.ttf", write_with(ttf(), small));
  RunResult ttx = run_program("/usr/bin/ttx", {"-q", "-t", "cmap", "-o", "-", "small.ttf"}, dir.path);
  EXPECT_EQ(ttx.status, 0) << ttx.err;
  for (const char* sub : {"<cmap_format_4 platformID=\"0\" platEncID=\"3\"", "<cmap_format_12 platformID=\"0\" platEncID=\"4\"",
                          "<cmap_format_4 platformID=\"3\" platEncID=\"1\"", "<cmap_format_12 platformID=\"3\" platEncID=\"10\"",
                          "<map code=\"0x1f600\" name=\"u1F600\"/>"})
    EXPECT_NE(ttx.out.find(sub), std::string::npos) << sub << "\n" << ttx.out;
}

// Hand-made faces of every style, dumped by ttx and read back by fontTools.
FONT styled(const char* weight, const char* slant, const char* foundry = "", const char* copyright = "") {
  FONT font;
  font.family = "Pix", font.weight = weight, font.slant = slant, font.foundry = foundry, font.copyright = copyright;
  font.ascent = 6, font.descent = 2;
  FONT_ADD_GLYPH(&font, drawn(6, 0, 0, {"####", "#  #", "####"}), 'A');
  font.glyphs.back().name = "A";  // the other goes by its code: post format 2
  FONT_ADD_GLYPH(&font, drawn(6, 0, -2, {"#", "#"}), 'j');
  FONT_INDEX(&font);
  return font;
}

TEST(FormatsTtfWhole, StyleNamesAndVendorComeFromTheFontsFacts) {
  struct Case {
    const char* file;
    FONT font;
    const char* want;  // what fontTools reads back
  } cases[] = {
      {"regular.ttf", styled("Medium", "R", "xos4", "Copyright (C) 2020 Someone"),
       "400 0x00c0 0 0.0 1 | Copyright (C) 2020 Someone | Pix | Regular | Pix | Pix-Regular | xos4 | - | - | xos4"},
      {"bold.ttf", styled("Bold", "R", "Adobe"),
       "700 0x00a0 1 0.0 1 | - | Pix | Bold | Pix Bold | Pix-Bold | Adobe | - | - | Adob"},
      {"italic.ttf", styled("Medium", "I"), "400 0x0081 2 -12.0 1 | - | Pix | Italic | Pix Italic | Pix-Italic | - | - | - |     "},
      {"boldoblique.ttf", styled("Bold", "O"),
       "700 0x02a1 3 -12.0 1 | - | Pix | Bold Italic | Pix Bold Oblique | Pix-BoldOblique | - | Pix | Bold Oblique |     "},
      {"light.ttf", styled("Light", "R"),
       "300 0x00c0 0 0.0 1 | - | Pix Light | Regular | Pix Light | Pix-Light | - | Pix | Light |     "},
  };
  TempDir dir;
  std::vector<std::string> args = {
      "-c",
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "for name in sys.argv[1:]:\n"
      "  f = TTFont(name, checkChecksums=2)\n"
      "  n = lambda i: (f['name'].getName(i, 3, 1, 0x409) or '-').__str__()\n"
      "  print(f['OS/2'].usWeightClass, '0x%04x' % f['OS/2'].fsSelection, f['head'].macStyle, f['post'].italicAngle,\n"
      "        f['post'].isFixedPitch, '|', ' | '.join(n(i) for i in (0, 1, 2, 4, 6, 8, 16, 17)), '|', f['OS/2'].achVendID)\n"};
  std::string want;
  for (const Case& c : cases) {
    write_file(dir / c.file, write_with(ttf(), c.font, {}, c.file));
    args.push_back(c.file);
    want += std::string(c.want) + "\n";
    RunResult ttx = run_program("/usr/bin/ttx", {"-q", "-o", "-", c.file}, dir.path);
    EXPECT_EQ(ttx.status, 0) << c.file << ttx.err;
    EXPECT_EQ(ttx.err, "") << c.file;
    EXPECT_EQ(ttx.out.find("xception"), std::string::npos) << c.file;
      for (const char* table : {"<head>", "<hhea>", "<maxp>", "<OS_2>", "<hmtx>", "<cmap>", "<loca>", "<glyf>", "<name>", "<post>",
                              "<formatType value=\"2.0\"/>", "<GlyphID id=\"1\" name=\"A\"/>", "<GlyphID id=\"2\" name=\"uni006A\"/>"})
      EXPECT_NE(ttx.out.find(table), std::string::npos) << c.file << " " << table;
  }
  RunResult tools = run_program("/usr/bin/python3", args, dir.path);
  EXPECT_EQ(tools.status, 0) << tools.err;
  EXPECT_EQ(tools.out, want);

  // fontconfig's view: the style, weight and slant it files the face under.
  RunResult query = run_program("/usr/bin/fc-query", {"--format", "%{family[0]}|%{style[0]}|%{weight}|%{slant}\n", "regular.ttf",
                                                      "bold.ttf", "italic.ttf", "boldoblique.ttf", "light.ttf"},
                                dir.path);
  EXPECT_EQ(query.out, "Pix|Regular|80|0\nPix|Bold|200|0\nPix|Italic|80|100\nPix|Bold Oblique|200|110\nPix|Light|50|0\n")
      << query.err;
}

// Two Terminus faces no longer both come out "Terminus Regular": fontconfig
// files each TrueType copy as it files the PCF it came from.
TEST(FormatsTtfWhole, FcQueryFilesTerminusFacesAsTheirSources) {
  TempDir dir;
  for (const char* name : {"ter-u16n_unicode.pcf.gz", "ter-u16b_unicode.pcf.gz", "timBI24-ISO8859-1.pcf.gz"}) {
    const std::string source = x11_font(name);
    write_file(dir / "out.ttf", write_with(ttf(), font_from_freetype(source), {}, "out.ttf"));
    const std::string format = "%{family[0]}|%{style[0]}|%{weight}|%{slant}\n";
    RunResult theirs = run_program("/usr/bin/fc-query", {"--format", format, source}, dir.path);
    RunResult ours = run_program("/usr/bin/fc-query", {"--format", format, "out.ttf"}, dir.path);
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.out, theirs.out) << name;
    RunResult spacing = run_program("/usr/bin/fc-query", {"--format", "%{spacing}", "out.ttf"}, dir.path);
    EXPECT_EQ(spacing.out, std::string(name).starts_with("ter") ? "100" : "") << name;
  }
}

// A font that names its glyphs keeps the names (post format 2): clean
// PostScript names, made unique, and code-point names for the glyphs without.
TEST(FormatsTtfWhole, GlyphNamesGoInThePostTable) {
  FONT font;
  font.ascent = 6, font.descent = 2;
  FONT_ADD_GLYPH(&font, drawn(4, 0, 0, {"#"}), 'A');
  font.glyphs[0].name = "A";
  FONT_ADD_GLYPH(&font, drawn(4, 0, 0, {"#"}), 'B');
  font.glyphs[1].name = "weird name!";
  FONT_ADD_GLYPH(&font, drawn(4, 0, 0, {"#"}), 'C');
  font.glyphs[2].name = "A";
  FONT_ADD_GLYPH(&font, drawn(4, 0, 0, {"#"}), 0x1F600);
  FONT_ADD_UNMAPPED(&font, drawn(4, 0, 0, {"#"}));
  FONT_ADD_GLYPH(&font, drawn(4, 0, 0, {"#"}), 0x416);
  font.glyphs[5].name = "9lives";
  FONT_INDEX(&font);
  for (const char* format : {"ttf", "otb"}) {
    FreeType ft(write_with(*FORMAT_NAMED(format), font));
    ASSERT_NE(ft.face, nullptr) << format;
    ASSERT_TRUE(FT_HAS_GLYPH_NAMES(ft.face)) << format;
    std::string names;
    for (FT_UInt i = 0; i < FT_UInt(ft.face->num_glyphs); i++) {
      char name[64] = "";
      EXPECT_EQ(FT_Get_Glyph_Name(ft.face, i, name, sizeof name), 0) << format;
      names += std::string(name) + " ";
    }
    EXPECT_EQ(names, ".notdef A weirdname A.1 u1F600 glyph5 g9lives ") << format;
  }
  // A font that names none keeps post format 3 (a PXT font, as before).
  FONT plain = styled("Medium", "R");
  for (GLYPH& g : plain.glyphs) g.name.clear();
  FreeType ft(write_with(ttf(), plain));
  ASSERT_NE(ft.face, nullptr);
  EXPECT_FALSE(FT_HAS_GLYPH_NAMES(ft.face));
}

TEST(FormatsTtfWhole, FontForgeOpensTheFont) {
  const char* fontforge = "/usr/bin/fontforge";
  if (!fs::exists(fontforge)) GTEST_SKIP() << "fontforge-nox is not installed";
  TempDir dir;
  // With its glyph names (FreeType gives none for PCF: pcf2bdf's STARTCHAR lines do), so post holds them.
  const std::string source = x11_font("ter-u16b_unicode.pcf.gz");
  RunResult names = run_program("/bin/sh", {"-c", "gzip -dc \"$0\" | pcf2bdf | awk '/^STARTCHAR/ {n = $2} /^ENCODING/ {print $2, n}'",
                                            source}, dir.path);
  ASSERT_EQ(names.status, 0) << names.err;
  FONT font = font_from_freetype(source);
  std::istringstream lines(names.out);
  long code = 0;
  std::string name;
  int named = 0;
  while (lines >> code >> name)
    if (GLYPH* g = code >= 0 ? FONT_GLYPH(&font, uint32_t(code)) : nullptr) g->name = name, named++;
  ASSERT_GT(named, 1000);
  write_file(dir / "ter.ttf", write_with(ttf(), font, {}, "ter.ttf"));
  RunResult ff = run_program(fontforge, {"-lang=ff", "-c", "Open($1); Print($familyname); Print($fontname); Print($weight)", "ter.ttf"},
                             dir.path, {"HOME=" + dir.path.string()});
  EXPECT_EQ(ff.status, 0) << ff.err;
  EXPECT_EQ(ff.out, "Terminus\nTerminus-Bold\nBold\n") << ff.err;
  // Its banner aside, FontForge says nothing: no table it could not read.
  EXPECT_EQ(ff.err.find("rror"), std::string::npos) << ff.err;
  EXPECT_EQ(ff.err.find("arning"), std::string::npos) << ff.err;
}

}  // namespace
