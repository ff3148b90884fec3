// Our BDF reader beside FreeType's BDF driver, the independent reading of the
// format: every odd line a BDF may hold gives the glyphs FreeType gives, and
// what FreeType refuses while X11's tools or a user would expect it read is
// read as the plain font.
#include "tests/formats_bdf_whole_support.h"

using namespace formats_test;

namespace {

// Each text in this file is this header, glyph() blocks and ENDFONT. The tests cut and splice it
// by searching for its lines and by fixed lengths, so rewording SIZE, STARTPROPERTIES,
// ENDPROPERTIES or CHARS here breaks those edits. CHARS stays 2 even where a case holds three
// glyphs.
const std::string HEAD =
    "STARTFONT 2.1\nFONT -x-t-Medium-R-Normal--8-80-75-75-C-80-ISO10646-1\nSIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 -1\n"
    "STARTPROPERTIES 2\nFONT_ASCENT 7\nFONT_DESCENT 1\nENDPROPERTIES\nCHARS 2\n";
// The code is pasted as text, not as a number, so a case can pass "x 66" or "-1 " with its
// trailing space. The body has to end in a line end of its own, or ENDCHAR would join its last
// row.
std::string glyph(const std::string& code, const std::string& body) {
  return "STARTCHAR g\nENCODING " + code + "\n" + body + "ENDCHAR\n";
}
// Follows the odd glyphs in the cases below: a reader that lost its place in one of them would
// lose or garble code 66 too, and the comparison would show it.
const std::string PLAIN_B = glyph("66", "DWIDTH 3 0\nBBX 2 2 0 0\nBITMAP\nC0\n40\n");

// A pixel of FreeType's bitmap as ink: of a grey one, from half its depth up.
bool ft_ink(const FT_Bitmap& b, int x, int y) {
  if (!b.buffer) return false;  // a box with no BITMAP lines
  // Rows are stepped by pitch, not by width, because a row may take more bytes than its pixels
  // need.
  const unsigned char* row = b.buffer + y * b.pitch;
  switch (b.pixel_mode) {
    // Four pixels to a byte, the leftmost in the top bits: x = 5 is byte 1 shifted by 4. Levels 2
    // and 3 of 0 to 3 are ink.
    case FT_PIXEL_MODE_GRAY2: return ((row[x / 4] >> (6 - 2 * (x % 4))) & 3) >= 2;
    case FT_PIXEL_MODE_GRAY4: return ((row[x / 2] >> (4 - 4 * (x % 2))) & 15) >= 8;
    case FT_PIXEL_MODE_GRAY: return row[x] >= 128;
    // One bit a pixel, the leftmost in the top bit: x = 10 is byte 1 shifted by 5.
    default: return (row[x / 8] >> (7 - x % 8)) & 1;
  }
}

// Every code FreeType's charmap reaches gives our glyph of that code, alike in
// box, advance and ink, and we have no code it lacks.
void expect_read_as_freetype_reads(const fs::path& path, const std::string& what) {
  FtFace ft(path);
  // A failed ASSERT leaves this helper, not the test that called it, so the caller's remaining
  // cases still run.
  ASSERT_NE(ft.face, nullptr) << what << ": FreeType refuses it";
  const FONT ours = read_whole(path);
  size_t reached = 0;
  FT_UInt gi = 0;
  // The walk ends on glyph index 0, not on code 0, since 0 is a code a font may really have, as in
  // the case of ENCODING -1 and a space.
  for (FT_ULong code = FT_Get_First_Char(ft.face, &gi); gi != 0; code = FT_Get_Next_Char(ft.face, code, &gi)) {
    reached++;
    const GLYPH* g = FONT_GLYPH(ours, uint32_t(code));
    ASSERT_NE(g, nullptr) << what << ": code " << code;
    ASSERT_EQ(FT_Load_Glyph(ft.face, gi, FT_LOAD_DEFAULT), 0) << what;
    // The slot belongs to the face and is overwritten by the next FT_Load_Glyph, so a glyph is
    // compared in full before the loop moves on.
    const FT_GlyphSlot slot = ft.face->glyph;
    const FT_Bitmap& b = slot->bitmap;
    const std::string at = what + ": code " + std::to_string(code);
    EXPECT_EQ(g->width, int(b.width)) << at;
    // This must stop the helper: the pixel loop runs over our height, and a taller glyph of ours
    // would index rows that FreeType's buffer does not hold.
    ASSERT_EQ(g->height, int(b.rows)) << at;
    EXPECT_EQ(g->x_off, slot->bitmap_left) << at;
    // y_off is the box's bottom edge while bitmap_top is its top, so the height is added: BBX 4 3
    // 0 -1 gives -1 + 3 = 2.
    EXPECT_EQ(g->y_off + g->height, slot->bitmap_top) << at;
    // FreeType's advance is in 64ths of a pixel; adding 32 rounds to the nearest: 3 pixels are
    // 192, and 224 >> 6 is 3.
    EXPECT_EQ(g->advance, (slot->advance.x + 32) >> 6) << at;
    for (int y = 0; y < g->height; y++)
      for (int x = 0; x < g->width; x++)
        ASSERT_EQ(GLYPH_INK(*g, x, y), ft_ink(b, x, y)) << at << " pixel " << x << "," << y;
  }
  // The loop proves that FreeType's codes are all ours; equal counts then prove that we have none
  // besides.
  EXPECT_EQ(reached, ours.codes.size()) << what;
}

TEST(FormatsBdfRead, EveryOddLineReadsAsFreeTypeReadsIt) {
  // No expected values are written here: FreeType supplies them, and the label names the case in a
  // failure. "\x1A" stands apart from "30" because a hex escape swallows the hex digits that
  // follow it.
  const std::pair<const char*, std::string> cases[] = {
      {"no DWIDTH: the box's width", glyph("65", "SWIDTH 500 0\nBBX 5 2 1 -1\nBITMAP\nF8\n88\n")},
      {"a DWIDTH of no number, and one to the left", glyph("65", "DWIDTH x\nBBX 2 1 0 0\nBITMAP\nC0\n") +
                                                         glyph("67", "DWIDTH -4 0\nBBX 2 1 0 0\nBITMAP\nC0\n")},
      {"fewer rows than the box, and more", glyph("65", "DWIDTH 7 0\nBBX 6 4 0 0\nBITMAP\nFC\n") +
                                                glyph("67", "DWIDTH 7 0\nBBX 6 1 0 0\nBITMAP\n84\nFC\nFC\n")},
      {"rows too long, cut inside a byte, lower case, with blanks",
       glyph("65", "DWIDTH 7 0\nBBX 12 4 0 0\nBITMAP\nFFFFFF\nFG\nab c0\n fff0\n")},
      {"a line that starts with '#' or Ctrl-Z is none",
       glyph("65", "DWIDTH 3 0\nBBX 8 3 0 0\nBITMAP\n80\n#40\n\x1A" "30\n20\n10\n")},
      {"a second ENCODING among the rows starts another glyph",
       glyph("65", "DWIDTH 3 0\nBBX 8 4 0 0\nBITMAP\n80\n40\n0left\nENCODING 70\nBBX 8 2 0 0\n20\n")},
      {"a second ENCODING before the BITMAP: the BBX counts as seen",
       glyph("65", "DWIDTH 3 0\nBBX 2 1 0 0\nENCODING 70\nBITMAP\n80\n")},
      {"a second ENCODING: the DWIDTH counts as seen, the box's width is no advance",
       glyph("65", "DWIDTH 3 0\nBBX 2 1 0 0\nENCODING 70\nBBX 9 2 0 0\nBITMAP\n80\n")},
      {"a line of BDF 2.2 among the rows is a row", glyph("65", "DWIDTH 3 0\nBBX 8 3 0 0\nBITMAP\n80\nSWIDTH1 1 0\n20\n")},
      {"fields that are no numbers", glyph("65", "DWIDTH 4x\nBBX 4BBXR 3 0 -1\nBITMAP\nF0\n90\nF0\n") +
                                         glyph("x 66", "DWIDTH 3 0\nBBX x 2 1 1\nBITMAP\nC0\n40\n")},
      {"offsets beyond 16 bits", glyph("65", "DWIDTH 3 0\nBBX 2 2 40000 -40000\nBITMAP\nC0\n40\n")},
      {"a line that ends in a space has one more field: ENCODING -1 and a space is code 0",
       glyph("-1 ", "DWIDTH 3 0\nBBX 2 1 0 0\nBITMAP\nC0\n")},
      {"ENCODING -1 n and junk after the code", glyph("-1 65", "DWIDTH 3 0\nBBX 2 1 0 0\nBITMAP\nC0\n") +
                                                     glyph("67junk", "DWIDTH 3 0\nBBX 2 1 0 0\nBITMAP\n40\n")},
      {"a box with no BITMAP lines", glyph("65", "DWIDTH 3 0\nBBX 8 2 0 0\n")},
  };
  TempDir dir;
  for (const auto& [what, glyphs] : cases) {
    write_text(dir / "odd.bdf", HEAD + glyphs + PLAIN_B + "ENDFONT\n");
    expect_read_as_freetype_reads(dir / "odd.bdf", what);
  }
  // Lines that look like glyphs before ENDPROPERTIES are properties to FreeType.
  write_text(dir / "props.bdf", HEAD.substr(0, HEAD.find("ENDPROPERTIES")) + "STARTCHAR x\nENCODING 66\nMY \"a\"\n" +
                                    HEAD.substr(HEAD.find("ENDPROPERTIES")) + PLAIN_B + "ENDFONT\n");
  expect_read_as_freetype_reads(dir / "props.bdf", "glyph lines among the properties");
  // STARTPROPERTIES still says 2 though five lines follow it. ENCODING 66 among them becomes a
  // property, and the glyph of code 66 comes from PLAIN_B.
  EXPECT_EQ(*FONT_PROPERTY(read_whole(dir / "props.bdf"), "ENCODING"), "66");
}

TEST(FormatsBdfRead, AGreyFontsPixelsAreInkFromHalfTheirDepthUp) {
  TempDir dir;
  // SIZE's fourth number is the bits a pixel; rows of 2, 4 and 8 bits, one cut inside a byte.
  const std::pair<const char*, const char*> depths[] = {
      {"2", "BBX 6 2 0 0\nBITMAP\n1BC0\n8\n"}, {"4", "BBX 5 2 0 0\nBITMAP\n07F8A0\nF00\n"},
      {"8", "BBX 3 2 0 0\nBITMAP\n7F80FF\n81\n"}, {"3", "BBX 2 1 0 0\nBITMAP\n9F\n"}};
  // Only a SIZE of just four fields gives the depth: with more, or a space at the end, it is one bit.
  for (const char* size : {"SIZE 8 75 75 2 5", "SIZE 8 75 75 4 "}) {
    std::string head = HEAD;
    head.replace(head.find("SIZE 8 75 75"), 12, size);
    // C3 tells the depths apart: at one bit the four pixels are 1100, while at two bits they would
    // be 3, 0, 0, 3, ink at both ends.
    write_text(dir / "one.bdf", head + glyph("65", "DWIDTH 7 0\nBBX 4 1 0 0\nBITMAP\nC3\n") + PLAIN_B + "ENDFONT\n");
    expect_read_as_freetype_reads(dir / "one.bdf", size);
    EXPECT_TRUE(read_whole(dir / "one.bdf").notes.empty()) << size;
  }
  // Traced at depth 2, 1BC0 is the levels 0 1 2 3 3 0, so ink is 001110; at depth 4, 07F8A0 gives
  // 0 7 15 8 10, ink 00111; at depth 8, 7F80FF gives 011, as 7F is one short of half.
  for (const auto& [depth, body] : depths) {
    std::string head = HEAD;
    head.replace(head.find("SIZE 8 75 75"), 12, std::string("SIZE 8 75 75 ") + depth);
    write_text(dir / "grey.bdf", head + glyph("65", std::string("DWIDTH 7 0\n") + body) + PLAIN_B + "ENDFONT\n");
    expect_read_as_freetype_reads(dir / "grey.bdf", std::string("depth ") + depth);
    const FONT f = read_whole(dir / "grey.bdf");
    ASSERT_FALSE(f.notes.empty()) << depth;
    EXPECT_NE(f.notes[0].find(" bits are ink from "), std::string::npos) << f.notes[0];
    // Guards against the comparison above passing on two blank glyphs.
    EXPECT_FALSE(GLYPH_INK_BOX(*FONT_GLYPH(f, 'A')).empty()) << depth;
  }
}

TEST(FormatsBdfRead, WhatFreeTypeRefusesAndX11ToolsTakeReadsAsThePlainFont) {
  TempDir dir;
  write_text(dir / "plain.bdf", HEAD + PLAIN_B + glyph("67", "DWIDTH 3 0\nBBX 2 2 0 0\nBITMAP\n80\n80\n") + "ENDFONT\n");
  const FONT plain = read_whole(dir / "plain.bdf");
  std::string header_reordered = HEAD;
  // The 13 characters take the line end along, so no empty line is left. The insertion point is
  // searched for after the removal, which has shifted it.
  header_reordered.replace(header_reordered.find("SIZE 8 75 75\n"), 13, "");
  header_reordered.insert(header_reordered.find("STARTPROPERTIES"), "SIZE 8 75 75\n");
  // Each case holds the same two glyphs, 66 and 67, as the plain font, so the odd line is the one
  // difference. substr(14) drops HEAD's STARTFONT line, which is written anew before FOO.
  const std::pair<const char*, std::string> cases[] = {
      {"ATTRIBUTES and an unknown line in a glyph",
       HEAD + glyph("66", "DWIDTH 3 0\nBBX 2 2 0 0\nATTRIBUTES 0000\nFOO 1\nBITMAP\nC0\n40\n") +
           glyph("67", "DWIDTH 3 0\nBBX 2 2 0 0\nBITMAP\n80\n80\n") + "ENDFONT\n"},
      {"an unknown line in the header", "STARTFONT 2.1\nFOO bar\n" + HEAD.substr(14) + PLAIN_B +
                                            glyph("67", "DWIDTH 3 0\nBBX 2 2 0 0\nBITMAP\n80\n80\n") + "ENDFONT\n"},
      {"SIZE after FONTBOUNDINGBOX", header_reordered + PLAIN_B +
                                         glyph("67", "DWIDTH 3 0\nBBX 2 2 0 0\nBITMAP\n80\n80\n") + "ENDFONT\n"},
  };
  for (const auto& [what, text] : cases) {
    write_text(dir / "lenient.bdf", text);
    // Checks the premise: were FreeType to accept the text, the case would no longer show how we
    // read what it refuses.
    ASSERT_EQ(FtFace(dir / "lenient.bdf").face, nullptr) << what << ": FreeType reads it after all";
    expect_same_font(plain, read_whole(dir / "lenient.bdf"), what);
  }
  // A glyph with no ENCODING line is one of no code, as ENCODING -1 is.
  write_text(dir / "no_code.bdf", HEAD + "STARTCHAR g\nDWIDTH 3 0\nBBX 2 2 0 0\nBITMAP\nC0\n40\nENDCHAR\n" + PLAIN_B +
                                      "ENDFONT\n");
  EXPECT_EQ(read_whole(dir / "no_code.bdf").notes,
            std::vector<std::string>{"1 glyph with no code (ENCODING -1) left out"});
}

TEST(FormatsBdfRead, AGlyphOrAHeaderNotClosedIsToldWhatItLacks) {
  // An empty reason marks the control, a text that must read: it shows that the refusals come from
  // the missing line and not from HEAD or PLAIN_B.
  const std::pair<std::string, const char*> cases[] = {
      {HEAD + "STARTCHAR broken\nENCODING 65\nDWIDTH 3 0\nBBX 2 2 0 0\nBITMAP\nC0\n" + PLAIN_B + "ENDFONT\n",
       "glyph 'broken' has no ENDCHAR line"},
      {HEAD + "STARTCHAR early\nENCODING 65\nDWIDTH 3 0\nBITMAP\nBBX 2 2 0 0\nC0\n40\nENDCHAR\n" + PLAIN_B + "ENDFONT\n",
       "glyph 'early' has no BBX line before its BITMAP"},
      {HEAD.substr(0, HEAD.find("CHARS")) + PLAIN_B + "ENDFONT\n", "it has no CHARS line"},
      // With no ENDPROPERTIES every line after is a property.
      {HEAD.substr(0, HEAD.find("ENDPROPERTIES")) + "CHARS 1\n" + PLAIN_B + "ENDFONT\n",
       "it has no CHARS or ENDFONT line"},
      {HEAD + PLAIN_B + "ENDFONT\n", ""},
  };
  TempDir dir;
  for (const auto& [text, reason] : cases) {
    write_text(dir / "open.bdf", text);
    FONT f;
    std::string error;
    // Called directly, because here the return value and the error text are what is tested.
    const int rv = FONT_READ((dir / "open.bdf").c_str(), FORMAT_NAMED("bdf"), FORMAT_OPTIONS{}, &f, nullptr, &error);
    if (*reason == '\0') {
      EXPECT_EQ(rv, 0) << error;
      continue;
    }
    EXPECT_EQ(rv, -1) << reason;
    EXPECT_NE(error.find(std::string("it cannot be read as a BDF font (truncated or malformed); ") + reason),
              std::string::npos)
        << error;
  }
}

TEST(FormatsBdfRead, PropertiesPastTheFirst65536AreSaidToBeLeftOut) {
  // Through a BDF, and through a PCF of more properties than that (ours, with the named ones beside).
  TempDir dir;
  std::string props;
  // Runs to 65536 inclusive, which makes 65,537 properties, one more than are kept.
  for (int i = 0; i <= 65536; i++) props += "P" + std::to_string(i) + " \"v\"\n";
  // The numbered properties replace FONT_ASCENT and FONT_DESCENT instead of joining them, so P0 to
  // P65535 fill the limit exactly and P65536 is the one left out.
  write_text(dir / "many.bdf", HEAD.substr(0, HEAD.find("STARTPROPERTIES")) + "STARTPROPERTIES 65537\n" + props +
                                   HEAD.substr(HEAD.find("ENDPROPERTIES")) + PLAIN_B + "ENDFONT\n");
  FONT f = read_whole(dir / "many.bdf");
  EXPECT_EQ(f.notes, std::vector<std::string>{"1 property past the first 65536 left out"});
  EXPECT_NE(FONT_PROPERTY(f, "P65535"), nullptr);
  EXPECT_EQ(FONT_PROPERTY(f, "P65536"), nullptr);
  write_whole(dir / "many.pcf", f);
  const FONT back = read_whole(dir / "many.pcf");
  ASSERT_EQ(back.notes.size(), 1u);
  // The number is left open, since the PCF carries named properties beside the 65,536 and how many
  // depends on the writer.
  EXPECT_TRUE(back.notes[0].ends_with(" properties past the first 65536 left out")) << back.notes[0];
  EXPECT_NE(FONT_PROPERTY(back, "P0"), nullptr);
}

}  // namespace
