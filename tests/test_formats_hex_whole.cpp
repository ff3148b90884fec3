// .hex as a whole font: Debian's Unifont reads every glyph and is written back
// line for line; glyphs 8, 16, 24 and 32 wide and codes past U+FFFF survive,
// and unifont's own hex2bdf reads our file as we meant it; narrower glyphs are
// padded and a font off the 16-row cell is noted.
#include "tests/formats_console_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

using Bytes = std::vector<unsigned char>;

// A failed read is recorded but does not stop the test, because a fatal assertion cannot be used
// in a function that returns a value. The caller then goes on with whatever the font holds.
FONT read_hex(const Bytes& bytes) {
  FONT font;
  std::string error;
  EXPECT_EQ(WHOLE_READ("hex", bytes, &font, &error), 0) << error;
  return font;
}

TEST(FormatsHexWhole, UnifontComesBackLineForLine) {
  const Bytes source = read_file("/usr/share/unifont/unifont.hex");
  ASSERT_FALSE(source.empty()) << "the unifont package";
  const FONT font = read_hex(source);
  // Counts newlines, so the comparison relies on the file ending with one. Glyphs and codes must
  // both equal it: one glyph and one code for each line, with nothing merged or dropped.
  const long lines = long(std::count(source.begin(), source.end(), '\n'));
  EXPECT_EQ(long(font.glyphs.size()), lines);
  EXPECT_EQ(long(font.codes.size()), lines);
  // The 16 rows split at the baseline into 14 above and 2 below.
  EXPECT_EQ(font.ascent, 14);
  EXPECT_EQ(font.descent, 2);
  std::vector<std::string> notes;
  const Bytes ours = WHOLE_WRITE("hex", font, &notes);
  EXPECT_TRUE(ours == source) << "Unifont's own lines, in its order";
  // The streamed text is evaluated only when the check fails, which is when there is a first note
  // to show.
  EXPECT_TRUE(notes.empty()) << notes.front();
}

// A glyph's rows as BDF hex lines give them: every BDF row has whole bytes.
struct BDF_GLYPH {
  int width = 0, height = 0, x_off = 0, y_off = 0;
  std::vector<std::string> rows;
};
// Reads just enough BDF to compare glyphs. The first word of a line picks the action, and the code
// and box are held until ENDCHAR files them under the code; a repeated code would replace the
// earlier glyph.
std::map<long, BDF_GLYPH> bdf_glyphs(const fs::path& p) {
  std::map<long, BDF_GLYPH> out;
  std::ifstream in(p);
  std::string line;
  long code = -1;
  BDF_GLYPH g;
  bool bitmap = false;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string key;
    w >> key;
    if (key == "ENCODING") w >> code;
    else if (key == "BBX") w >> g.width >> g.height >> g.x_off >> g.y_off;
    else if (key == "BITMAP") bitmap = true;
    else if (key == "ENDCHAR") {
      // ENDCHAR is tested before the bitmap flag, or it would be stored as a row. Clearing the
      // glyph and the flag keeps rows and header lines from running into the next glyph.
      out[code] = g;
      g = BDF_GLYPH{};
      bitmap = false;
    } else if (bitmap) g.rows.push_back(key);
  }
  return out;
}

TEST(FormatsHexWhole, EveryWidthAndCodeSurvivesAndHex2bdfReadsItAsMeant) {
  FONT font;
  font.ascent = 14;
  font.descent = 2;
  const struct {
    uint32_t code;
    int width;
  } glyphs[] = {{0x41, 8}, {0x4e00, 16}, {0x1f600, 24}, {0x10fffd, 32}};
  for (const auto& [code, width] : glyphs) {
    GLYPH g = GLYPH_BLANK(width, 16);
    // The advance equals a width the format can hold, and the offset of -2 matches the descent, so
    // the writer has nothing to pad or move and must give no notes.
    g.advance = width;
    g.y_off = -2;
    // Puts one pixel in each row at a column that shifts with row and code: for U+0041 at width 8,
    // row 0 gets column 1 and row 1 gets column 6. Swapped rows or mirrored digits would therefore
    // show.
    for (int y = 0; y < 16; y++) GLYPH_SET(g, (y * 5 + int(code)) % width, y, true);
    // Inks the last column, so a width cut short loses a pixel.
    GLYPH_SET(g, width - 1, 0, true);
    FONT_ADD_GLYPH(&font, std::move(g), code);
  }
  FONT_INDEX(&font);
  std::vector<std::string> notes;
  const Bytes ours = WHOLE_WRITE("hex", font, &notes);
  EXPECT_TRUE(notes.empty()) << notes.front();
  const std::string text(ours.begin(), ours.end());
  EXPECT_NE(text.find("\n10FFFD:"), std::string::npos) << text;
  EXPECT_SAME_GLYPHS(font, read_hex(ours), "four widths");

  // Comes after the check with our own reader, so that part has run even where the outside tool is
  // absent.
  if (!fs::exists("/usr/bin/hex2bdf")) GTEST_SKIP() << "hex2bdf (unifont-bin) is not installed";
  TempDir dir;
  write_file(dir / "ours.hex", ours);
  const RunResult r = run_program("/bin/sh", {"-c", "hex2bdf ours.hex > ours.bdf"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::map<long, BDF_GLYPH> theirs = bdf_glyphs(dir / "ours.bdf");
  ASSERT_EQ(theirs.size(), 4u);
  for (const auto& [code, width] : glyphs) {
    SCOPED_TRACE(code);
    const BDF_GLYPH& b = theirs.at(long(code));
    EXPECT_EQ(b.width, width);
    EXPECT_EQ(b.height, 16);
    EXPECT_EQ(b.y_off, -2);
    const GLYPH& g = *FONT_GLYPH(font, code);
    ASSERT_EQ(b.rows.size(), 16u);
    // Each digit holds four pixels, the leftmost in the high bit: x 6 is in digit 1, shifted right
    // by 1.
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < width; x++)
        EXPECT_EQ((std::stoul(b.rows[size_t(y)].substr(size_t(x / 4), 1), nullptr, 16) >> (3 - x % 4)) & 1,
                  GLYPH_INK(g, x, y) ? 1u : 0u);
  }
}

TEST(FormatsHexWhole, NarrowerGlyphsArePaddedAndAFontOffTheCellIsNoted) {
  struct CASE {
    int ascent, descent, advance, x_off;
    const char* note;  // nullptr: none
    int width;         // the width written
  };
  // The advance chooses the written width, not the 4-pixel bitmap: 5 goes up to 8, and 17 passes
  // 16 and goes up to 24. The last three rows use an advance of 8, which needs no padding, so
  // their notes come from the drop, the height and the ink left of the origin.
  const CASE cases[] = {
      {14, 2, 5, 0, "1 glyph padded to the 8, 16, 24 or 32 pixels", 8},
      {14, 2, 17, 0, "1 glyph padded", 24},
      {12, 4, 8, 0, "the font's drop is 4 rows; .hex puts the baseline 2 rows above the bottom", 8},
      {10, 2, 8, 0, "the font's height of 12 rows becomes the 16 rows of .hex", 8},
      {14, 2, 8, -1, "1 glyph with ink left of the origin is moved right", 8},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.note);
    FONT font;
    font.ascent = c.ascent;
    font.descent = c.descent;
    GLYPH g = GLYPH_BLANK(4, 16);
    g.advance = c.advance;
    g.x_off = c.x_off;
    // Sets the bitmap's lowest row on the font's line bottom whatever the descent, so its row 15
    // should land on the cell's row 15 in each case.
    g.y_off = -c.descent;
    GLYPH_SET(g, 0, 15, true);
    FONT_ADD_GLYPH(&font, std::move(g), 'A');
    std::vector<std::string> notes;
    const Bytes ours = WHOLE_WRITE("hex", font, &notes);
    EXPECT_TRUE(WHOLE_NOTES_MENTION(notes, c.note)) << (notes.empty() ? "" : notes.front());
    // Five characters for the code and colon, the digits, and a newline: width 8 gives 5 + 32 + 1
    // = 38 bytes, width 24 gives 5 + 96 + 1 = 102.
    EXPECT_EQ(ours.size(), 5 + size_t(c.width) * 16 / 4 + 1);
    // The ink stays on the bottom row, the line bottom.
    const FONT back = read_hex(ours);
    EXPECT_TRUE(GLYPH_INK(back.glyphs.at(0), 0, 15));
  }
  // Taller than 16 rows, or ink past 32 columns: refused, as .hex cannot hold it.
  FONT tall;
  // The glyph itself has 16 rows and would fit; it is the font's height of 15 + 2 = 17 that has to
  // be refused.
  tall.ascent = 15;
  tall.descent = 2;
  FONT_ADD_GLYPH(&tall, GLYPH_BLANK(8, 16), 'A');
  std::vector<FORMAT_FILE> files;
  std::string error;
  EXPECT_EQ(FORMAT_NAMED("hex")->write(tall, "out", FORMAT_OPTIONS{}, &files, &error), -1);
  EXPECT_NE(error.find("the font is 17 rows high; .hex holds glyphs up to 32 pixels wide and 16 rows high"),
            std::string::npos)
      << error;
}

}  // namespace
