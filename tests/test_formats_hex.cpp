// Unifont .hex: small fonts written and read back (8 or 16 wide, 16 rows, the
// padding noted), larger ones refused, Debian's Unifont read and checked
// against its own lines, and malformed lines refused with their line number.
#include "tests/formats_simple_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>

namespace {

// Drives the .hex reader and writer through 96-code cell fonts, whose 16 drawn rows sit at cell
// rows 32 to 47. Writer tests build a font, send it through TEST_WRITE_READ and look at the text,
// the notes and the font that comes back. Reader tests pass literal text through this helper,
// which looks the format up by name and so involves no detection. A return of 0 means success and
// -1 a refusal, with the reason left in the error string.
int read_hex(const std::string& text, CELL_FONT* font, std::string* error) {
  const std::vector<unsigned char> bytes(text.begin(), text.end());
  return FORMAT_READ_CELLS(*FORMAT_NAMED("hex"), bytes, FORMAT_OPTIONS{}, font, error);
}

TEST(FormatsHex, SmallFontsComeBackDrawingTheSamePixels) {
  struct CASE {
    int max_width, max_height, drop;
  };
  // The three cases cover each side of the notes: 15 by 16 with drop 2 already fits the cell,
  // while 7 by 12 with drop 3 and 8 by 1 with drop 0 must have both height and drop reported.
  for (const CASE& c : {CASE{15, 16, 2}, CASE{7, 12, 3}, CASE{8, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.max_width << " by " << c.max_height);
    CELL_FONT font = TEST_EDGE_FONT(c.max_width, c.max_height, c.drop);
    TEST_CLEAR_PAST(&font, 16);
    const TEST_TRIP t = TEST_WRITE_READ("hex", font);
    ASSERT_EQ(t.write_rv, 0) << t.error;
    ASSERT_EQ(t.read_rv, 0) << t.error;
    EXPECT_EQ(t.back.max_y, 16);
    // The drop read back is 2 whatever the font had, since the format has no field for it; a
    // different drop survives only as a note.
    EXPECT_EQ(t.back.drop, 2);
    for (int code = FONT_FIRST; code <= FONT_LAST; code++) {
      // Ink can lie past the set width, so the larger of the two picks the form: a glyph of width
      // 8 with ink in column 8 needs 9 columns and is written 16 wide.
      const int wide = std::max(FONT_WIDTH(font, code), GLYPH_INK_WIDTH(font, code));
      EXPECT_EQ(FONT_WIDTH(t.back, code), wide > 8 ? 16 : 8) << code;
      EXPECT_EQ(FONT_HEIGHT(t.back, code), 16);
    }
    EXPECT_SAME_DRAWN(font, t.back, "hex");
    const std::vector<std::string>& notes = t.files[0].notes;
    EXPECT_TRUE(TEST_NOTES_MENTION(notes, "padded to the 8, 16, 24 or 32 pixels")) << TEST_JOINED(notes);
    EXPECT_TRUE(TEST_NOTES_MENTION(notes, "shorter than 16 rows")) << TEST_JOINED(notes);
    // Compared for equality, so a note that appears when nothing was changed fails just as a
    // missing one does.
    EXPECT_EQ(TEST_NOTES_MENTION(notes, "drop is"), c.drop != 2) << TEST_JOINED(notes);
    EXPECT_EQ(TEST_NOTES_MENTION(notes, "becomes the 16 rows"), c.max_height != 16) << TEST_JOINED(notes);
  }
}

TEST(FormatsHex, WritesOneLinePerCodeInUnifontsForm) {
  CELL_FONT font;
  font.max_y = 16;
  font.drop = 2;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) FONT_SET_SIZE(font, c, 8, 16);
  FONT_SET_SIZE(font, 'W', 12, 16);
  FONT_SET_PIXEL(font, 'A', 0, 32, true);   // top left
  FONT_SET_PIXEL(font, 'A', 7, 47, true);   // bottom right
  FONT_SET_PIXEL(font, 'W', 11, 47, true);  // needs the 16-wide form
  const TEST_TRIP t = TEST_WRITE_READ("hex", font);
  ASSERT_EQ(t.write_rv, 0) << t.error;
  const std::string text(t.files[0].bytes.begin(), t.files[0].bytes.end());
  EXPECT_NE(text.find("\n0041:80000000000000000000000000000001\n"), std::string::npos) << text;
  // A 16-wide row takes four digits, so 60 zeros are the first 15 rows. In the last row, column 11
  // is the lowest bit of the third digit, which gives 0010.
  EXPECT_NE(text.find("\n0057:" + std::string(60, '0') + "0010\n"), std::string::npos);
  EXPECT_EQ(text.rfind("0020:", 0), 0u);
  // One line for each code from 0020 to 007F, blank glyphs included, and the last line ends with a
  // newline too.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 96);
}

TEST(FormatsHex, FontsPast32By16AreRefused) {
  for (const auto& [name, font] : TEST_ROUND_TRIP_FONTS()) {
    const TEST_TRIP t = TEST_WRITE_READ("hex", font);
    EXPECT_EQ(t.write_rv, -1) << name;
    EXPECT_NE(t.error.find("up to 32 pixels wide and 16 rows high"), std::string::npos) << name << ": " << t.error;
    // A refused write must hand back no file, not even a partial one.
    EXPECT_TRUE(t.files.empty());
  }
  CELL_FONT ink_past = TEST_EDGE_FONT(31, 16);  // width 31 draws 32 columns; ink in them is fine
  TEST_CLEAR_PAST(&ink_past, 32);
  FONT_SET_SIZE(ink_past, 'A', 32, 16);    // but width 32 draws 40, and column 33 has ink
  FONT_SET_PIXEL(ink_past, 'A', 33, 47, true);
  const TEST_TRIP t = TEST_WRITE_READ("hex", ink_past);
  EXPECT_EQ(t.write_rv, -1);
  // Columns count from 0, so ink in column 33 makes the glyph 34 wide.
  EXPECT_NE(t.error.find("the glyph for U+0041 is 34 pixels wide"), std::string::npos) << t.error;
}

TEST(FormatsHex, DebiansUnifontReadsAsItsLinesSay) {
  std::ifstream in("/usr/share/unifont/unifont.hex", std::ios::binary);
  ASSERT_TRUE(in) << "the unifont package";
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CELL_FONT font;
  std::string error;
  ASSERT_EQ(read_hex(text, &font, &error), 0) << error;
  EXPECT_EQ(font.max_y, 16);
  EXPECT_EQ(font.drop, 2);
  EXPECT_TRUE(TEST_NOTES_MENTION(font.notes, "left out")) << TEST_JOINED(font.notes);
  // Each line of codes 0020..007F, decoded here digit by digit.
  int checked = 0;
  // Walks the text without needing a final newline: if none is found, substr takes the rest and
  // the position jumps to the end, which stops the loop.
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    const int code = std::stoi(line.substr(0, line.find(':')), nullptr, 16);
    if (code < 32 || code > 127) continue;
    const std::string bits = line.substr(line.find(':') + 1);
    // Sixteen rows of four-pixel digits make the width a quarter of the digit count: 32 digits are
    // 8 wide, 64 are 16 wide.
    const int width = int(bits.size()) / 4;
    ASSERT_EQ(FONT_WIDTH(font, code), width);
    ASSERT_EQ(FONT_HEIGHT(font, code), 16);
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < width; x++) {
        // Row y starts at digit y * width / 4. For width 16, pixel x 5 of row 3 is in digit 12 + 1
        // = 13, and its mask is 8 >> 1 = 4, as the leftmost pixel is the highest bit.
        const int digit = std::stoi(bits.substr(size_t(y * width / 4 + x / 4), 1), nullptr, 16);
        ASSERT_EQ(GLYPH_DRAWN(font, code, x, 32 + y), bool(digit & (8 >> (x % 4)))) << code;
      }
    checked++;
  }
  // Guards against a loop that skipped lines and so proved nothing: each of the 96 codes has to
  // have been compared.
  EXPECT_EQ(checked, 96);
  // 'A' stands on the baseline, two rows above the bottom.
  EXPECT_EQ(FONT_DROP_FROM_A(font), 2);
}

TEST(FormatsHex, MalformedLinesAreRefusedWithTheirNumber) {
  const std::string good = "0041:0000000018242442427E424242420000\n";
  struct CASE {
    std::string text, reason;
  };
  // Each reason is a part of the message, not the whole of it. The code 110000 is the first value
  // past the Unicode range, and a file of blank lines must fail just as an empty one does.
  const CASE cases[] = {
      {good + "0042:000000007C4242427C424242427C000G\n", "line 2: bad hex digit 'G'"},
      {good + "0042:000000007C4242427C424242427C00\n",
       "line 2: 30 hex digits; a glyph has 32 (8 by 16), 64 (16 by 16), 96 (24 by 16) or 128 (32 by 16)"},
      {"0041 0000000018242442427E424242420000\n", "line 1: no ':'"},
      {"1234567:0000000018242442427E424242420000\n", "not 1 to 6 hex digits"},
      {"110000:0000000018242442427E424242420000\n", "beyond U+10FFFF"},
      {"00x1:0000000018242442427E424242420000\n", "bad hex digit 'x' in the code"},
      {"0041:\n", "0 hex digits"},
      {"\n\n", "no glyphs"},
      {"", "no glyphs"},
  };
  for (const CASE& c : cases) {
    CELL_FONT font;
    std::string error;
    EXPECT_EQ(read_hex(c.text, &font, &error), -1) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
  }
  std::string many;
  // The bound is inclusive, so this makes one line more than the limit. The lines all repeat
  // U+0041, so the limit has to count glyphs read, not distinct codes.
  for (long i = 0; i <= FONT_MAX_GLYPHS; i++) many += good;
  CELL_FONT font;
  std::string error;
  EXPECT_EQ(read_hex(many, &font, &error), -1);
  EXPECT_NE(error.find("more than 1114112 glyphs"), std::string::npos) << error;
}

TEST(FormatsHex, BlanksAfterTheDigitsAndCrLfEndingsReadAsTheBareLine) {
  const std::string bare = "0041:0000000018242442427E424242420000\n0042:0000007C4242427C424242427C000000\n";
  CELL_FONT want, font;
  std::string error;
  ASSERT_EQ(read_hex(bare, &want, &error), 0) << error;
  for (const char* tail : {" ", "\t", " \t ", "\r", " \r"}) {
    std::string text = bare;
    // Inserting at the newline pushes it right by the tail's length, so the search resumes one
    // past that. With a tail of three characters the first newline moves from 37 to 40 and the
    // next search starts at 41; resuming any earlier would find the same newline again.
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += std::strlen(tail) + 1) text.insert(at, tail);
    ASSERT_EQ(read_hex(text, &font, &error), 0) << error;
    // Compares every row of the cell, not just the 16 drawn ones, so ink that a tail left
    // elsewhere would show.
    for (int code : {65, 66})
      for (int row = 0; row < PXT_CELL_ROWS; row++)
        for (int x = 0; x < 8; x++) ASSERT_EQ(GLYPH_DRAWN(font, code, x, row), GLYPH_DRAWN(want, code, x, row)) << code;
  }
}

TEST(FormatsHex, KnownByItsFirstLine) {
  const FORMAT* hex = FORMAT_NAMED("hex");
  // The sniffer is handed bytes alone, so no file name can help it. It must accept a first line
  // with no newline, or with blanks and CR LF after it, and a second line that is cut short.
  const auto sniff = [&](const std::string& s) { return hex->sniff(std::vector<unsigned char>(s.begin(), s.end())); };
  EXPECT_TRUE(sniff("0041:0000000018242442427E424242420000\n0042:"));
  EXPECT_TRUE(sniff("0041:0000000018242442427E424242420000"));
  EXPECT_TRUE(sniff("0041:0000000018242442427E424242420000 \t\r\n"));
  EXPECT_FALSE(sniff("STARTFONT 2.1\n"));
  EXPECT_FALSE(sniff("u+0041:\n    .@.\n"));
}

}  // namespace
