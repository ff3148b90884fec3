// yaff: every font comes back exactly (widths, heights, font height, drop and
// every drawn pixel); yaff written by hand in each of the format's forms reads
// as its labels, bearings and shifts say; what no cell holds is cut and noted;
// malformed text is refused with its line.
#include "tests/formats_simple_support.h"

#include <gtest/gtest.h>

namespace {

// Feeds text straight from memory to the yaff reader, so a test can pass input the writer would
// not produce. Returns the reader's result, 0 when the font was read and -1 when it was refused,
// with the reason left in *error.
int read_yaff(const std::string& text, CELL_FONT* font, std::string* error) {
  const std::vector<unsigned char> bytes(text.begin(), text.end());
  return FORMAT_READ_CELLS(*FORMAT_NAMED("yaff"), bytes, FORMAT_OPTIONS{}, font, error);
}

TEST(FormatsYaff, EveryFontComesBackExactly) {
  for (const auto& [name, font] : TEST_ROUND_TRIP_FONTS()) {
    SCOPED_TRACE(name);
    const TEST_TRIP t = TEST_WRITE_READ("yaff", font);
    // The write is asserted before the read and both before any comparison, so a failed step stops
    // with its own error and files[0] is not touched without a written file.
    ASSERT_EQ(t.write_rv, 0) << t.error;
    ASSERT_EQ(t.read_rv, 0) << t.error;
    EXPECT_EQ(t.back.max_y, font.max_y);
    EXPECT_EQ(t.back.drop, font.drop);
    // Sizes are compared apart from pixels, since a blank column or row at a glyph's edge has no
    // ink to show it was lost.
    for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
      EXPECT_EQ(FONT_WIDTH(t.back, c), FONT_WIDTH(font, c)) << c;
      EXPECT_EQ(FONT_HEIGHT(t.back, c), FONT_HEIGHT(font, c)) << c;
    }
    EXPECT_SAME_DRAWN(font, t.back, name);
    // Neither direction may leave a note: a note would mean something was cut or left out on the
    // way.
    EXPECT_TRUE(t.files[0].notes.empty()) << TEST_JOINED(t.files[0].notes);
    EXPECT_TRUE(t.back.notes.empty()) << TEST_JOINED(t.back.notes);
    EXPECT_EQ(t.back.name, font.name);
  }
}

TEST(FormatsYaff, WritesUnicodeLabelsRowsAndBearings) {
  CELL_FONT font;
  font.max_y = 3;
  font.drop = 1;
  font.name = "Tiny";
  // Cells stand on row 47, so a height of 2 covers rows 46 and 47; with a drop of 1 the baseline
  // lies between them.
  FONT_SET_SIZE(font, 'A', 4, 2);
  FONT_SET_PIXEL(font, 'A', 1, 46, true);
  FONT_SET_PIXEL(font, 'A', 0, 47, true);
  FONT_SET_SIZE(font, 'B', 3, 1);
  FONT_SET_PIXEL(font, 'B', 5, 47, true);  // past its width, drawn all the same
  FONT_SET_SIZE(font, ' ', 3, 0);
  const TEST_TRIP t = TEST_WRITE_READ("yaff", font);
  ASSERT_EQ(t.write_rv, 0);
  const std::string text(t.files[0].bytes.begin(), t.files[0].bytes.end());
  EXPECT_NE(text.find("\nname: Tiny\n"), std::string::npos) << text;
  // The line of 3 rows splits at the drop: 3 - 1 = 2 above the baseline, 1 below.
  EXPECT_NE(text.find("\nascent: 2\ndescent: 1\n"), std::string::npos) << text;
  // Glyph rows start at the line bottom, one row under the baseline, hence a single -1 for the
  // whole font.
  EXPECT_NE(text.find("\nshift-up: -1\n"), std::string::npos) << text;
  // A fills its width of 4 and needs no bearing. B's ink at column 5 forces a row of 6 columns, so
  // a right bearing of 3 - 6 = -3 restores its advance of 3.
  EXPECT_NE(text.find("\nu+0041:\n    .@..\n    @...\n\nu+0042:\n    .....@\n\n    right-bearing: -3\n"),
            std::string::npos)
      << text;
  // A glyph without rows is written as a lone dash, and its whole advance of 3 moves into the
  // right bearing.
  EXPECT_NE(text.find("\nu+0020:\n    -\n\n    right-bearing: 3\n"), std::string::npos) << text;
}

// Two tests read this text, and the widths, rows and notes expected below are worked out from it,
// so an edit here changes those numbers. Property names vary in case and in underscore or hyphen
// on purpose.
constexpr const char* HAND_WRITTEN = R"(# written by hand, in the forms people use
name: Hand
Family_Name: ignored, a property all the same
family: Hand Sans
ascent: 4
descent: 2
left-bearing: 1
notice:
    two lines
    of notice

u+0041:
'A':
    .@.
    @.@
    @@@
    @.@

    right-bearing: 1

0x42:
    @@.
    @.@
    @@.

    shift-up: -2

'C':
    .@@
    @..

    Shift_Up: 1
    left-bearing: -1

67:
    @@@@

D:
    @

latin_e:
    @@@@@@

u+0046, u+0301:
    @@

u+0020:
    -

    right-bearing: 2
)";

TEST(FormatsYaff, HandWrittenFormsReadAsTheirLabelsAndMetricsSay) {
  CELL_FONT font;
  std::string error;
  ASSERT_EQ(read_yaff(HAND_WRITTEN, &font, &error), 0) << error;
  EXPECT_EQ(font.max_y, 6);
  EXPECT_EQ(font.drop, 2);
  // The family property wins over name, and Family_Name does not replace it.
  EXPECT_EQ(font.name, "Hand Sans");
  // 'A': left-bearing 1 (global) + 3 columns + 1: advance 5, standing on the baseline.
  EXPECT_EQ(FONT_WIDTH(font, 'A'), 5);
  // Four rows of ink plus the two blank descent rows: ink covers rows 42 to 45, and the cell
  // reaches down to 47.
  EXPECT_EQ(FONT_HEIGHT(font, 'A'), 6);
  EXPECT_TRUE(FONT_PIXEL(font, 'A', 2, 42));   // the top row's middle, one column in
  EXPECT_TRUE(FONT_PIXEL(font, 'A', 1, 45));   // bottom row, left
  EXPECT_FALSE(FONT_PIXEL(font, 'A', 0, 45));  // the bearing
  EXPECT_FALSE(FONT_PIXEL(font, 'A', 1, 46));  // the descent below the baseline is blank
  // 'B' (0x42 is a code) shifted down onto the line bottom.
  EXPECT_EQ(FONT_WIDTH(font, 'B'), 4);
  EXPECT_EQ(FONT_HEIGHT(font, 'B'), 3);
  EXPECT_TRUE(FONT_PIXEL(font, 'B', 1, 47));
  // 'C': global and own bearings add to 0, raised a row above the baseline.
  EXPECT_EQ(FONT_WIDTH(font, 'C'), 3);
  // The baseline row is 45, so a shift of 1 puts the two rows at 43 and 44; counted from 43 to 47
  // that is 5.
  EXPECT_EQ(FONT_HEIGHT(font, 'C'), 5);
  EXPECT_TRUE(FONT_PIXEL(font, 'C', 0, 44));
  EXPECT_TRUE(FONT_PIXEL(font, 'C', 1, 43));
  // "67:" is code 67 too, but the first glyph of a code wins; "D:" is the character.
  EXPECT_EQ(FONT_WIDTH(font, 'D'), 2);
  EXPECT_TRUE(FONT_PIXEL(font, 'D', 1, 45));
  // A tag names no code, a sequence no single character.
  EXPECT_EQ(FONT_WIDTH(font, 'E'), 0);
  EXPECT_EQ(FONT_WIDTH(font, 'F'), 0);
  // No columns, so the advance is the global left bearing 1 plus its own right bearing 2.
  EXPECT_EQ(FONT_WIDTH(font, ' '), 3);
  EXPECT_EQ(FONT_HEIGHT(font, ' '), 0);
  EXPECT_TRUE(TEST_NOTES_MENTION(font.notes, "no glyph for code 33 to 64, 69 to 127")) << TEST_JOINED(font.notes);
  // Of the eight glyphs in the text five land in cells; the second one for code 67, the tag and
  // the sequence make the 3.
  EXPECT_TRUE(TEST_NOTES_MENTION(font.notes, "yaff: 3 glyphs outside 32..127 left out")) << TEST_JOINED(font.notes);
}

TEST(FormatsYaff, WhatNoCellHoldsIsCutAndNoted) {
  struct CASE {
    const char* glyph;
    const char* note;
  };
  // With a descent of 1 an unshifted glyph's bottom row is 46. A shift of -2 puts two rows at 47
  // and 48, so the lower one's 2 pixels go; a shift of 47 lifts the single pixel to row -1. Ten
  // columns with a bearing of -4 advance 6, which draws 8 pixels and loses 2.
  const CASE cases[] = {
      {"    @@\n\n    left-bearing: -1\n", "1 ink pixel left of the origin cut"},
      {"    @@\n    @@\n\n    shift-up: -2\n", "2 ink pixels below the line bottom cut"},
      {"    @@@@@@@@@@\n\n    right-bearing: -4\n", "2 ink pixels past the 8 pixels its width draws cut"},
      {"    @\n\n    right-bearing: 70\n", "advance 71 cut to 64"},
      {"    @\n\n    shift-up: 47\n", "1 ink pixel above the 48-row cell cut"},
  };
  for (const CASE& c : cases) {
    CELL_FONT font;
    std::string error;
    ASSERT_EQ(read_yaff(std::string("ascent: 4\ndescent: 1\nu+0041:\n") + c.glyph, &font, &error), 0) << error;
    // Each case is still read successfully; the loss shows only in the notes, which name the
    // character.
    EXPECT_TRUE(TEST_NOTES_MENTION(font.notes, std::string("yaff: character 65 ('A'): ") + c.note))
        << c.glyph << TEST_JOINED(font.notes);
  }
}

TEST(FormatsYaff, MalformedTextIsRefusedWithItsLine) {
  struct CASE {
    std::string text, reason;
  };
  // Lines count from 1, blank ones included. The sizes sit just past a limit of 256 a side, while
  // 1000 + 100 rows break the limit on the line's height, though neither number does alone.
  const CASE cases[] = {
      {"u+0041:\n    @@.\n    @.\n", "line 3: ragged glyph rows"},
      {"u+0041:\n    @@\n      @@\n", "line 3: glyph rows not all indented alike"},
      {"u+0041:\n    " + std::string(257, '@') + "\n", "257 by 1 pixels"},
      {"u+0041:\n" + [] {
         std::string rows;
         for (int i = 0; i < 257; i++) rows += "    @\n";
         return rows;
       }(), "1 by 257 pixels"},
      {"ascent: 1000\ndescent: 100\nu+0041:\n    @\n", "0 to 1024 rows"},
      {"ascent: many\nu+0041:\n    @\n", "'ascent' is not a whole number"},
      {"u+0041:\n    @\n\n    right-bearing: 1.5\n", "'right-bearing' is not a whole number"},
      {"    @@\n", "line 1: indented lines with no label"},
      {"u+0041:\n    @@\n\n    some words\n", "line 4: neither a glyph row nor a property"},
      {"just words\n", "line 1: neither a property"},
      {"name: nothing else\n", "no glyphs"},
      {"", "no glyphs"},
  };
  for (const CASE& c : cases) {
    CELL_FONT font;
    std::string error;
    EXPECT_EQ(read_yaff(c.text, &font, &error), -1) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
  }
  std::string many;
  // The bound is inclusive, making one glyph more than allowed. All share one tag, so the limit
  // counts glyphs, not distinct labels.
  for (long i = 0; i <= FONT_MAX_GLYPHS; i++) many += "x:\n @\n";
  CELL_FONT font;
  std::string error;
  EXPECT_EQ(read_yaff(many, &font, &error), -1);
  EXPECT_NE(error.find("more than 1114112 glyphs"), std::string::npos) << error;
}

TEST(FormatsYaff, KnownByALabelOverARow) {
  const FORMAT* yaff = FORMAT_NAMED("yaff");
  const auto sniff = [&](const std::string& s) { return yaff->sniff(std::vector<unsigned char>(s.begin(), s.end())); };
  EXPECT_TRUE(sniff(HAND_WRITTEN));
  EXPECT_TRUE(sniff("u+0020:\n    -\n"));
  EXPECT_FALSE(sniff("STARTFONT 2.1\nFONT x\n"));
  EXPECT_FALSE(sniff("0041:0000000018242442427E424242420000\n"));
  // A label over an indented line is not enough: the indented text must look like a glyph row, or
  // any multi-line property would match.
  EXPECT_FALSE(sniff("notice:\n    some words\n"));
}

}  // namespace
