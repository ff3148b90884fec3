// The pxt command: its usage, its refusals, and files it must never harm;
// clear messages for broken, oversized and unreadable fonts.
#include "tests/formats_support.h"
#include "formats/gzip.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace formats_test;

namespace {

// A small BDF with the given line, one glyph line for 'A' (and any extra text before ENDFONT).
std::string bdf(int ascent, int descent, const std::string& glyph_a, const std::string& extra = "", int chars = 1) {
  // The font's bounding box stays 8 by 8 from -1 whatever the ascent and descent, so a test can
  // make the line height absurd and leave all else well formed. `chars` is written as given: a
  // caller that passes glyphs in `extra` must count them in, GOOD_A included.
  return "STARTFONT 2.1\nFONT test\nSIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 -1\nSTARTPROPERTIES 2\nFONT_ASCENT " +
         std::to_string(ascent) + "\nFONT_DESCENT " + std::to_string(descent) + "\nENDPROPERTIES\nCHARS " +
         std::to_string(chars) + "\n" + glyph_a + extra + "ENDFONT\n";
}
// Five columns by seven rows standing on the baseline, advance 6. Each row is one hex byte with
// its leftmost pixel in the top bit: 20 inks the third column, F8 all five.
const std::string GOOD_A =
    "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 6 0\nBBX 5 7 0 0\nBITMAP\n20\n50\n88\nF8\n88\n88\n88\nENDCHAR\n";

std::string text_of(const fs::path& p) {
  const std::vector<uint8_t> b = read_file(p);
  return std::string(b.begin(), b.end());
}

TEST(PxtCommand, UsageErrorsExitTwoWithAHint) {
  // None of the files named here exists. A run that opened its input before checking its arguments
  // would fail over the missing file instead of giving status 2 and the hint, so these cases also
  // hold pxt to checking the arguments first.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frob"},
      {"convert", "a.bdf"},
      {"convert", "a.bdf", "b.pxt", "c"},
      {"convert", "a.bdf", "b.pxt", "--bogus"},
      {"convert", "a.bdf", "b.pxt", "--size"},
      {"convert", "a.bdf", "b.pxt", "--size", "0"},
      {"convert", "a.bdf", "b.pxt", "--cell", "8by8"},
      {"convert", "a.bdf", "b.pxt", "--from", "nope"},
      {"info", "a.bdf", "--to", "bdf"},
      {"render", "a.bdf", "Hi"},
      {"render", "a.bdf", "Hi", "-o", "x.png", "--fg", "purple"},
      {"sheet", "a.bdf", "-o", "x.png", "--scale", "99"},
  };
  // One folder serves all the cases and must be empty after each, so a file left behind is blamed
  // on the first command that left it.
  TempDir dir;
  for (const auto& args : cases) {
    const RunResult r = run_pxt(dir.path, args);
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    EXPECT_EQ(r.status, 2) << joined;
    EXPECT_NE(r.err.find("Try 'pxt --help'"), std::string::npos) << joined << r.err;
    EXPECT_TRUE(fs::is_empty(dir.path)) << joined << " left a file";
  }
}

TEST(PxtCommand, HelpAndVersion) {
  TempDir dir;
  for (const char* h : {"-h", "--help"}) {
    const RunResult r = run_pxt(dir.path, {h});
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 matches only at the very start, so nothing may be printed before the
    // usage.
    EXPECT_EQ(r.out.rfind("Usage: pxt convert", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("bdf"), std::string::npos);
    // After a command too, the same text with the formats.
    const RunResult after = run_pxt(dir.path, {"convert", h});
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.out, r.out);
  }
  const RunResult v = run_pxt(dir.path, {"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, std::string("pxt ") + PXT_EDIT_VERSION + "\n");
}

TEST(PxtCommand, DoubleDashLetsANameStartWithADash) {
  TempDir dir;
  write_text(dir / "-font.bdf", bdf(7, 1, GOOD_A));
  // After "--" both names are taken as files, the output as well as the input, though each begins
  // with a dash.
  const RunResult r = run_pxt(dir.path, {"convert", "--", "-font.bdf", "-out.pxt"});
  ASSERT_EQ(r.status, 0) << r.err;
  CELL_FONT f;
  std::string error;
  ASSERT_EQ(FONT_READ((dir / "-out.pxt").c_str(), nullptr, FORMAT_OPTIONS{}, &f, nullptr, &error), 0) << error;
  // The line is ascent plus descent, 7 + 1 = 8 rows.
  EXPECT_EQ(f.max_y, 8);
  EXPECT_EQ(FONT_WIDTH(f, 'A'), 6);
  EXPECT_EQ(FONT_HEIGHT(f, 'A'), 8);  // 7 rows above the baseline, 1 below
}

TEST(PxtCommand, OutputsThatAreNotRegularFilesAreRefusedAndTheInputIsNeverWritten) {
  TempDir dir;
  write_file(dir / "in.pxt", read_file(source_path("tests/fixtures/varied.pxt")));
  // Kept to compare with after all the cases: a refusal with the right message is not enough if
  // the input was already truncated.
  const std::vector<uint8_t> before = read_file(dir / "in.pxt");
  fs::create_directory(dir / "folder.bdf");
  // Opening a FIFO for writing waits until something reads it, so pxt has to refuse it by its file
  // type and not by trying to open it.
  ASSERT_EQ(mkfifo((dir / "pipe.bdf").c_str(), 0644), 0);
  // A second name for the input: comparing the two names as text would not find that they are one
  // file.
  fs::create_symlink("in.pxt", dir / "link.pxt");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"convert", "in.pxt", "folder.bdf"}, "folder.bdf: exists and is not a regular file"},
      {{"convert", "in.pxt", "pipe.bdf"}, "pipe.bdf: exists and is not a regular file"},
      {{"sheet", "in.pxt", "-o", "folder.bdf"}, "folder.bdf: exists and is not a regular file"},
      {{"convert", "in.pxt", "in.pxt"}, "in.pxt: is the input file"},
      {{"convert", "in.pxt", "link.pxt"}, "link.pxt: is the input file"},
      {{"render", "in.pxt", "A", "-o", "in.pxt"}, "in.pxt: is the input file"},
      {{"sheet", "in.pxt", "-o", "link.pxt"}, "link.pxt: is the input file"},
      {{"convert", "in.pxt", "out.xyz"}, "out.xyz: no format to write is known by this name"},
  };
  for (const Case& c : cases) {
    const RunResult r = run_pxt(dir.path, c.args);
    // Status 1, not the 2 of a usage error: these command lines are well formed, and it is the
    // files they name that are refused.
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_TRUE(read_file(dir / "in.pxt") == before);
  EXPECT_TRUE(fs::is_directory(dir / "folder.bdf"));
  // The unknown extension is refused before an output file is made.
  EXPECT_FALSE(fs::exists(dir / "out.xyz"));
  // A link to a regular file is written through, the link kept.
  write_text(dir / "real.bdf", "old");
  fs::create_symlink("real.bdf", dir / "to_real.bdf");
  const RunResult ok = run_pxt(dir.path, {"convert", "in.pxt", "to_real.bdf"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  // Both halves matter: replacing the link by a new file would pass the check on real.bdf's name
  // but break the link, and writing elsewhere would leave "old" in real.bdf.
  EXPECT_TRUE(fs::is_symlink(dir / "to_real.bdf"));
  EXPECT_EQ(text_of(dir / "real.bdf").rfind("STARTFONT 2.1\n", 0), 0u);
}

TEST(PxtCommand, AWriterFileBesideTheOutputNeverOverwritesTheInput) {
  TempDir dir;
  // A PNG sheet named as BMFont names the page of sheet.fnt.
  std::string error;
  // The input is itself made by the PNG writer, so the conversion has a readable sheet and can
  // only fail over the names.
  ASSERT_EQ(FONT_WRITE((dir / "sheet_0.png").c_str(), nullptr, edge_font(), FORMAT_OPTIONS{}, &error), 0) << error;
  const std::vector<uint8_t> before = read_file(dir / "sheet_0.png");
  // The output named here, sheet.fnt, is not the input; the clash is with the page the bmfont
  // writer puts beside it. The check must therefore cover every file a writer produces, not only
  // the one on the command line.
  const RunResult r = run_pxt(dir.path, {"convert", "sheet_0.png", "sheet.fnt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("sheet_0.png: is the input file; the input is never written"), std::string::npos) << r.err;
  EXPECT_TRUE(read_file(dir / "sheet_0.png") == before);
  // The .fnt is missing too, so a refusal over one file of the set leaves none of the others
  // behind.
  EXPECT_FALSE(fs::exists(dir / "sheet.fnt"));
}

TEST(PxtCommand, TrueTypeFamilyComesFromTheInputsNameWhenNeitherOptionNorFontGivesOne) {
  TempDir dir;
  // Both endings have to come off for the family: "Tiny Pixels.pxt.gz" gives "Tiny Pixels", the
  // space kept.
  write_file(dir / "Tiny Pixels.pxt.gz", GZ_DEFLATE(read_file(source_path("tests/fixtures/varied.pxt"))));
  const RunResult r = run_pxt(dir.path, {"convert", "Tiny Pixels.pxt.gz", "out.ttf"});
  ASSERT_EQ(r.status, 0) << r.err;
  // fontconfig's own scanner reads the family, so the TrueType file is judged by a reader other
  // than pxt. The test needs fc-scan at this path.
  const RunResult scan = run_program("/usr/bin/fc-scan", {"--format", "%{family}", "out.ttf"}, dir.path);
  EXPECT_EQ(scan.out, "Tiny Pixels") << scan.err;
}

TEST(PxtCommand, BrokenOversizedAndUnreadableFontsNameTheFileAndTheReason) {
  TempDir dir;
  const std::string good = bdf(7, 1, GOOD_A);
  write_text(dir / "truncated.bdf", good.substr(0, good.size() / 2));
  // Each number is the largest a signed 32-bit int holds. Their sum, 4294967294, does not fit one,
  // and the message expected below shows it was added up in a wider type.
  write_text(dir / "giant.bdf", bdf(2147483647, 2147483647, GOOD_A));
  // A row of 2,000,000,000 pixels takes 250,000,000 bytes, and 2,000,000,000 such rows make 5 *
  // 10^17 bytes, the 476837158203 MiB of the message. The claim has to be worked out and refused
  // before anything is allocated for it.
  write_text(dir / "huge.bdf", bdf(7, 1,
                                   "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 6 0\nBBX 2000000000 2000000000 0 0\n"
                                   "BITMAP\n80\nENDCHAR\n"));
  write_text(dir / "malformed.bdf", "STARTFONT 2.1\nthis is no font\n");
  write_text(dir / "empty.bdf", "");
  write_text(dir / "unknown.dat", "hello");
  // 3,000 boxes of 4000 by 131 pixels and no rows: 187 MiB of bitmaps claimed by a small file.
  std::string boxes;
  // A row of 4000 pixels is 500 bytes, so a box is 500 * 131 = 65,500 bytes and 3000 of them are
  // 196,500,000, or 187 MiB. No single box is over the limit; only their sum is. The codes start
  // at 200, clear of the 65 of GOOD_A.
  for (int i = 0; i < 3000; i++)
    boxes += "STARTCHAR g\nENCODING " + std::to_string(200 + i) + "\nSWIDTH 500 0\nDWIDTH 6 0\nBBX 4000 131 0 0\nBITMAP\nENDCHAR\n";
  // 3001 counts the 3000 boxes and the 'A' before them, so CHARS agrees with the glyphs and the
  // size is the only thing to refuse.
  write_text(dir / "boxes.bdf", bdf(7, 1, GOOD_A, boxes, 3001));
  // 129 MiB of zeros in a small gzip file.
  write_file(dir / "bomb.pxt.gz", GZ_DEFLATE(std::vector<unsigned char>((size_t(129) << 20), 0)));
  fs::create_directory(dir / "folder.bdf");
  // Reading from a FIFO that nobody writes to would wait, so as an input too it has to be told by
  // its type.
  ASSERT_EQ(mkfifo((dir / "pipe.bdf").c_str(), 0644), 0);
  struct Case {
    const char* file;
    const char* reason;
  };
  // The reasons are pieces of the messages, searched for and not compared whole. missing.bdf is
  // the one name here that is never created.
  const Case cases[] = {
      {"truncated.bdf", "it cannot be read as a BDF font (truncated or malformed); it has no CHARS or ENDFONT line"},
      {"malformed.bdf", "it cannot be read as a BDF font (truncated or malformed); it has no FONT or SIZE or"},
      {"huge.bdf", "its glyphs' boxes claim 476837158203 MiB of bitmaps, more than 128"},
      {"giant.bdf", "its line is 4294967294 rows high (ascent 2147483647, descent 2147483647)"},
      {"boxes.bdf", "its glyphs' boxes claim 187 MiB of bitmaps, more than 128"},
      {"bomb.pxt.gz", "gzip: decompresses to more than 128 MiB"},
      {"empty.bdf", "the file is empty"},
      {"unknown.dat", "not a font format pxt reads"},
      {"missing.bdf", "No such file or directory"},
      {"folder.bdf", "is a directory, not a font file"},
      {"pipe.bdf", "is not a regular file"},
  };
  for (const Case& c : cases) {
    for (const char* command : {"convert", "info"}) {
      std::vector<std::string> args = {command, c.file};
      // Only convert takes an output; a second name would make info a usage error, with status 2.
      if (std::string(command) == "convert") args.push_back("out.pxt");
      const RunResult r = run_program(build_path("pxt"), args, dir.path, {}, 20);
      EXPECT_EQ(r.status, 1) << command << " " << c.file << r.err;
      // The two streams are joined because the commands do not report on the same one: info prints
      // a font's problems on standard output.
      const std::string said = r.err + r.out;
      EXPECT_NE(said.find(std::string(c.file) + ": "), std::string::npos) << command << ": " << said;
      EXPECT_NE(said.find(c.reason), std::string::npos) << command << ": " << said;
    }
  }
  // Checked once after the loop, as every convert above names the same output: not one of them may
  // have created it.
  EXPECT_FALSE(fs::exists(dir / "out.pxt"));
}

TEST(PxtCommand, InfoReportsTheFontAndWhatTheEditorWouldRefuse) {
  TempDir dir;
  write_file(dir / "v.pxt", read_file(source_path("tests/fixtures/varied.pxt")));
  RunResult r = run_pxt(dir.path, {"info", "v.pxt"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The values expected come from the fixture read directly, not from pxt's output, so the height
  // and drop printed are checked against a second source.
  const CELL_FONT f = read_pxt_fixture("varied.pxt");
  EXPECT_NE(r.out.find("format:  pxt\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("height:  " + std::to_string(f.max_y) + " rows\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("drop:    " + std::to_string(f.drop) + " rows\n"), std::string::npos) << r.out;
  // One byte short: the loader's own message.
  std::vector<uint8_t> bytes = read_file(dir / "v.pxt");
  // The header and the size tables stay as they were; only the length no longer agrees with them.
  bytes.pop_back();
  write_file(dir / "short.pxt", bytes);
  r = run_pxt(dir.path, {"info", "short.pxt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("problem: short.pxt: File size mismatch in load_pxt"), std::string::npos) << r.out;
}

// A picture that cannot be written says why, as the editor's save does.
TEST(PxtCommand, APictureThatCannotBeWrittenSaysWhy) {
  TempDir dir;
  std::string error;
  ASSERT_EQ(FONT_WRITE((dir / "f.pxt").c_str(), nullptr, edge_font(), FORMAT_OPTIONS{}, &error), 0) << error;
  // The folders no/such do not exist, so creating the picture fails in the system, and the message
  // must give the path as typed together with the system's reason.
  const RunResult r = run_pxt(dir.path, {"render", "f.pxt", "A", "-o", "no/such/t.png"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("no/such/t.png: cannot be written: No such file or directory"), std::string::npos) << r.err;
}

TEST(PxtCommand, InfoListsEveryProblemOfAPxtFileNotOnlyTheFirst) {
  TempDir dir;
  std::vector<uint8_t> bytes = read_file(source_path("tests/fixtures/varied.pxt"));
  // Two bytes come first, then 96 widths, then 96 heights, each table indexed by code minus 32.
  // '!' is 33, so its width is at 2 + 1; '(' is 40, so its height is at 2 + 96 + 8.
  bytes[2 + 1] = 70;        // '!' 70 pixels wide
  bytes[2 + 96 + 8] = 60;   // '(' 60 rows high
  bytes.pop_back();         // and the file one byte short
  write_file(dir / "bad.pxt", bytes);
  const RunResult r = run_pxt(dir.path, {"info", "bad.pxt"});
  EXPECT_EQ(r.status, 1);
  // All three are looked for in the output of one run: stopping at the first problem found would
  // miss the other two.
  for (const char* problem : {"problem: bad.pxt: Character 33 is 70 pixels wide, more than 64",
                              "problem: bad.pxt: Character 40 is 60 rows high, more than 48",
                              "problem: bad.pxt: File size mismatch in load_pxt"})
    EXPECT_NE(r.out.find(problem), std::string::npos) << problem << " in\n" << r.out;
  // Each said once.
  EXPECT_EQ(r.out.find("Character 33"), r.out.rfind("Character 33")) << r.out;
}

// On the command line the two characters \n end a line as a newline does; on
// standard input they are drawn as they are (a backslash, then an n).
TEST(PxtCommand, RenderTakesATypedBackslashNAsANewLineOnlyOnTheCommandLine) {
  TempDir dir;
  std::string error;
  ASSERT_EQ(FONT_WRITE((dir / "f.pxt").c_str(), nullptr, edge_font(), FORMAT_OPTIONS{}, &error), 0) << error;
  // In C++ source "A\\nA" is four characters: A, a backslash, n, A. The next run passes a real
  // newline, and the two pictures must agree byte for byte.
  ASSERT_EQ(run_pxt(dir.path, {"render", "f.pxt", "A\\nA", "-o", "typed.png"}).status, 0);
  ASSERT_EQ(run_pxt(dir.path, {"render", "f.pxt", "A\nA", "-o", "real.png"}).status, 0);
  const std::vector<uint8_t> typed = read_file(dir / "typed.png"), real = read_file(dir / "real.png");
  EXPECT_EQ(typed, real);
  // printf with '%s' passes its argument on unchanged, so pxt reads the backslash and the n
  // themselves. With '%s' left out, printf would turn them into a newline and the test would prove
  // nothing.
  const RunResult in = run_program(
      "/bin/sh", {"-c", "printf '%s' 'A\\nA' | " + build_path("pxt").string() + " render f.pxt - -o in.png"}, dir.path);
  ASSERT_EQ(in.status, 0) << in.err;
  // A line is 48 rows high, so a picture of two lines would be 96.
  EXPECT_EQ(read_png(dir / "in.png").height, 48);  // one line
}

TEST(PxtCommand, RenderDrawsWithTheEditorsRendererColourEscapesAndLines) {
  TempDir dir;
  const CELL_FONT f = edge_font();
  std::string error;
  ASSERT_EQ(FONT_WRITE((dir / "f.pxt").c_str(), nullptr, f, FORMAT_OPTIONS{}, &error), 0) << error;
  // Byte 7f followed by 04 switches the ink to colour 4 from there on. The literal is split before
  // the second A because A is a hex digit: "\x04A" would be read as one escape.
  const RunResult r = run_pxt(dir.path, {"render", "f.pxt", "A\x7f\x04" "A\nA", "-o", "t.png", "--fg", "2", "--bg", "white"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Shot s = read_png(dir / "t.png");
  ASSERT_EQ(s.plte.size(), 16u);
  EXPECT_EQ(s.plte[4], (std::array<uint8_t, 3>{170, 0, 0}));
  const int wa = FONT_WIDTH(f, 'A');
  // An edge font's ink may run past its advance, so the picture's width cannot be taken from the
  // advance alone.
  int ink_end = 0;  // one past A's last inked column
  for (int x = 0; x < 64; x++)
    for (int row = 0; row < 48; row++)
      if (FONT_PIXEL(f, 'A', x, row)) ink_end = std::max(ink_end, x + 1);
  // The first line holds two A's: the second starts at wa and its ink ends at wa + ink_end. With
  // wa = 8 and ink_end = 10 that is 18 columns, not 16; if the ink stays within the advance, 2 *
  // wa decides.
  ASSERT_EQ(s.width, std::max(2 * wa, wa + ink_end));
  ASSERT_EQ(s.height, 2 * 48);
  // Each A drawn as its cell holds it: the first in green, the second in red
  // (drawn after, over the first's overhang), the second line red too.
  for (int y = 0; y < s.height; y++)
    for (int x = 0; x < s.width; x++) {
      const int row = y % 48;
      // x runs on across the second A, so the first needs a bound of its own; the second's x - wa
      // is bounded by the edge of the picture.
      const bool first = y < 48 && x < FONT_DRAWN_WIDTH(wa) && FONT_PIXEL(f, 'A', x, row);
      const bool second = y < 48 && x >= wa && FONT_PIXEL(f, 'A', x - wa, row);
      const bool line2 = y >= 48 && x < FONT_DRAWN_WIDTH(wa) && FONT_PIXEL(f, 'A', x, row);
      // The order follows the painting: where the first A's overhang meets the second A, red was
      // drawn last and wins. The second line is red as well, since the colour set by the escape
      // lasts past the newline. Colour 15 is the white background.
      const int want = second || line2 ? 4 : first ? 2 : 15;
      ASSERT_EQ(s.at(x, y), want) << x << "," << y;
    }
  // Standard input, scaled.
  const RunResult in = run_program("/bin/sh", {"-c", build_path("pxt").string() + " render f.pxt - -o s.png --scale 3 < /dev/null; printf A | " +
                                                        build_path("pxt").string() + " render f.pxt - -o s.png --scale 3"},
                                   dir.path);
  ASSERT_EQ(in.status, 0) << in.err;
  const Shot s3 = read_png(dir / "s.png");
  // The scale multiplies the finished width, overhang included.
  EXPECT_EQ(s3.width, 3 * std::max(wa, ink_end));
  EXPECT_EQ(s3.height, 3 * 48);
}

TEST(PxtCommand, SheetChartsEveryCharacter) {
  TempDir dir;
  write_file(dir / "v.pxt", read_file(source_path("tests/fixtures/varied.pxt")));
  const RunResult r = run_pxt(dir.path, {"sheet", "v.pxt", "-o", "s.png", "--scale", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Shot s = read_png(dir / "s.png");
  // At scale 2 each pixel becomes two columns, so an odd width would mean that something was drawn
  // unscaled.
  EXPECT_EQ(s.width % 2, 0);
  // Ink, labels, baseline and width bars all show.
  std::array<int, 16> seen{};
  // The picture is counted by palette index and not by place, so the chart's layout can change
  // without breaking this test.
  for (uint8_t i : s.index) seen[i]++;
  for (int colour : {0, 1, 2, 7, 12, 15}) EXPECT_GT(seen[size_t(colour)], 0) << colour;
}

TEST(PxtCommand, ConvertListsWhatTheInputHadToCut) {
  TempDir dir;
  // A glyph reaching 2 columns left of its origin.
  write_text(dir / "left.bdf",
             bdf(7, 1, "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 6 0\nBBX 4 1 -2 0\nBITMAP\nF0\nENDCHAR\n"));
  // The box starts at column -2 and F0 inks all four of its columns, -2 to 1. The two left of 0
  // have no place in a cell.
  const RunResult r = run_pxt(dir.path, {"convert", "left.bdf", "out.pxt"});
  // A cut is reported but is no failure: the file is written and the status stays 0.
  EXPECT_EQ(r.status, 0) << r.err;
  // The whole font reads as it is; the PXT writer cuts what no cell holds, and says so.
  EXPECT_NE(r.err.find("pxt: out.pxt: pxt: character 65 ('A'): 2 ink pixels left of the origin cut"), std::string::npos)
      << r.err;
}

TEST(EditorImport, ABdfNamedAtStartIsEditedAndWrittenAsPxt) {
  TempDir dir;
  const CELL_FONT src = read_pxt_fixture("varied.pxt");
  std::string error;
  ASSERT_EQ(FONT_WRITE((dir / "font.bdf").c_str(), nullptr, src, FORMAT_OPTIONS{}, &error), 0) << error;
  // The script only lets time pass and presses Esc, with no edit between, so the saved file must
  // equal the source font's own PXT bytes.
  RunResult r = run_editor(dir.path, "tick 3\nkey esc\n", {"font.bdf", "mine.pxt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(read_file(dir / "mine.pxt") == FONT_TO_PXT(src, nullptr));
  // What an import cuts is listed before the run.
  write_text(dir / "left.bdf",
             bdf(7, 1, "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 6 0\nBBX 4 1 -2 0\nBITMAP\nF0\nENDCHAR\n"));
  r = run_editor(dir.path, "tick 3\nkey esc\n", {"left.bdf", "left.pxt"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The editor names the input and its format here, where convert names the output: the editor
  // cuts as it reads the font into cells, convert only when the PXT is written.
  EXPECT_NE(r.err.find("left.bdf: bdf: character 65 ('A'): 2 ink pixels left of the origin cut"), std::string::npos) << r.err;
  CELL_FONT back;
  ASSERT_EQ(FONT_FROM_PXT(read_file(dir / "left.pxt"), &back, &error), 0) << error;
  // The advance is kept as the BDF gives it; losing ink on the left does not narrow the cell.
  EXPECT_EQ(FONT_WIDTH(back, 'A'), 6);
  // The line's lowest row is the cell's row 47 and the descent is 1, so the row standing on the
  // baseline is 46. Of the ink in columns -2 to 1, columns 0 and 1 are left where they were; had
  // the glyph been shifted right to fit, column 2 would be inked.
  EXPECT_TRUE(FONT_PIXEL(back, 'A', 0, 46) && FONT_PIXEL(back, 'A', 1, 46) && !FONT_PIXEL(back, 'A', 2, 46));
  // A broken BDF ends the run before it starts, naming the file.
  write_text(dir / "bad.bdf", "STARTFONT 2.1\nno font\n");
  r = run_editor(dir.path, "tick 3\nkey esc\n", {"bad.bdf", "bad.pxt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.bdf: it cannot be read as a BDF font"), std::string::npos) << r.err;
  // The PXT named on the command line must not appear when the import fails, not even as a blank
  // font.
  EXPECT_FALSE(fs::exists(dir / "bad.pxt"));
}

}  // namespace
