// BDF written and read back, and checked by programs no one here wrote:
// FreeType's BDF driver, X11's bdftopcf and fonttosfnt.
#include "formats/glyph_fit.h"
#include "tests/formats_support.h"

#include FT_BDF_H

#include <cstdlib>

using namespace formats_test;

namespace {

// Pairs a label for failure messages with the function that builds the font. Holding a function
// pointer and not a CELL_FONT lets the table below be constexpr, and each pass of a test's loop
// gets a font built afresh, untouched by the pass before.
struct Source {
  const char* name;
  CELL_FONT (*make)();
};

CELL_FONT fixture_blank() { return read_pxt_fixture("blank.pxt"); }
CELL_FONT fixture_tall() { return read_pxt_fixture("tall.pxt"); }
CELL_FONT fixture_varied() { return read_pxt_fixture("varied.pxt"); }

constexpr Source SOURCES[] = {
    {"blank.pxt", fixture_blank},
    {"tall.pxt", fixture_tall},
    {"varied.pxt", fixture_varied},
    {"edge font", edge_font},
};

// Writes the font as BDF through the format table, as pxt convert does.
fs::path write_bdf(const TempDir& dir, const CELL_FONT& f, const std::string& name = "font.bdf") {
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to return
  // a path. After a failed write the path still comes back, so the caller goes on to its own read
  // or program run and fails there too. With null and default options passed here, only the ending
  // of the name differs between a plain file and the gzipped one that font.bdf.gz gives.
  std::string error;
  EXPECT_EQ(FONT_WRITE((dir / name).c_str(), nullptr, f, FORMAT_OPTIONS{}, &error), 0) << error;
  return dir / name;
}

TEST(FormatsBdf, PxtToBdfToPxtKeepsEverythingTheRendererDraws) {
  for (const Source& s : SOURCES) {
    TempDir dir;
    const CELL_FONT src = s.make();
    const fs::path bdf = write_bdf(dir, src);
    CELL_FONT back;
    const FORMAT* found = nullptr;
    std::string error;
    ASSERT_EQ(FONT_READ(bdf.c_str(), nullptr, FORMAT_OPTIONS{}, &back, &found, &error), 0) << s.name << ": " << error;
    // The read was told no format, so this shows that the file was recognised as BDF and not taken
    // by another reader.
    EXPECT_STREQ(found->name, "bdf");
    expect_same_drawn(src, back, s.name);
    EXPECT_EQ(back.drop, src.drop) << s.name;
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(back.notes.empty()) << s.name << ": " << back.notes.front();
    // And on through PXT again, as the editor would save it.
    CELL_FONT again;
    ASSERT_EQ(FONT_FROM_PXT(FONT_TO_PXT(back, nullptr), &again, &error), 0) << error;
    // Compared with src and not with back, so a loss in either leg of the trip shows.
    expect_same_drawn(src, again, s.name);
  }
}

TEST(FormatsBdf, FreeTypeReadsTheBitmapsAsTheSourceHoldsThem) {
  for (const Source& s : SOURCES) {
    TempDir dir;
    const CELL_FONT src = s.make();
    // dir is declared before ft and is destroyed after it, so the file is there for as long as the
    // face is open.
    FtFace ft(write_bdf(dir, src));
    ASSERT_NE(ft.face, nullptr) << s.name;
    EXPECT_STREQ(FT_Get_Font_Format(ft.face), "BDF");
    expect_freetype_agrees(ft.face, src, src.drop, s.name);
  }
}

TEST(FormatsBdf, BdftopcfCompilesItAndThePcfReadsBackTheSameInk) {
  for (const Source& s : SOURCES) {
    TempDir dir;
    const CELL_FONT src = s.make();
    write_bdf(dir, src);
    // The file names are relative, so the program has to run in dir.path, where write_bdf put
    // font.bdf.
    const RunResult r = run_program("/usr/bin/bdftopcf", {"-o", "font.pcf", "font.bdf"}, dir.path);
    ASSERT_EQ(r.status, 0) << s.name << ": " << r.err;
    CELL_FONT back;
    std::string error;
    ASSERT_EQ(FONT_READ((dir / "font.pcf").c_str(), nullptr, FORMAT_OPTIONS{}, &back, nullptr, &error), 0) << error;
    expect_same_ink(src, back, std::string(s.name) + " through bdftopcf");
  }
}

TEST(FormatsBdf, FonttosfntAcceptsIt) {
  for (const Source& s : SOURCES) {
    TempDir dir;
    write_bdf(dir, s.make());
    const RunResult r = run_program("/usr/bin/fonttosfnt", {"-o", "font.otb", "font.bdf"}, dir.path);
    EXPECT_EQ(r.status, 0) << s.name << ": " << r.err;
    // file_size throws when the file is missing, which also fails the test. A program that reports
    // success but writes nothing is caught here.
    EXPECT_GT(fs::file_size(dir / "font.otb"), 0u) << s.name;
  }
}

TEST(FormatsBdf, FonttosfntsBitmapOnlySfntReadsWithoutASize) {
  for (const Source& s : SOURCES) {
    TempDir dir;
    const CELL_FONT src = s.make();
    write_bdf(dir, src);
    const RunResult r = run_program("/usr/bin/fonttosfnt", {"-o", "font.otb", "font.bdf"}, dir.path);
    ASSERT_EQ(r.status, 0) << s.name << ": " << r.err;
    CELL_FONT back;
    std::string error;
    ASSERT_EQ(FONT_READ((dir / "font.otb").c_str(), nullptr, FORMAT_OPTIONS{}, &back, nullptr, &error), 0)
        << s.name << ": " << error;
    // fonttosfnt sets its own line and drops blank glyphs: the ink of each character is compared.
    const auto ink = [](const CELL_FONT& f, int c) {
      // Adds up the pixels of the whole 64 x 48 cell, so the count does not depend on the row a
      // glyph sits on: a 5 x 7 block gives 35 wherever it lies in the cell.
      int n = 0;
      for (int row = 0; row < 48; row++)
        for (int x = 0; x < 64; x++) n += GLYPH_DRAWN(f, c, x, row);
      return n;
    };
    for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
      EXPECT_EQ(ink(src, c), ink(back, c)) << s.name << " code " << c;
      // A blank glyph that was dropped has no width to read back, so widths are compared only
      // where the source has ink.
      if (ink(src, c)) {
        EXPECT_EQ(FONT_WIDTH(src, c), FONT_WIDTH(back, c)) << s.name << " code " << c;
      }
    }
  }
}

TEST(FormatsBdf, HeaderCarriesTheLineAndTheProperties) {
  TempDir dir;
  CELL_FONT f = edge_font();
  FORMAT_OPTIONS o;
  o.name = "My \"Font\"";
  std::string error;
  ASSERT_EQ(FONT_WRITE((dir / "f.bdf").c_str(), nullptr, f, o, &error), 0) << error;
  const std::vector<uint8_t> bytes = read_file(dir / "f.bdf");
  const std::string text(bytes.begin(), bytes.end());
  // The newline at the end of an entry pins the whole value: "CHARS 96\n" does not match 960.
  // AVERAGE_WIDTH has none, so only its presence is checked. Ascent and descent add up to the
  // pixel size, 43 + 5 = 48.
  for (const char* want : {"STARTFONT 2.1\n", "FONT_ASCENT 43\n", "FONT_DESCENT 5\n", "PIXEL_SIZE 48\n",
                           "SPACING \"P\"\n", "FAMILY_NAME \"My \"Font\"\"\n", "DEFAULT_CHAR 32\n",
                           "CHARS 96\n", "ENDFONT\n", "AVERAGE_WIDTH "})
    EXPECT_NE(text.find(want), std::string::npos) << want;
  // A quote is written as it is, since FreeType hands a doubled one back doubled.
  FtFace ft(dir / "f.bdf");
  ASSERT_NE(ft.face, nullptr);
  BDF_PropertyRec prop{};
  ASSERT_EQ(FT_Get_BDF_Property(ft.face, "FAMILY_NAME", &prop), 0);
  // The property's value is a union, so the type has to be known to be an atom before u.atom is
  // read as a string.
  ASSERT_EQ(prop.type, BDF_PROPERTY_TYPE_ATOM);
  EXPECT_STREQ(prop.u.atom, "My \"Font\"");
}

TEST(FormatsBdf, ALongNameKeepsTheHeaderWhole) {
  TempDir dir;
  FORMAT_OPTIONS o;
  o.name = std::string(300, 'N');
  std::string error;
  ASSERT_EQ(FONT_WRITE((dir / "font.bdf").c_str(), nullptr, fixture_varied(), o, &error), 0) << error;
  const RunResult r = run_program("/usr/bin/bdftopcf", {"-o", "font.pcf", "font.bdf"}, dir.path);
  // EXPECT lets the test go on to our own reader even when bdftopcf refuses the file, so one run
  // shows both results.
  EXPECT_EQ(r.status, 0) << r.err;
  CELL_FONT back;
  ASSERT_EQ(FONT_READ((dir / "font.bdf").c_str(), nullptr, FORMAT_OPTIONS{}, &back, nullptr, &error), 0) << error;
  // All 300 characters have to come back, so a name cut to fit the header fails here.
  EXPECT_EQ(back.name, o.name);
}

TEST(FormatsBdf, GzNameGzipsTheBdfAndItReadsBack) {
  TempDir dir;
  const CELL_FONT src = fixture_varied();
  const fs::path p = write_bdf(dir, src, "font.bdf.gz");
  const std::vector<uint8_t> bytes = read_file(p);
  ASSERT_GE(bytes.size(), 2u);
  // A gzip stream starts with the bytes 1f 8b, which tells a compressed file from BDF text under a
  // .gz name. The size check above keeps both reads inside the buffer.
  EXPECT_EQ(bytes[0], 0x1f);
  EXPECT_EQ(bytes[1], 0x8b);
  CELL_FONT back;
  std::string error;
  ASSERT_EQ(FONT_READ(p.c_str(), nullptr, FORMAT_OPTIONS{}, &back, nullptr, &error), 0) << error;
  expect_same_drawn(src, back, "gzipped");
}

}  // namespace

namespace {

TEST(FormatsBdf, Bdf2psfTakesAMonospacedFontWeWrite) {
  const fs::path pcf = "/usr/share/fonts/X11/misc/ter-u16n_iso-8859-1.pcf.gz";
  // The font belongs to the system and not to the test data, so a machine without it skips the
  // test instead of failing.
  if (!fs::exists(pcf)) GTEST_SKIP() << pcf << " is not installed";
  TempDir dir;
  CELL_FONT f;
  std::string error;
  ASSERT_EQ(FONT_READ(pcf.c_str(), nullptr, FORMAT_OPTIONS{}, &f, nullptr, &error), 0) << error;
  write_bdf(dir, f);
  const RunResult r = run_program("/usr/bin/bdf2psf", {"--fb", "font.bdf", "/usr/share/bdf2psf/standard.equivalents",
                                                       "/usr/share/bdf2psf/ascii.set", "256", "font.psf"},
                                  dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<uint8_t> psf = read_file(dir / "font.psf");
  // The highest index read below is 3, so at least four bytes are needed.
  ASSERT_GE(psf.size(), 4u);
  EXPECT_EQ(psf[0], 0x36);  // an 8-wide font comes out as PSF1, 16 bytes a glyph
  EXPECT_EQ(psf[1], 0x04);
  // The fourth byte of a PSF1 header is the glyph size in bytes: 8 pixels take one byte a row, and
  // 16 rows make 16.
  EXPECT_EQ(psf[3], 16);
}

}  // namespace
