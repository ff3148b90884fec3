// Fonts that no one here made: X11's Terminus and misc fonts as PCF (gzipped),
// the same through pcf2bdf's BDF, and DejaVu Sans Mono at 16 pixels; each
// import must equal FreeType's own monochrome glyphs placed by the mapping.
#include "tests/formats_support.h"

using namespace formats_test;

namespace {

const fs::path X11_MISC = "/usr/share/fonts/X11/misc";
const fs::path DEJAVU_MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

struct RealBitmap {
  const char* file;
  int height, drop;
};
constexpr RealBitmap PCFS[] = {
    {"ter-u16n_iso-8859-1.pcf.gz", 16, 4},
    {"ter-u32b_iso-8859-1.pcf.gz", 32, 6},
    {"10x20-ISO8859-1.pcf.gz", 20, 4},
    {"4x6-ISO8859-1.pcf.gz", 6, 1},
};

TEST(FormatsReal, X11PcfFontsImportAsFreeTypeDrawsThem) {
  for (const RealBitmap& r : PCFS) {
    const fs::path p = X11_MISC / r.file;
    if (!fs::exists(p)) GTEST_SKIP() << p << " is not installed";
    CELL_FONT f;
    const FORMAT* found = nullptr;
    std::string error;
    ASSERT_EQ(FONT_READ(p.c_str(), nullptr, FORMAT_OPTIONS{}, &f, &found, &error), 0) << error;
    EXPECT_STREQ(found->name, "pcf");
    EXPECT_EQ(f.max_y, r.height) << r.file;
    EXPECT_EQ(f.drop, r.drop) << r.file;
    // 'A' stands on the baseline, so the editor derives the same drop from it.
    EXPECT_EQ(PXT_BUFFER_DROP(f.buffer.data()), r.drop) << r.file;
    FtFace ft(p);
    ASSERT_NE(ft.face, nullptr) << r.file;
    expect_freetype_agrees(ft.face, f, f.drop, r.file);
  }
}

TEST(FormatsReal, TerminusAsPcfAndAsPcf2bdfsBdfIsOneFont) {
  const fs::path pcf = X11_MISC / "ter-u16n_iso-8859-1.pcf.gz";
  if (!fs::exists(pcf)) GTEST_SKIP() << pcf << " is not installed";
  TempDir dir;
  // pcf2bdf reads a plain PCF; zlib unpacks the shipped one.
  RunResult r = run_program("/bin/sh", {"-c", "gzip -dc " + pcf.string() + " > t.pcf && pcf2bdf -o t.bdf t.pcf"},
                            dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  CELL_FONT a, b;
  std::string error;
  ASSERT_EQ(FONT_READ(pcf.c_str(), nullptr, FORMAT_OPTIONS{}, &a, nullptr, &error), 0) << error;
  ASSERT_EQ(FONT_READ((dir / "t.bdf").c_str(), nullptr, FORMAT_OPTIONS{}, &b, nullptr, &error), 0) << error;
  expect_same_drawn(a, b, "Terminus 16");
  EXPECT_EQ(a.name, "Terminus");
  for (int c = 32; c <= 126; c++) EXPECT_EQ(FONT_WIDTH(a, c), 8) << c;
  // Code 127 has no glyph in Terminus: left empty, and said so.
  ASSERT_FALSE(a.notes.empty());
  EXPECT_NE(a.notes.back().find("127"), std::string::npos) << a.notes.back();
}

TEST(FormatsReal, DejaVuSansMonoAt16PixelsIsFreeTypesMonochromeRendering) {
  if (!fs::exists(DEJAVU_MONO)) GTEST_SKIP() << DEJAVU_MONO << " is not installed";
  CELL_FONT f;
  FORMAT_OPTIONS o;
  o.size_px = 16;
  const FORMAT* found = nullptr;
  std::string error;
  ASSERT_EQ(FONT_READ(DEJAVU_MONO.c_str(), nullptr, o, &f, &found, &error), 0) << error;
  EXPECT_STREQ(found->name, "ttf");
  EXPECT_EQ(f.name, "DejaVu Sans Mono");
  FtFace ft(DEJAVU_MONO, 16);
  ASSERT_NE(ft.face, nullptr);
  const int ascent = int((ft.face->size->metrics.ascender + 63) >> 6);
  const int descent = int((-ft.face->size->metrics.descender + 63) >> 6);
  EXPECT_EQ(f.max_y, ascent + descent);
  EXPECT_EQ(f.drop, descent);
  expect_freetype_agrees(ft.face, f, descent, "DejaVu Sans Mono 16");
  for (int c = 32; c <= 126; c++) EXPECT_EQ(FONT_WIDTH(f, c), 10) << c;
}

TEST(FormatsReal, AScalableFaceWithoutASizeIsRefusedWithTheOptionToGive) {
  if (!fs::exists(DEJAVU_MONO)) GTEST_SKIP() << DEJAVU_MONO << " is not installed";
  CELL_FONT f;
  std::string error;
  EXPECT_EQ(FONT_READ(DEJAVU_MONO.c_str(), nullptr, FORMAT_OPTIONS{}, &f, nullptr, &error), -1);
  EXPECT_EQ(error, DEJAVU_MONO.string() + ": a scalable face needs a pixel size (--size PIXELS)");
  // The whole font takes any size a glyph can have; past that it is refused.
  FORMAT_OPTIONS big;
  big.size_px = 257;
  EXPECT_EQ(FONT_READ(DEJAVU_MONO.c_str(), nullptr, big, &f, nullptr, &error), -1);
  EXPECT_NE(error.find("257 pixels is more than the 256 a glyph may have"), std::string::npos) << error;
}

}  // namespace

namespace {

TEST(FormatsReal, AWindowsFntInItsCodePageReadsThroughFreeType) {
  // A small .fnt 2.0 (6 by 8, ascent 7) made for the fuzz corpus.
  const fs::path p = source_path("fuzz/corpus/formats_freetype/tiny.fnt");
  CELL_FONT f;
  const FORMAT* found = nullptr;
  std::string error;
  ASSERT_EQ(FONT_READ(p.c_str(), nullptr, FORMAT_OPTIONS{}, &f, &found, &error), 0) << error;
  EXPECT_STREQ(found->name, "winfnt");
  EXPECT_EQ(f.max_y, 8);
  EXPECT_EQ(f.drop, 1);
  FtFace ft(p);
  ASSERT_NE(ft.face, nullptr);
  FT_Set_Charmap(ft.face, ft.face->charmaps[0]);
  expect_freetype_agrees(ft.face, f, 1, "tiny.fnt");
  for (int c = 32; c <= 127; c++) EXPECT_EQ(FONT_WIDTH(f, c), 6) << c;
}

}  // namespace
