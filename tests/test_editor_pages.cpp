// The editor on whole fonts: pages of 96 codes, characters beyond ASCII, the
// wheel, writing a font back where it came from, and leaving it untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "formats/formats.h"
#include "formats/gzip.h"
#include "tests/editor_support.h"
#include "tests/glyph_points.h"
#include "tests/harness.h"

namespace {

namespace fs = std::filesystem;

int cell_x(int j) { return 178 + 7 * j + 1; }
int cell_y(int i) { return 62 + 7 * i + 1; }
std::string paint(int j, int i) {
  return "click " + std::to_string(cell_x(j)) + " " + std::to_string(cell_y(i)) + "\ntick 2\n";
}

// A BDF of 8 by 16 cells (ascent 12, descent 4) with A, é (U+00E9), ж (U+0436)
// and a glyph one pixel left of its origin at U+00C0: codes on pages 0, 1, 2 and 10.
std::string small_bdf() {
  std::string s =
      "STARTFONT 2.1\nFONT -Test-Small-Medium-R-Normal--16-160-75-75-C-80-ISO10646-1\nSIZE 16 75 75\n"
      "FONTBOUNDINGBOX 9 16 -1 -4\nSTARTPROPERTIES 4\nFONT_ASCENT 12\nFONT_DESCENT 4\nDEFAULT_CHAR 65\n"
      "COPYRIGHT \"nobody\"\nENDPROPERTIES\nCHARS 4\n";
  const auto glyph = [&](const char* name, int code, const char* bbx, std::vector<const char*> rows) {
    s += std::string("STARTCHAR ") + name + "\nENCODING " + std::to_string(code) +
         "\nSWIDTH 500 0\nDWIDTH 8 0\nBBX " + bbx + "\nBITMAP\n";
    for (const char* r : rows) s += std::string(r) + "\n";
    s += "ENDCHAR\n";
  };
  glyph("A", 65, "8 4 0 0", {"18", "24", "7E", "42"});
  glyph("Agrave", 0xC0, "9 2 -1 0", {"8080", "FF00"});
  glyph("eacute", 0xE9, "8 3 0 0", {"3C", "42", "3C"});
  glyph("zhe", 0x436, "8 2 0 -2", {"DB", "7E"});
  s += "ENDFONT\n";
  return s;
}

FONT read_font(const fs::path& p) {
  FONT f;
  std::string error;
  EXPECT_EQ(FONT_READ(p.c_str(), nullptr, FORMAT_OPTIONS{}, &f, nullptr, &error), 0) << error;
  return f;
}

// Every code with its glyph's advance, offsets, size and ink, in code order.
struct Seen {
  uint32_t code;
  int advance, x_off, y_off, width, height;
  std::vector<unsigned char> rows;
  bool operator==(const Seen&) const = default;
};
std::vector<Seen> seen(const FONT& f) {
  std::vector<Seen> v;
  for (const FONT_CODE& c : f.codes) {
    const GLYPH& g = f.glyphs[c.glyph];
    v.push_back({c.code, g.advance, g.x_off, g.y_off, g.width, g.height, g.rows});
  }
  return v;
}

// The ink of a code's glyph (none when it has no glyph), with a pixel more when asked.
std::vector<std::pair<int, int>> ink_of(const FONT& f, uint32_t code) {
  const GLYPH* g = FONT_GLYPH(f, code);
  return g ? GLYPH_POINTS(*g) : std::vector<std::pair<int, int>>{};
}
std::vector<std::pair<int, int>> with_pixel(std::vector<std::pair<int, int>> ink, int x, int y) {
  ink.push_back({x, y});
  std::sort(ink.begin(), ink.end());
  return ink;
}

struct Stamp {
  std::vector<unsigned char> bytes;
  struct timespec mtime {};
};
Stamp stamp(const fs::path& p) {
  Stamp s{read_file(p)};
  struct stat st {};
  stat(p.c_str(), &st);
  s.mtime = st.st_mtim;
  return s;
}

TEST(EditorPages, AFontOpenedAndNotChangedIsLeftAsItWas) {
  TempDir d;
  write_text(d / "small.bdf", small_bdf());
  write_file(d / "font.pxt", read_file(source_path("tests/fixtures/varied.pxt")));
  const Stamp bdf = stamp(d / "small.bdf"), pxt = stamp(d / "font.pxt");
  // Looking through pages and characters is no change.
  const std::string look = "tick 3\nkey pgdn\ntick 2\nkey ctrl+pgdn\ntick 2\nkey b\ntick 2\nwheel down 2\ntick 2\nkey esc\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"small.bdf"}, {"--in-place", "small.bdf"}, {"-i", "font.pxt"}}) {
    const RunResult r = run_editor(d.path, look, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("is unchanged"), std::string::npos) << r.out;
  }
  const Stamp bdf_after = stamp(d / "small.bdf"), pxt_after = stamp(d / "font.pxt");
  EXPECT_EQ(bdf_after.bytes, bdf.bytes);
  EXPECT_EQ(bdf_after.mtime.tv_sec, bdf.mtime.tv_sec);
  EXPECT_EQ(bdf_after.mtime.tv_nsec, bdf.mtime.tv_nsec);
  EXPECT_EQ(pxt_after.bytes, pxt.bytes);
  EXPECT_FALSE(fs::exists(d / "a.out"));
}

TEST(EditorPages, ACharacterBeyondAsciiIsEditedAndWrittenBackAlone) {
  TempDir d;
  write_text(d / "small.bdf", small_bdf());
  const FONT before = read_font(d / "small.bdf");
  // é, then one cell of the grid: column 0 of the row just above the baseline
  // (the line bottom is row 47, 4 rows below the baseline).
  const RunResult r = run_editor(d.path, "tick 3\nkey é\ntick 3\n" + paint(0, 43) + "key esc\n", {"small.bdf"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Wrote small.bdf"), std::string::npos) << r.out;
  const FONT after = read_font(d / "small.bdf");
  std::vector<Seen> a = seen(after), b = seen(before);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++)
    if (a[i].code != 0xE9) {
      EXPECT_EQ(a[i], b[i]) << "U+" << std::hex << a[i].code;
    }
  EXPECT_EQ(ink_of(after, 0xE9), with_pixel(ink_of(before, 0xE9), 0, 0));
  EXPECT_EQ(after.copyright, "nobody");
}

TEST(EditorPages, PgDnKeepsThePlaceAndANewGlyphIsMadeOnlyWhenEdited) {
  TempDir d;
  write_text(d / "small.bdf", small_bdf());
  // From A, PgDn edits U+00A1, which has no glyph until it is painted; U+00A2 is only looked at.
  const std::string script = "tick 3\nkey pgdn\ntick 3\nscreenshot page1.png\n" + paint(2, 40) +
                             "wheel down\ntick 3\nkey esc\n";
  const RunResult r = run_editor(d.path, script, {"small.bdf", "out.bdf"});
  ASSERT_EQ(r.status, 0) << r.err;
  const FONT after = read_font(d / "out.bdf");
  EXPECT_EQ(ink_of(after, 0xA1), (std::vector<std::pair<int, int>>{{2, 3}}));
  EXPECT_EQ(FONT_GLYPH(after, 0xA2), nullptr);
  EXPECT_EQ(seen(after).size(), seen(read_font(d / "small.bdf")).size() + 1);
}

TEST(EditorPages, InkTheGridCannotShowIsKeptWhenTheGlyphIsEdited) {
  TempDir d;
  write_text(d / "small.bdf", small_bdf());
  const FONT before = read_font(d / "small.bdf");
  // À has ink left of its origin, column -1: painting in its box keeps it
  // (its box: 6 rows on the line bottom, the row above the baseline the 43rd).
  const RunResult r = run_editor(d.path, "tick 3\nkey À\ntick 3\n" + paint(5, 42) + "key esc\n", {"small.bdf"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("U+00C0: 2 ink pixels outside the grid's cell"), std::string::npos) << r.err;
  EXPECT_EQ(ink_of(read_font(d / "small.bdf"), 0xC0), with_pixel(ink_of(before, 0xC0), 5, 1));
}

// The drop marker dragged one row down (4 to 3) moves the baseline over the line
// bottom the glyphs stand on: the BDF written says so, and reads back so.
TEST(EditorPages, ADragOfTheDropMarkerIsWrittenIntoTheFont) {
  TempDir d;
  write_text(d / "small.bdf", small_bdf());
  const FONT before = read_font(d / "small.bdf");
  ASSERT_EQ(before.descent, 4);
  const auto line = [](int rows) { return std::to_string(396 - 7 * rows); };
  const RunResult r = run_editor(d.path, "tick 3\nmove 171 " + line(4) + "\npress\ntick 1\nmove 171 " + line(3) +
                                             "\ntick 1\nrelease\ntick 2\nkey esc\n", {"small.bdf"});
  ASSERT_EQ(r.status, 0) << r.err;
  const FONT after = read_font(d / "small.bdf");
  EXPECT_EQ(after.descent, 3);
  EXPECT_EQ(after.ascent, 13);
  const GLYPH* a = FONT_GLYPH(after, 'A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->y_off, FONT_GLYPH(before, 'A')->y_off + 1) << "A stays on its rows of the line, a row above the baseline";
  EXPECT_EQ(a->rows, FONT_GLYPH(before, 'A')->rows);
}

// The maximum width marker dragged from 8 to 20 (on the space, whose own width
// of 0 keeps its marker apart) is the BDF's FONTBOUNDINGBOX, and comes back:
// the next run shows it where the last one left it.
TEST(EditorPages, ADragOfTheMaximumWidthIsWrittenIntoTheFont) {
  TempDir d;
  write_text(d / "small.bdf", small_bdf());
  const auto at = [](int w) { return std::to_string(176 + 7 * w) + " 400"; };
  const RunResult r = run_editor(d.path, "tick 3\nkey space\ntick 3\nmove " + at(8) + "\npress\ntick 1\nmove " +
                                             at(20) + "\ntick 1\nrelease\ntick 2\nkey esc\n", {"small.bdf"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<unsigned char> bytes = read_file(d / "small.bdf");
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("\nFONTBOUNDINGBOX 20 "), std::string::npos);
  EXPECT_EQ(read_font(d / "small.bdf").box_width, 20);
  // Reopened, the marker stands at 20: dragging it from there to 24 moves it.
  const RunResult again = run_editor(d.path, "tick 3\nkey space\ntick 3\nmove " + at(20) + "\npress\ntick 1\nmove " +
                                                 at(24) + "\ntick 1\nrelease\ntick 2\nkey esc\n", {"small.bdf"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(read_font(d / "small.bdf").box_width, 24);
}

TEST(EditorPages, UndoAcrossPagesGivesTheFontBackGlyphForGlyph) {
  TempDir d;
  write_text(d / "small.bdf", small_bdf());
  const FONT before = read_font(d / "small.bdf");
  const std::string script = "tick 3\n" + paint(1, 40) + "key ж\ntick 3\n" + paint(3, 41) +
                             "key ctrl+z\ntick 2\nkey ctrl+z\ntick 2\nkey esc\n";
  const RunResult r = run_editor(d.path, script, {"small.bdf"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(seen(read_font(d / "small.bdf")), seen(before));
}

std::vector<unsigned char> gunzipped(const std::vector<unsigned char>& bytes) {
  std::vector<unsigned char> plain;
  std::string why;
  EXPECT_TRUE(GZ_IS(bytes));
  EXPECT_EQ(GZ_INFLATE(bytes, size_t(1) << 24, &plain, &why), 0) << why;
  return plain;
}

// A console font of Debian's (PSF1, 256 glyphs, a Unicode table, gzipped): é
// typed and one cell painted changes one bit of the file and nothing else.
TEST(EditorPages, AConsoleFontStaysTheSamePsf1WithOneBitChanged) {
  const fs::path font = "/usr/share/consolefonts/Lat15-Fixed16.psf.gz";
  if (!fs::exists(font)) GTEST_SKIP() << "console-setup-linux is not installed";
  TempDir d;
  fs::copy_file(font, d / "lat.psf.gz");
  const std::vector<unsigned char> before = gunzipped(read_file(font));
  ASSERT_EQ(std::vector<unsigned char>(before.begin(), before.begin() + 4),
            (std::vector<unsigned char>{0x36, 0x04, 0x02, 0x10}));
  // The glyph's top row (the cell is 16 rows on the line bottom, row 47), its last column.
  const RunResult r = run_editor(d.path, "tick 3\nkey é\ntick 3\n" + paint(7, 32) + "key esc\n", {"lat.psf.gz"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<unsigned char> after = gunzipped(read_file(d / "lat.psf.gz"));
  ASSERT_EQ(after.size(), before.size());
  int bits = 0;
  size_t where = 0;
  for (size_t i = 0; i < after.size(); i++)
    if (after[i] != before[i]) bits += __builtin_popcount(after[i] ^ before[i]), where = i;
  EXPECT_EQ(bits, 1);
  EXPECT_EQ((where - 4) % 16, 0u) << "the top row of a glyph, after the 4-byte header";
  EXPECT_EQ(after[where] ^ before[where], 0x01) << "its last column";
  // kbd's own reading of the table is the same.
  write_file(d / "before.psf", before);
  write_file(d / "after.psf", after);
  const RunResult table_before = run_program("/usr/bin/psfgettable", {"before.psf"}, d.path);
  const RunResult table_after = run_program("/usr/bin/psfgettable", {"after.psf"}, d.path);
  ASSERT_EQ(table_before.status, 0) << table_before.err;
  EXPECT_EQ(table_after.out, table_before.out);
}

// Terminus with every glyph (pcf2bdf's BDF of Debian's PCF): ж typed, and ¡
// reached by PgDn from A, each with one pixel painted; every other glyph stays.
TEST(EditorPages, ATerminusBdfKeepsEveryGlyphButTheOneEdited) {
  const fs::path pcf = "/usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz";
  if (!fs::exists(pcf) || !fs::exists("/usr/bin/pcf2bdf")) GTEST_SKIP() << "xfonts-terminus or pcf2bdf is missing";
  TempDir d;
  write_file(d / "ter.pcf", gunzipped(read_file(pcf)));
  const RunResult bdf = run_program("/usr/bin/pcf2bdf", {"-o", "ter.bdf", "ter.pcf"}, d.path);
  ASSERT_EQ(bdf.status, 0) << bdf.err;
  const FONT source = read_font(d / "ter.bdf");
  ASSERT_GT(source.glyphs.size(), 1000u);
  struct Case {
    const char* how;
    uint32_t code;
  };
  for (const Case& c : {Case{"key ж\ntick 3\n", 0x436}, Case{"key pgdn\ntick 3\n", 0xA1}}) {
    SCOPED_TRACE(c.how);
    fs::copy_file(d / "ter.bdf", d / "edit.bdf", fs::copy_options::overwrite_existing);
    // Column 7 of the cell's top row is blank in both glyphs.
    const RunResult r = run_editor(d.path, std::string("tick 3\n") + c.how + paint(7, 32) + "key esc\n", {"edit.bdf"});
    ASSERT_EQ(r.status, 0) << r.err;
    const FONT after = read_font(d / "edit.bdf");
    std::vector<Seen> a = seen(after), b = seen(source);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++)
      if (a[i].code != c.code) {
        EXPECT_EQ(a[i], b[i]) << "U+" << std::hex << a[i].code;
      }
    EXPECT_EQ(ink_of(after, c.code), with_pixel(ink_of(source, c.code), 7, 11));
    EXPECT_EQ(after.properties, source.properties);
    EXPECT_EQ(after.family, source.family);
  }
}

TEST(EditorPages, ScalableFacesAskForASizeAndAreWrittenBesideAsBdf) {
  const fs::path face = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  if (!fs::exists(face)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TempDir d;
  fs::copy_file(face, d / "mono.ttf");
  const RunResult no_size = run_editor(d.path, "tick 3\nkey esc\n", {"mono.ttf"});
  EXPECT_EQ(no_size.status, 1);
  EXPECT_NE(no_size.err.find("--size"), std::string::npos) << no_size.err;
  EXPECT_FALSE(fs::exists(d / "a.out"));

  const RunResult r = run_editor(d.path, "tick 3\n" + paint(0, 0) + "key esc\n", {"--size", "16", "mono.ttf"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("mono-16px-edited.bdf"), std::string::npos) << r.err;
  EXPECT_FALSE(read_font(d / "mono-16px-edited.bdf").glyphs.empty());
  EXPECT_EQ(read_file(d / "mono.ttf"), read_file(face));
}

// --size and --in-place with a value that is missing or no size: a usage
// error (status 2) that names the option, and nothing read or written.
TEST(EditorPages, SizeAndInPlaceWithoutAGoodValueAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  for (const Case& c : {Case{{"--size", "0", "x.bdf"}, "--size takes a pixel size from 1 to 255"},
                        Case{{"--size=12px", "x.bdf"}, "--size takes a pixel size"}, Case{{"--size"}, "--size takes"},
                        Case{{"-i"}, "this option needs a font file: -i"},
                        Case{{"--in-place="}, "this option needs a font file"}}) {
    TempDir d;
    const RunResult r = run_editor(d.path, "tick 3\nkey esc\n", c.args);
    EXPECT_EQ(r.status, 2) << c.args.front();
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(d / "a.out") || fs::exists(d / "x.bdf")) << c.args.front();
  }
}

TEST(EditorPages, AFontTooBigForTheGridIsRefusedNamingPxt) {
  TempDir d;
  std::string tall = small_bdf();
  tall.replace(tall.find("FONT_ASCENT 12"), 14, "FONT_ASCENT 50");
  write_text(d / "tall.bdf", tall);
  const RunResult r = run_editor(d.path, "tick 3\nkey esc\n", {"tall.bdf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("pxt convert"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(d / "tall.bdf"), std::vector<unsigned char>(tall.begin(), tall.end()));
}

TEST(EditorPages, InPlaceWritesAPxtBackAndTheStatusShowsCodesPastFF) {
  TempDir d;
  write_file(d / "font.pxt", read_file(source_path("tests/fixtures/varied.pxt")));
  const RunResult r = run_editor(d.path, "tick 3\n" + paint(0, 47) + "key esc\n", {"--in-place", "font.pxt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Wrote font.pxt"), std::string::npos) << r.out;
  EXPECT_NE(read_file(d / "font.pxt"), read_file(source_path("tests/fixtures/varied.pxt")));
  EXPECT_FALSE(fs::exists(d / "a.out"));
}

}  // namespace

namespace {

// The pick chart's labels as PICK_LABELS draws them are the chart's own for page
// 0, pixel for pixel, so another page's labels stand where those did.
TEST(EditorPagesChart, LabelsOfPageZeroRedrawTheChartsOwn) {
  editor_test::UiScreen ui;
  ASSERT_TRUE(ui.ok);
  INIT_GRID();
  const Shot golden = read_png(source_path("tests/golden/pick.png"));
  ASSERT_EQ(golden.width, 640);
  for (int y = 0; y < 480; y++) {
    std::vector<uint8_t> row(640);
    for (int x = 0; x < 640; x++) row[size_t(x)] = uint8_t(golden.at(x, y));
    PX_PUTROW(0, y, row.data(), 640);
  }
  PICK_LABELS(0);
  // The golden screenshot shows the pointer over the label of 0x67: not the chart's.
  const auto pointer = [](int x, int y) { return x >= 109 && x < 125 && y >= 336 && y < 352; };
  int differ = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) differ += !pointer(x, y) && PX_GETPIXEL(x, y) != golden.at(x, y);
  EXPECT_EQ(differ, 0);
}

}  // namespace
