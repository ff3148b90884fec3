// Bitmap-only OpenType out: FreeType reads the one strike back equal to the
// source (every code: glyph, advance, bearings, bitmap size and ink) for real
// X11 fonts read straight through FreeType; ttx dumps it, fc-query files it
// with its family, style and pixel size, and what fonttosfnt makes of the same
// font draws the same.
#include "formats/formats.h"
#include "tests/formats_sfnt_support.h"
#include "tests/harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace sfnt_test;

const FORMAT& otb() { return *FORMAT_NAMED("otb"); }

// The strike at the font's pixel size, and every code's glyph in it as the source has it.
void expect_strike_equal(const FONT& font, const Bytes& bytes, const std::string& label, bool boxes = true) {
  FreeType ft(bytes);
  ASSERT_NE(ft.face, nullptr) << label;
  EXPECT_FALSE(FT_IS_SCALABLE(ft.face)) << label;
  ASSERT_EQ(ft.face->num_fixed_sizes, 1) << label;
  EXPECT_EQ(ft.face->available_sizes[0].y_ppem, font.pixel_size * 64) << label;
  EXPECT_EQ(ft.face->num_glyphs, long(font.glyphs.size()) + 1) << label;
  ASSERT_EQ(FT_Select_Size(ft.face, 0), 0) << label;
  EXPECT_EQ(ft.face->size->metrics.ascender, font.ascent * 64) << label;
  EXPECT_EQ(ft.face->size->metrics.descender, -font.descent * 64) << label;
  int wrong = 0;
  for (const FONT_CODE& c : font.codes) {
    if (wrong >= 5) break;
    const std::string what = label + " code " + std::to_string(c.code);
    ASSERT_EQ(FT_Get_Char_Index(ft.face, c.code), c.glyph + 1) << what;
    ASSERT_EQ(FT_Load_Char(ft.face, c.code, FT_LOAD_DEFAULT), 0) << what;
    const FT_GlyphSlot slot = ft.face->glyph;
    const GLYPH& g = font.glyphs[c.glyph];
    EXPECT_EQ(slot->advance.x, g.advance * 64) << what;
    if (boxes) {
      EXPECT_EQ(slot->bitmap_left, g.x_off) << what;
      EXPECT_EQ(slot->bitmap_top, g.y_off + g.height) << what;
      EXPECT_EQ(int(slot->bitmap.width), g.width) << what;
      EXPECT_EQ(int(slot->bitmap.rows), g.height) << what;
    }
    const INK want = ink_of(g), got = ink_of(slot);
    if (want != got) {
      wrong++;
      ADD_FAILURE() << what << "\nwant " << picture(want) << "got " << picture(got);
    }
  }
}

TEST(FormatsOtb, FreeTypeReadsTheStrikeEqualToTheSource) {
  // Terminus unicode in both weights; courB10 with glyphs left of their origin;
  // helvR12, whose pixel size (12) is not its line (14).
  for (const char* name : {"ter-u16n_unicode.pcf.gz", "ter-u16b_unicode.pcf.gz", "courB10-ISO8859-1.pcf.gz",
                           "timBI24-ISO8859-1.pcf.gz", "helvR12-ISO8859-1.pcf.gz"}) {
    const FONT font = font_from_freetype(x11_font(name));
    ASSERT_GT(font.glyphs.size(), 190u) << name;
    ASSERT_GT(font.pixel_size, 0) << name;
    std::vector<std::string> notes;
    expect_strike_equal(font, write_with(otb(), font, {}, "out.otb", &notes), name);
    EXPECT_EQ(notes, std::vector<std::string>{}) << name;
  }
}

// Glyphs with no bitmap at all or only paper keep their advance; a glyph wider
// than a strike's byte holds keeps its ink when its margin is paper, and is cut
// and said to be when it is not.
TEST(FormatsOtb, EmptyAndOversizedGlyphs) {
  FONT font;
  font.ascent = 100, font.descent = 20, font.pixel_size = 120;
  FONT_ADD_GLYPH(&font, drawn(5, 0, 0, {}), ' ');
  FONT_ADD_GLYPH(&font, drawn(6, 0, -2, {"      ", "      "}), 0xA0);
  FONT_ADD_GLYPH(&font, drawn(7, -1, -2, {"#  #", " ## ", "#  #"}), 'x');
  GLYPH wide = GLYPH_BLANK(256, 2);
  wide.advance = 200, wide.x_off = -30, wide.y_off = 0;
  for (int x = 1; x < 256; x++) GLYPH_SET(wide, x, 0, true);
  for (int x = 1; x < 256; x++) GLYPH_SET(wide, x, 1, x % 3 == 0 || x % 7 == 1);  // a row the cut box takes from column 1
  FONT_ADD_GLYPH(&font, wide, '_');
  FONT_INDEX(&font);
  std::vector<std::string> notes;
  const Bytes fits = write_with(otb(), font, {}, "out.otb", &notes);
  EXPECT_EQ(notes, std::vector<std::string>{});
  expect_strike_equal(font, fits, "margin of paper", false);

  GLYPH_SET(font.glyphs[3], 0, 1, true);  // ink in all 256 columns now
  const Bytes cut = write_with(otb(), font, {}, "out.otb", &notes);
  EXPECT_EQ(notes, std::vector<std::string>{"otb: 1 glyph (U+005F) cut to the 255 pixels and -128..127 bearings a strike holds"});
  FreeType ft(cut);
  ASSERT_NE(ft.face, nullptr);
  ASSERT_EQ(FT_Select_Size(ft.face, 0), 0);
  ASSERT_EQ(FT_Load_Char(ft.face, '_', FT_LOAD_DEFAULT), 0);
  EXPECT_EQ(ft.face->glyph->bitmap.width, 255u);
  EXPECT_EQ(ft.face->glyph->advance.x, 200 * 64);
}

TEST(FormatsOtb, TtxAndFcQueryTakeIt) {
  TempDir dir;
  struct Case {
    const char* source;
    const char* file;
    const char* query;  // family, style, weight, slant, spacing, pixel size
  } cases[] = {
      {"ter-u16n_unicode.pcf.gz", "tern.otb", "Terminus|Regular|80|0|100|16"},
      {"ter-u16b_unicode.pcf.gz", "terb.otb", "Terminus|Bold|200|0|100|16"},
      {"timBI24-ISO8859-1.pcf.gz", "timbi.otb", "Times|Bold Italic|200|100||24"},
      {"helvR12-ISO8859-1.pcf.gz", "helv.otb", "Helvetica|Regular|80|0||12"},
  };
  for (const Case& c : cases) {
    write_file(dir / c.file, write_with(otb(), font_from_freetype(x11_font(c.source)), {}, c.file));
    RunResult query = run_program(
        "/usr/bin/fc-query", {"--format", "%{family[0]}|%{style[0]}|%{weight}|%{slant}|%{spacing}|%{pixelsize}", c.file}, dir.path);
    EXPECT_EQ(query.status, 0) << query.err;
    EXPECT_EQ(query.out, c.query) << c.source;
    RunResult ttx = run_program("/usr/bin/ttx", {"-q", "-o", "-", c.file}, dir.path);
    EXPECT_EQ(ttx.status, 0) << c.file << ttx.err;
    EXPECT_EQ(ttx.err, "") << c.file;
    EXPECT_EQ(ttx.out.find("xception"), std::string::npos) << c.file;
    for (const char* table : {"<head>", "<hhea>", "<maxp>", "<OS_2>", "<hmtx>", "<cmap>", "<EBLC>", "<EBDT>", "<name>",
                              "<post>", "<tableVersion value=\"0x5000\"/>", "<ebdt_bitmap_format_2"})
      EXPECT_NE(ttx.out.find(table), std::string::npos) << c.file << " " << table;
    for (const char* table : {"<glyf>", "<loca>"}) EXPECT_EQ(ttx.out.find(table), std::string::npos) << c.file << " " << table;
  }
}

// fonttosfnt (xfonts-utils) makes a bitmap-only sfnt of the same BDF: every
// code it maps draws the same in ours, with the same advance.
TEST(FormatsOtb, DrawsAsFonttosfntsCopyOfTheSameFont) {
  TempDir dir;
  for (const char* name : {"ter-u16b_unicode.pcf.gz", "courB10.pcf.gz"}) {  // fonttosfnt takes Unicode fonts only
    const std::string source = x11_font(name);
    RunResult unpack = run_program("/bin/sh", {"-c", "gzip -dc \"$0\" > f.pcf && pcf2bdf -o f.bdf f.pcf", source}, dir.path);
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    RunResult theirs = run_program("/usr/bin/fonttosfnt", {"-o", "theirs.otb", "f.bdf"}, dir.path);
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    const FONT font = font_from_freetype(source);
    FreeType ours(write_with(otb(), font)), ref((dir / "theirs.otb").string());
    ASSERT_NE(ours.face, nullptr);
    ASSERT_NE(ref.face, nullptr);
    ASSERT_EQ(FT_Select_Size(ours.face, 0), 0);
    ASSERT_EQ(FT_Select_Size(ref.face, 0), 0);
    EXPECT_EQ(ours.face->available_sizes[0].y_ppem, ref.face->available_sizes[0].y_ppem) << name;
    // (Their line is the bounding box's, 12 + 4 for courB10; ours the font's own 8 + 2.)
    int compared = 0, wrong = 0, blank_in_theirs = 0;
    FT_UInt index = 0;
    for (FT_ULong code = FT_Get_First_Char(ref.face, &index); index != 0 && wrong < 5;
         code = FT_Get_Next_Char(ref.face, code, &index)) {
      const std::string what = std::string(name) + " code " + std::to_string(code);
      ASSERT_EQ(FT_Load_Char(ours.face, code, FT_LOAD_DEFAULT), 0) << what;
      if (FT_Load_Glyph(ref.face, index, FT_LOAD_DEFAULT) != 0) {
        // fonttosfnt leaves some paper-only glyphs (U+2000 and on) without a
        // bitmap, which FreeType will not load; ours gives them blank.
        EXPECT_EQ(ink_of(ours.face->glyph), INK{}) << what;
        blank_in_theirs++;
        continue;
      }
      EXPECT_EQ(ours.face->glyph->advance.x, ref.face->glyph->advance.x) << what;
      const INK want = ink_of(ref.face->glyph), got = ink_of(ours.face->glyph);
      if (want != got) {
        wrong++;
        ADD_FAILURE() << what << "\nfonttosfnt " << picture(want) << "ours " << picture(got);
      }
      compared++;
    }
    std::string unmapped;  // codes of ours that fonttosfnt's copy does not map (it never maps U+0000)
    for (const FONT_CODE& c : font.codes)
      if (c.code && !FT_Get_Char_Index(ref.face, c.code)) unmapped += " " + std::to_string(c.code);
    EXPECT_EQ(compared + blank_in_theirs + (FONT_GLYPH(font, 0) ? 1 : 0), int(font.codes.size())) << name;
    EXPECT_EQ(unmapped, "") << name;
    EXPECT_LT(blank_in_theirs, 20) << name;
  }
}

TEST(FormatsOtb, TheTableWritesOtbByItsExtension) {
  const FORMAT* f = FORMAT_WRITER_FOR("Term.OTB");
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->name, "otb");
  EXPECT_EQ(FORMAT_NAMED("otb"), f);
  EXPECT_EQ(FORMAT_BY_EXTENSION("term.otb"), f);
}

// Read back by the project's own sfnt reader (as an .otb, and found by its
// content), the PXT view is the source's.
TEST(FormatsOtb, ReadsBackAsTheSourcesPxtView) {
  const FONT font = font_from_freetype(x11_font("ter-u16b_unicode.pcf.gz"));
  const Bytes bytes = write_with(otb(), font);
  CELL_FONT want, got;
  FONT_TO_CELLS(font, "otb", &want);
  std::string why;
  ASSERT_EQ(FORMAT_READ_CELLS(otb(), bytes, {}, &got, &why), 0) << why;
  EXPECT_EQ(got.buffer, want.buffer);
  EXPECT_EQ(got.max_y, want.max_y);
  EXPECT_EQ(got.drop, want.drop);
  EXPECT_EQ(FORMAT_DETECT(bytes, "no-extension"), FORMAT_NAMED("ttf"));
}

}  // namespace

namespace {

// Random whole fonts (fixed seeds): glyphs of any size to 256 at any offset,
// codes anywhere to U+10FFFF, odd advances and facts, no glyphs at all. Both
// writers take each and FreeType opens both files and loads every glyph; each
// glyph of a size a strike's bytes hold comes back exactly from the strike, and
// from the outlines at the line's size (a line of at least one row).
TEST(FormatsOtb, BothSfntWritersTakeRandomWholeFonts) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    uint32_t state = seed * 2654435761u;
    auto pick = [&](int lo, int hi) {
      state = state * 1664525u + 1013904223u;
      return lo + int((state >> 8) % uint32_t(hi - lo + 1));
    };
    FONT font;
    font.ascent = pick(-3, 100), font.descent = pick(-3, 40), font.pixel_size = pick(0, 300);
    const char* weights[] = {"", "Bold", "light", "Demi Bold", "\xff\xfe", "Black"};
    const char* slants[] = {"", "R", "I", "O", "RI", "x"};
    font.weight = weights[pick(0, 5)], font.slant = slants[pick(0, 5)];
    font.family = seed == 3 ? std::string(300, 'F') : "Random " + std::to_string(seed);
    font.foundry = seed == 4 ? "\x01\x02 ab" : "rnd";
    const int glyphs = seed == 5 ? 0 : pick(1, 40);
    std::vector<bool> small;  // inside a strike's byte metrics, and few contours
    for (int i = 0; i < glyphs; i++) {
      const bool big = pick(0, 4) == 0;
      GLYPH g = GLYPH_BLANK(pick(0, big ? 256 : 24), pick(0, big ? 256 : 24));
      g.advance = pick(-2, big ? 600 : 30), g.x_off = pick(big ? -300 : -5, big ? 300 : 5), g.y_off = pick(-20, 20);
      const int density = pick(0, 10);
      for (int y = 0; y < g.height; y++)
        for (int x = 0; x < g.width; x++) GLYPH_SET(g, x, y, pick(0, 9) < density);
      small.push_back(!big && g.advance >= 0);
      const int where = pick(0, 2);
      const uint32_t code = uint32_t(where == 0 ? pick(0, 0x7F) : where == 1 ? pick(0x80, 0xFFFF) : pick(0x10000, 0x10FFFF));
      FONT_ADD_GLYPH(&font, std::move(g), code);
    }
    FONT_INDEX(&font);
    const int line = font.ascent + font.descent;
    for (const char* format : {"ttf", "otb"}) {
      const bool strike = std::string(format) == "otb";
      const std::string what = std::string(format) + " seed " + std::to_string(seed);
      const Bytes bytes = write_with(*FORMAT_NAMED(format), font);
      FreeType ft(bytes);
      ASSERT_NE(ft.face, nullptr) << what;
      EXPECT_EQ(ft.face->num_glyphs, long(font.glyphs.size()) + 1) << what;
      if (strike) {
        EXPECT_EQ(FT_Select_Size(ft.face, 0), 0) << what;
      } else {
        EXPECT_EQ(FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(std::max(line, 1))), 0) << what;
      }
      int checked = 0;
      for (const FONT_CODE& c : font.codes) {
        const std::string at = what + " code " + std::to_string(c.code);
        EXPECT_EQ(FT_Get_Char_Index(ft.face, c.code), c.glyph + 1) << at;
        const bool exact = small[c.glyph] && (strike || (font.ascent > 0 && font.descent >= 0));
        EXPECT_EQ(FT_Load_Glyph(ft.face, c.glyph + 1, exact && !strike ? FT_LOAD_RENDER | FT_LOAD_TARGET_MONO : FT_LOAD_DEFAULT), 0)
            << at;
        if (!exact) continue;
        const GLYPH& g = font.glyphs[c.glyph];
        EXPECT_EQ(ft.face->glyph->advance.x, g.advance * 64) << at;
        EXPECT_EQ(ink_of(ft.face->glyph), ink_of(g)) << at << "\nwant " << picture(ink_of(g)) << "got "
                                                     << picture(ink_of(ft.face->glyph));
        checked++;
      }
      EXPECT_TRUE(font.codes.empty() || checked > 0) << what;
    }
  }
}

}  // namespace
