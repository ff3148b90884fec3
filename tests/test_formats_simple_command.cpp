// The hand-written formats through the pxt command and the editor: a Debian
// console font converted to each of them and back to PXT keeps every drawn
// pixel, .psf.gz comes out gzipped for kbd, BMFont writes its page beside the
// .fnt, a refusal names the file, and the editor opens a gzipped console font.
#include "formats/gzip.h"
#include "tests/formats_simple_support.h"

#include <gtest/gtest.h>

namespace {

// This font comes from the machine running the tests, not from the source tree. SKIP_WITHOUT_PXT
// looks only for the pxt command, so a machine without the font is not skipped.
const char* const CONSOLE_FONT = "/usr/share/consolefonts/Lat15-Terminus16.psf.gz";

// Runs in dir, so bare file names in args are read and written there. The exit status is left for
// the caller to check.
RunResult pxt(const fs::path& dir, const std::vector<std::string>& args) {
  return run_program(build_path("pxt"), args, dir);
}

// Decodes the font inside the test process, without the pxt command, which makes it the reference
// for what the command and the editor produce. The checks are EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value; after a failure the font is still returned as
// it stands.
CELL_FONT read_console_font() {
  std::vector<unsigned char> plain;
  std::string error;
  EXPECT_EQ(GZ_INFLATE(read_file(CONSOLE_FONT), size_t(1) << 24, &plain, &error), 0) << error;
  CELL_FONT font;
  EXPECT_EQ(FORMAT_READ_CELLS(*FORMAT_NAMED("psf"), plain, FORMAT_OPTIONS{}, &font, &error), 0) << error;
  return font;
}

// The command and the editor's import come with the core of the formats layer.
#define SKIP_WITHOUT_PXT()                                                         \
  if (!fs::exists(build_path("pxt"))) GTEST_SKIP() << "the pxt command is not built here"

TEST(FormatsSimpleCommand, AConsoleFontThroughEachFormatAndBackKeepsItsPixels) {
  // GTEST_SKIP returns from the function it stands in, so this must be expanded in the test body
  // itself; inside a helper it would leave only the helper.
  SKIP_WITHOUT_PXT();
  const CELL_FONT original = read_console_font();
  struct CASE {
    const char* out;
    bool exact;  // widths and heights kept, not padded to a cell
  };
  for (const CASE& c : {CASE{"f.psf", false}, CASE{"f.psf.gz", false}, CASE{"f.hex", false}, CASE{"f.yaff", true},
                        CASE{"f.png", false}}) {
    SCOPED_TRACE(c.out);
    // A new directory for each format, so a back.pxt from an earlier round can never be the one
    // compared.
    TempDir dir;
    RunResult r = pxt(dir.path, {"convert", CONSOLE_FONT, c.out});
    ASSERT_EQ(r.status, 0) << r.err;
    // Every code of the console font is carried; only PXT leaves those past 127 out, and says so.
    FONT source, written;
    std::string why;
    ASSERT_EQ(FONT_READ(CONSOLE_FONT, nullptr, FORMAT_OPTIONS{}, &source, nullptr, &why), 0) << why;
    ASSERT_EQ(FONT_READ((dir / c.out).c_str(), nullptr, FORMAT_OPTIONS{}, &written, nullptr, &why), 0) << why;
    // Only the number of codes is compared here. The shapes are compared below, after the trip
    // back through PXT.
    EXPECT_EQ(written.codes.size(), source.codes.size());
    // Reading back the file just written puts both the writer and the reader of the format under
    // test.
    r = pxt(dir.path, {"convert", c.out, "back.pxt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Leaving glyphs out is a notice on stderr, not a failure: the status above is still 0.
    EXPECT_NE(r.err.find("left out"), std::string::npos) << "the glyphs past code 127 are listed\n" << r.err;
    const CELL_FONT back = TEST_FONT_FROM_PXT(read_file(dir / "back.pxt"));
    EXPECT_EQ(back.max_y, 16);
    EXPECT_SAME_DRAWN(original, back, c.out);
    // The other formats may hold the same ink in a larger cell, so only the drawn pixels can be
    // asked of them.
    if (c.exact)
      for (int code = FONT_FIRST; code <= FONT_LAST; code++) {
        EXPECT_EQ(FONT_WIDTH(back, code), FONT_WIDTH(original, code)) << code;
        EXPECT_EQ(FONT_HEIGHT(back, code), FONT_HEIGHT(original, code)) << code;
      }
  }
}

TEST(FormatsSimpleCommand, PsfGzIsAGzippedPsf2ThatKbdReads) {
  SKIP_WITHOUT_PXT();
  TempDir dir;
  write_file(dir / "tall.pxt", read_file(source_path("tests/fixtures/tall.pxt")));
  RunResult r = pxt(dir.path, {"convert", "tall.pxt", "tall.psf.gz"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A 64 by 48 cell takes 8 bytes a row, 384 a glyph. The size earns a notice, yet the file is
  // still written and the status is 0.
  EXPECT_NE(r.err.find("tall.psf.gz: psf: the font's 64 by 48 cell makes a file of"), std::string::npos) << r.err;
  write_file(dir / "v.pxt", read_file(source_path("tests/fixtures/blank.pxt")));
  r = pxt(dir.path, {"convert", "v.pxt", "v.psf.gz"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("padded"), std::string::npos) << r.err;
  // Padding alone must not bring up kbd: this font gets the notice about its cell and no other
  // that names that package.
  EXPECT_EQ(r.err.find("kbd"), std::string::npos) << r.err;
  const std::vector<uint8_t> gz = read_file(dir / "v.psf.gz");
  ASSERT_TRUE(GZ_IS(gz));
  std::vector<unsigned char> plain;
  std::string error;
  ASSERT_EQ(GZ_INFLATE(gz, size_t(1) << 24, &plain, &error), 0) << error;
  ASSERT_GE(plain.size(), 4u);
  // PSF2 files begin with the bytes 72 B5 4A 86, PSF1 files with 36 04, so the first byte tells
  // the two apart. The size check above keeps this index in range.
  EXPECT_EQ(plain[0], 0x72);
  write_file(dir / "v.psf", plain);
  const RunResult k = run_program("/bin/sh", {"-c", "psfgettable v.psf v.table && grep -c U+00 v.table"}, dir.path);
  EXPECT_EQ(k.status, 0) << k.err;
  // psfgettable writes the font's Unicode table as text and grep -c counts the lines that match,
  // not the matches. Codes 32 to 127 give 127 - 32 + 1 = 96 lines.
  EXPECT_EQ(k.out, "96\n");
}

TEST(FormatsSimpleCommand, BmfontWritesItsPageBesideTheFnt) {
  SKIP_WITHOUT_PXT();
  TempDir dir;
  write_file(dir / "v.pxt", read_file(source_path("tests/fixtures/varied.pxt")));
  const RunResult r = pxt(dir.path, {"convert", "v.pxt", "game.fnt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(dir / "game.fnt"));
  ASSERT_TRUE(fs::is_regular_file(dir / "game_0.png"));
  // netpbm reads the page: white and clear only, so grey with an alpha channel.
  const RunResult p = run_program("/bin/sh", {"-c", "pngtopam -alphapam game_0.png | grep -a -m1 TUPLTYPE"}, dir.path);
  // The PAM header is text followed by binary samples: -a makes grep treat it all as text, and -m1
  // stops at the first match.
  EXPECT_EQ(p.out, "TUPLTYPE GRAYSCALE_ALPHA\n") << p.err;
}

TEST(FormatsSimpleCommand, AFontTooLargeForHexIsRefusedByName) {
  SKIP_WITHOUT_PXT();
  TempDir dir;
  write_file(dir / "v.pxt", read_file(source_path("tests/fixtures/varied.pxt")));
  const RunResult r = pxt(dir.path, {"convert", "v.pxt", "v.hex"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("v.hex: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("up to 32 pixels wide and 16 rows high"), std::string::npos) << r.err;
  // A refusal must not leave an empty or partial output file behind.
  EXPECT_FALSE(fs::exists(dir / "v.hex"));
}

TEST(FormatsSimpleCommand, TheEditorOpensAGzippedConsoleFont) {
  SKIP_WITHOUT_PXT();
  TempDir dir;
  write_file(dir / "console.psf.gz", read_file(CONSOLE_FONT));
  // The script only waits and presses escape, with no save step, yet mine.pxt must exist once the
  // run ends.
  const RunResult r = run_editor(dir.path, "tick 3\nkey esc\n", {"console.psf.gz", "mine.pxt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("left out"), std::string::npos) << r.err;
  const CELL_FONT saved = TEST_FONT_FROM_PXT(read_file(dir / "mine.pxt"));
  EXPECT_EQ(saved.max_y, 16);
  EXPECT_SAME_DRAWN(read_console_font(), saved, "saved by the editor");
}

TEST(FormatsSimpleCommand, TheEditorOpensAGzippedPxtAsPxtReadsIt) {
  SKIP_WITHOUT_PXT();
  TempDir dir;
  const std::vector<unsigned char> plain = read_file(source_path("tests/fixtures/varied.pxt"));
  write_file(dir / "varied.pxt.gz", GZ_DEFLATE(plain));
  const RunResult r = run_editor(dir.path, "tick 3\nkey esc\n", {"varied.pxt.gz", "mine.pxt"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A status of 0 does not show that the font was opened, so the message about a blank start must
  // be absent too.
  EXPECT_EQ(r.err.find("starting a blank font"), std::string::npos) << r.err;
  EXPECT_SAME_DRAWN(TEST_FONT_FROM_PXT(plain), TEST_FONT_FROM_PXT(read_file(dir / "mine.pxt")), "saved by the editor");
}

TEST(FormatsSimpleCommand, WhatThePxtRecordsCutFromAnImportIsListed) {
  SKIP_WITHOUT_PXT();
  TempDir dir;
  // One row high, and an 'A' of 48 rows by 64: PXT's records of 255 bytes hold 28 of its rows.
  std::string yaff = "ascent: 1\ndescent: 0\n\nu+0041:\n";
  // Each row is 64 inked pixels, indented as yaff requires. Of the 48 rows the bottom 28 survive,
  // so the top 20 are lost.
  for (int row = 0; row < 48; row++) yaff += "    " + std::string(64, '@') + "\n";
  write_file(dir / "tall.yaff", std::vector<unsigned char>(yaff.begin(), yaff.end()));
  // The glyph u+0041 is reported by its decimal code, 65. The editor and the info command must use
  // the same words, each after its own prefix.
  const char* cut = "Character 65 cut to its bottom 28 rows to fit the file";
  const RunResult edit = run_editor(dir.path, "tick 3\nkey esc\n", {"tall.yaff", "mine.pxt"});
  ASSERT_EQ(edit.status, 0) << edit.err;
  EXPECT_NE(edit.err.find(std::string("tall.yaff: ") + cut), std::string::npos) << edit.err;
  // This reads the yaff file and not the saved mine.pxt, so the cut is reported from the import
  // alone.
  const RunResult info = pxt(dir.path, {"info", "tall.yaff"});
  EXPECT_NE(info.out.find(std::string("cut:     ") + cut), std::string::npos) << info.out;
}

}  // namespace
