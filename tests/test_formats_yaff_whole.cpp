// yaff as a whole font: a font with bearings on both sides, shifts, several
// codes, a sequence, names and properties comes back exactly; a console font
// comes back glyph for glyph; every label of a glyph counts, however many; the
// pixel size is the font's, not its line; a NUL is refused when read and never
// written; a text of megabytes, made as it is written, is the same file.
#include "tests/formats_console_support.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<unsigned char>;

FONT read_yaff(const std::string& text, std::string* error) {
  FONT font;
  EXPECT_EQ(WHOLE_READ("yaff", Bytes(text.begin(), text.end()), &font, error), 0) << *error;
  return font;
}

FONT read_yaff(const Bytes& bytes) {
  FONT font;
  std::string error;
  EXPECT_EQ(WHOLE_READ("yaff", bytes, &font, &error), 0) << error;
  return font;
}

GLYPH glyph(int width, int height, int x_off, int y_off, int advance, int seed) {
  GLYPH g = GLYPH_BLANK(width, height);
  g.x_off = x_off;
  g.y_off = y_off;
  g.advance = advance;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) GLYPH_SET(g, x, y, (x * 3 + y * 5 + seed) % 4 == 0 || (x == width - 1 && y == 0));
  return g;
}

TEST(FormatsYaffWhole, AFontWithBearingsShiftsCodesAndPropertiesComesBackExactly) {
  FONT font;
  font.ascent = 9;
  font.descent = 3;
  font.pixel_size = 11;  // the nominal size, not the line's 12
  font.family = "Bear";
  font.weight = "bold";
  font.copyright = "Nobody";
  font.notice = "two lines\nof notice";
  font.properties = {{"psf-version", "2"}, {"line-height", "13"}};
  FONT_ADD_GLYPH(&font, glyph(5, 9, -2, -3, 4, 1), 'A');      // starts left of its origin, ends past its advance
  FONT_ADD_GLYPH(&font, glyph(3, 4, 1, 5, 7, 2), 0x2019);     // raised, space on both sides
  const uint32_t both = FONT_ADD_GLYPH(&font, glyph(4, 6, 0, -3, 4, 3), 'e');
  font.codes.push_back({0xe9, both});
  font.sequences.push_back({{'e', 0x301}, both});
  font.glyphs[both].name = "e_and_acute";
  FONT_ADD_GLYPH(&font, GLYPH_BLANK(0, 0), ' ');
  font.glyphs.back().advance = 5;
  FONT_INDEX(&font);

  std::vector<std::string> notes;
  const Bytes ours = WHOLE_WRITE("yaff", font, &notes);
  EXPECT_TRUE(notes.empty()) << notes.front();
  const std::string text(ours.begin(), ours.end());
  EXPECT_NE(text.find("\npixel-size: 11\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nu+0065:\nu+00e9:\nu+0065, u+0301:\ne_and_acute:\n"), std::string::npos) << text;
  const FONT back = read_yaff(ours);
  EXPECT_SAME_GLYPHS(font, back, "yaff");
  EXPECT_EQ(back.glyphs[back.codes[2].glyph].name, "e_and_acute");
  EXPECT_EQ(back.ascent, 9);
  EXPECT_EQ(back.descent, 3);
  EXPECT_EQ(back.pixel_size, 11);
  EXPECT_EQ(back.family, "Bear");
  EXPECT_EQ(back.weight, "bold");
  EXPECT_EQ(back.copyright, "Nobody");
  EXPECT_EQ(back.notice, "two lines\nof notice");
  ASSERT_NE(FONT_PROPERTY(back, "psf-version"), nullptr);
  EXPECT_EQ(*FONT_PROPERTY(back, "psf-version"), "2");
  EXPECT_EQ(*FONT_PROPERTY(back, "line-height"), "13");
}

TEST(FormatsYaffWhole, AConsoleFontComesBackGlyphForGlyph) {
  const FONT font = [] {
    FONT f;
    std::string error;
    EXPECT_EQ(WHOLE_READ("psf", WHOLE_GUNZIP("/usr/share/consolefonts/Lat15-Terminus16.psf.gz"), &f, &error), 0);
    return f;
  }();
  ASSERT_EQ(font.glyphs.size(), 256u);
  const FONT back = read_yaff(WHOLE_WRITE("yaff", font));
  EXPECT_EQ(back.glyphs.size(), 256u);
  EXPECT_SAME_GLYPHS(font, back, "Lat15-Terminus16 through yaff", false);
  for (size_t g = 0; g < font.glyphs.size(); g++)
    ASSERT_EQ(GLYPH_POINTS(back.glyphs[g]), GLYPH_POINTS(font.glyphs[g])) << "glyph " << g << " in its place";
}

TEST(FormatsYaffWhole, EveryLabelOfAGlyphCounts) {
  std::string text = "ascent: 1\ndescent: 0\n";
  for (int c = 0; c < 100; c++) text += "u+" + std::to_string(1000 + c) + ":\n";
  text += "    @\n";
  std::string error;
  const FONT font = read_yaff(text, &error);
  ASSERT_EQ(font.glyphs.size(), 1u);
  EXPECT_EQ(font.codes.size(), 100u);
  EXPECT_NE(FONT_GLYPH(font, 0x1099), nullptr) << "the 100th label";
}

TEST(FormatsYaffWhole, ANulIsRefusedWhenReadAndNeverWritten) {
  FONT font;
  std::string error;
  const std::string with_nul = std::string("name: A\0B\nu+0041:\n    @\n", 23);
  EXPECT_EQ(WHOLE_READ("yaff", Bytes(with_nul.begin(), with_nul.end()), &font, &error), -1);
  EXPECT_NE(error.find("line 1: a NUL byte"), std::string::npos) << error;

  FONT named;
  named.ascent = 1;
  named.family = std::string("A\0B", 3);
  named.properties = {{"comment", std::string("x\0y", 3)}};
  FONT_ADD_GLYPH(&named, glyph(1, 1, 0, 0, 1, 0), 'A');
  std::vector<std::string> notes;
  const Bytes ours = WHOLE_WRITE("yaff", named, &notes);
  EXPECT_EQ(std::count(ours.begin(), ours.end(), '\0'), 0);
  EXPECT_TRUE(WHOLE_NOTES_MENTION(notes, "control characters in the font's names and properties written as spaces"));
  EXPECT_EQ(read_yaff(ours).family, "A B");
}

// Its text made a piece at a time as the file is written: the file is the text
// made whole in memory, labels, sequences, names and rows of every width in
// their places, and it reads back glyph for glyph.
TEST(FormatsYaffWhole, ATextOfMegabytesWrittenAsItIsMadeIsTheSameFile) {
  FONT font;
  font.ascent = 60;
  font.descent = 4;
  for (int i = 0; i < 1200; i++) {
    const int width = 1 + i % 64;
    const uint32_t g = FONT_ADD_GLYPH(&font, glyph(width, 1 + i % 64, i % 3 - 1, -4 + i % 5, width + i % 4 - 1, i), 0x100 + i);
    if (i % 7 == 0) font.glyphs[g].name = "glyph_" + std::to_string(i);
    if (i % 11 == 0) font.sequences.push_back({{uint32_t(0x100 + i), 0x301}, g});
  }
  FONT_ADD_UNMAPPED(&font, glyph(3, 3, 0, 0, 3, 0));  // no label: left out
  FONT_ADD_GLYPH(&font, GLYPH_BLANK(0, 2), 0x41);     // rows of no width
  FONT_INDEX(&font);
  TempDir d;
  std::string error;
  std::vector<std::string> notes;
  ASSERT_EQ(FONT_WRITE((d / "big.yaff").c_str(), nullptr, font, FORMAT_OPTIONS{}, &error, &notes), 0) << error;
  const Bytes file = read_file(d / "big.yaff");
  EXPECT_GT(file.size(), size_t(1) << 20);  // more than one piece
  EXPECT_EQ(file, WHOLE_WRITE("yaff", font));
  EXPECT_TRUE(WHOLE_NOTES_MENTION(notes, "1 glyph with no code and no name left out"));
  FONT labelled = font;
  labelled.glyphs.erase(labelled.glyphs.begin() + 1200);
  for (FONT_CODE& c : labelled.codes) c.glyph -= c.glyph > 1200;
  for (FONT_SEQUENCE& q : labelled.sequences) q.glyph -= q.glyph > 1200;
  const FONT back = read_yaff(file);
  EXPECT_SAME_GLYPHS(labelled, back, "a text of many pieces", false);
  ASSERT_NE(FONT_GLYPH(back, 0x100 + 1197), nullptr);
  EXPECT_EQ(FONT_GLYPH(back, 0x100 + 1197)->name, "glyph_1197");
}

}  // namespace
