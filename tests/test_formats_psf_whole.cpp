// PSF as a whole font: Debian's console fonts (PSF1 and PSF2, 256 and 512
// glyphs) come back through our PSF2 and PSF1 with every glyph, code and
// place, kbd's psfgettable lists the same table for ours as for theirs, a
// console font made by bdf2psf comes back alike, several codes and sequences a
// glyph survive, a font without a table stays indexed by code, and what a
// 96-glyph font pads to the console's 256 maps no character.
#include "tests/formats_console_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace {

using Bytes = std::vector<unsigned char>;

uint32_t le32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// psfgettable's table as a set of lines "GLYPH CODE CODE SEQUENCE...", for the
// glyphs that have any, the codes and sequences of each line sorted (their
// order in the file is free).
std::set<std::string> psfgettable(const fs::path& dir, const Bytes& psf) {
  write_file(dir / "font.psf", psf);
  const RunResult r = run_program("/bin/sh", {"-c", "psfgettable font.psf table.txt"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  std::set<std::string> lines;
  std::ifstream in(dir / "table.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string index, word, pending;
    words >> index;
    std::set<std::string> entries;  // a code given twice to one glyph is one mapping
    while (words >> word) {
      pending += word;
      if (word.back() == ',') continue;  // a sequence goes on
      entries.insert(pending);
      pending.clear();
    }
    if (entries.empty()) continue;  // a glyph with no character (padding among them)
    std::string joined = std::to_string(std::stoi(index, nullptr, 16));
    for (const std::string& e : entries) joined += " " + e;
    lines.insert(joined);
  }
  return lines;
}

FONT read_whole(const Bytes& bytes) {
  FONT font;
  std::string error;
  EXPECT_EQ(WHOLE_READ("psf", bytes, &font, &error), 0) << error;
  return font;
}

TEST(FormatsPsfWhole, ConsoleFontsComeBackWithEveryGlyphInItsPlace) {
  struct CASE {
    const char* file;
    const char* version;
    size_t glyphs;
  };
  TempDir dir;
  for (const CASE& c : {CASE{"Lat15-Terminus16", "1", 256}, CASE{"Uni2-Terminus16", "1", 512},
                        CASE{"Uni3-Terminus28x14", "2", 512}}) {
    SCOPED_TRACE(c.file);
    const Bytes source = WHOLE_GUNZIP(fs::path("/usr/share/consolefonts") / (std::string(c.file) + ".psf.gz"));
    const FONT font = read_whole(source);
    ASSERT_EQ(font.glyphs.size(), c.glyphs);
    EXPECT_TRUE(font.unicode);
    ASSERT_NE(FONT_PROPERTY(font, "psf-version"), nullptr);
    EXPECT_EQ(*FONT_PROPERTY(font, "psf-version"), c.version);
    EXPECT_EQ(*FONT_PROPERTY(font, "psf-table"), "yes");
    EXPECT_GT(font.codes.size(), c.glyphs / 2);
    // Terminus stands on a baseline above its descent.
    EXPECT_GT(font.descent, 0);
    EXPECT_EQ(font.ascent + font.descent, font.glyphs[0].height);

    for (const char* to : {"psf", "psf1"}) {
      SCOPED_TRACE(to);
      std::vector<std::string> notes;
      const Bytes ours = WHOLE_WRITE(to, font, &notes);
      const FONT back = read_whole(ours);
      ASSERT_EQ(back.glyphs.size(), font.glyphs.size());
      const bool fits = std::string(to) == "psf" || font.glyphs[0].width == 8;
      if (fits) {
        for (size_t g = 0; g < font.glyphs.size(); g++)
          ASSERT_EQ(back.glyphs[g].rows, font.glyphs[g].rows) << "glyph " << g << " moved or changed";
        EXPECT_SAME_GLYPHS(font, back, to);
        EXPECT_FALSE(WHOLE_NOTES_MENTION(notes, "pad")) << notes.size();
      }
      if (std::string(to) == "psf") {
        EXPECT_EQ(psfgettable(dir.path, ours), psfgettable(dir.path, source));
      }
      if (std::string(to) == (std::string(c.version) == "1" ? "psf1" : "psf")) {
        // Written as the variant it was read as, the file comes back byte for
        // byte: the header, the glyphs and the table with each entry's codes in
        // the order the font gave them (repeats too).
        EXPECT_EQ(ours, source);
      }
    }
  }
}

TEST(FormatsPsfWhole, AFontMadeByBdf2psfComesBackAndMatchesOursFromItsBdf) {
  const char* pcf = "/usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz";
  ASSERT_TRUE(fs::exists(pcf)) << "xfonts-terminus";
  TempDir dir;
  const std::string sets = "/usr/share/bdf2psf/";
  const RunResult made = run_program(
      "/bin/sh",
      {"-c", std::string("gzip -dc ") + pcf + " > ter.pcf && pcf2bdf -o ter.bdf ter.pcf && bdf2psf --fb ter.bdf " + sets +
                 "standard.equivalents " + sets + "ascii.set+" + sets + "linux.set+" + sets +
                 "useful.set 512 theirs.psf"},
      dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  const Bytes theirs = read_file(dir / "theirs.psf");
  const FONT font = read_whole(theirs);
  ASSERT_EQ(font.glyphs.size(), 512u);
  const Bytes ours = WHOLE_WRITE("psf", font);
  EXPECT_SAME_GLYPHS(font, read_whole(ours), "bdf2psf's font through our PSF2");
  EXPECT_EQ(psfgettable(dir.path, ours), psfgettable(dir.path, theirs));

  // Our own PSF2 of the same BDF draws every code both have alike.
  FONT bdf;
  std::string error;
  ASSERT_EQ(FONT_READ((dir / "ter.bdf").c_str(), nullptr, FORMAT_OPTIONS{}, &bdf, nullptr, &error), 0) << error;
  const FONT mine = read_whole(WHOLE_WRITE("psf", bdf));
  // bdf2psf draws every symbol of a class in standard.equivalents with the last
  // one the font has (U+226A with the glyph of U+00AB): those codes are its own.
  std::set<uint32_t> equivalent;
  {
    const Bytes text = read_file(sets + "standard.equivalents");
    std::istringstream in(std::string(text.begin(), text.end()));
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream words(line);
      std::vector<uint32_t> codes;
      for (std::string w; words >> w;)
        if (w.starts_with("U+")) codes.push_back(uint32_t(std::stoul(w.substr(2), nullptr, 16)));
      if (codes.size() > 1) equivalent.insert(codes.begin(), codes.end());
    }
  }
  size_t compared = 0;
  for (const FONT_CODE& c : mine.codes) {
    const GLYPH* their_glyph = FONT_GLYPH(font, c.code);
    if (!their_glyph || equivalent.count(c.code)) continue;
    EXPECT_EQ(their_glyph->rows, mine.glyphs[c.glyph].rows) << "code " << c.code;
    compared++;
  }
  EXPECT_GE(compared, 95u);
}

// A PSF2 of three 8 by 8 glyphs: 'A' and Alpha and the sequence A + acute on
// the first, U+1F600 on the second, nothing on the third.
Bytes three_glyphs() {
  Bytes b = {0x72, 0xb5, 0x4a, 0x86};
  for (uint32_t v : {0u, 32u, 1u, 3u, 8u, 8u, 8u})
    for (int k = 0; k < 4; k++) b.push_back(uint8_t(v >> (8 * k)));
  for (unsigned char row : {0x18, 0x81, 0x00})
    for (int y = 0; y < 8; y++) b.push_back(y == 7 ? 0 : row);
  const std::string table = "A\xce\x91\xfe" "A\xcc\x81\xff\xf0\x9f\x98\x80\xff\xff";
  b.insert(b.end(), table.begin(), table.end());
  return b;
}

TEST(FormatsPsfWhole, SeveralCodesAndSequencesAGlyphSurvive) {
  const FONT font = read_whole(three_glyphs());
  ASSERT_EQ(font.glyphs.size(), 3u);
  ASSERT_EQ(font.codes.size(), 3u);
  EXPECT_EQ(FONT_GLYPH(font, 'A'), &font.glyphs[0]);
  EXPECT_EQ(FONT_GLYPH(font, 0x391), &font.glyphs[0]);
  EXPECT_EQ(FONT_GLYPH(font, 0x1f600), &font.glyphs[1]);
  ASSERT_EQ(font.sequences.size(), 1u);
  EXPECT_EQ(font.sequences[0].codes, (std::vector<uint32_t>{'A', 0x301}));
  EXPECT_EQ(font.descent, 1);  // 'A' has one blank row under it
  EXPECT_EQ(font.glyphs[0].y_off, -1);

  TempDir dir;
  const Bytes ours = WHOLE_WRITE("psf", font);
  EXPECT_SAME_GLYPHS(font, read_whole(ours), "PSF2");
  EXPECT_EQ(psfgettable(dir.path, ours), psfgettable(dir.path, three_glyphs()));
  // PSF1 holds 16-bit codes: U+1F600 is left out, and said to be.
  std::vector<std::string> notes;
  const Bytes psf1 = WHOLE_WRITE("psf1", font, &notes);
  ASSERT_GE(psf1.size(), 4u);
  EXPECT_EQ(psf1[2], 0x06) << "a table with sequences";
  const FONT back = read_whole(psf1);
  EXPECT_EQ(back.glyphs.size(), 256u);
  EXPECT_EQ(FONT_GLYPH(back, 0x391), &back.glyphs[0]);
  EXPECT_EQ(FONT_GLYPH(back, 0x1f600), nullptr);
  EXPECT_EQ(back.sequences.size(), 1u);
  EXPECT_TRUE(WHOLE_NOTES_MENTION(notes, "1 code or sequence beyond PSF1's 16-bit table is left out")) << notes.size();
  EXPECT_TRUE(WHOLE_NOTES_MENTION(notes, "253 blank glyphs, mapped to no character, pad the font to the 256"));
}

TEST(FormatsPsfWhole, AFontWithoutATableStaysIndexedByCode) {
  Bytes b = {0x72, 0xb5, 0x4a, 0x86};
  for (uint32_t v : {0u, 32u, 0u, 40u, 10u, 10u, 8u})
    for (int k = 0; k < 4; k++) b.push_back(uint8_t(v >> (8 * k)));
  for (int g = 0; g < 40; g++)
    for (int y = 0; y < 10; y++) b.push_back(uint8_t(g * 7 + y));
  const FONT font = read_whole(b);
  EXPECT_FALSE(font.unicode);
  ASSERT_EQ(font.codes.size(), 40u);
  for (uint32_t c = 0; c < 40; c++) EXPECT_EQ(FONT_GLYPH(font, c), &font.glyphs[c]);
  EXPECT_EQ(*FONT_PROPERTY(font, "psf-table"), "no");
  const Bytes ours = WHOLE_WRITE("psf", font);
  ASSERT_GE(ours.size(), 32u);
  EXPECT_EQ(le32(ours, 12), 0u) << "no Unicode table";
  EXPECT_EQ(le32(ours, 16), 256u);
  EXPECT_TRUE(std::equal(b.begin() + 32, b.end(), ours.begin() + 32)) << "every glyph in its own place";
}

TEST(FormatsPsfWhole, WhatPadsA96GlyphFontMapsNoCharacter) {
  CELL_FONT cells;
  cells.max_y = 8;
  cells.drop = 2;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    FONT_SET_SIZE(cells, c, 6, 8);
    FONT_SET_PIXEL(cells, c, c % 6, 40 + c % 8, true);
  }
  FONT_SET_PIXEL(cells, 'A', 0, 45, true);  // 'A' stands on the baseline, 2 rows up
  const FONT font = FONT_FROM_CELLS(cells);
  std::vector<std::string> notes;
  const Bytes ours = WHOLE_WRITE("psf", font, &notes);
  EXPECT_TRUE(WHOLE_NOTES_MENTION(notes, "psf: 160 blank glyphs, mapped to no character, pad the font to the 256"));
  const FONT back = read_whole(ours);
  ASSERT_EQ(back.glyphs.size(), 256u);
  EXPECT_SAME_GLYPHS(font, back, "96 glyphs", false);
  // ASCII keeps its own slots: the console draws slot c for a code below 128 its table lacks.
  for (const FONT_CODE& c : back.codes) EXPECT_EQ(c.glyph, c.code);
  TempDir dir;
  EXPECT_EQ(psfgettable(dir.path, ours).size(), 96u) << "only the font's own glyphs have a character";
}

TEST(FormatsPsfWhole, GlyphsPastThePxtLimitsReadWhole) {
  Bytes b = {0x72, 0xb5, 0x4a, 0x86};
  for (uint32_t v : {0u, 32u, 0u, 1u, 49u * 13u, 49u, 100u})
    for (int k = 0; k < 4; k++) b.push_back(uint8_t(v >> (8 * k)));
  b.resize(b.size() + 49 * 13, 0xff);
  const FONT font = read_whole(b);
  ASSERT_EQ(font.glyphs.size(), 1u);
  EXPECT_EQ(font.glyphs[0].width, 100);
  EXPECT_EQ(font.glyphs[0].height, 49);
  EXPECT_EQ(GLYPH_POINTS(font.glyphs[0]).size(), 4900u) << "the padding bits past 100 are no ink";
  const FONT back = read_whole(WHOLE_WRITE("psf", font));
  EXPECT_EQ(GLYPH_POINTS(back.glyphs[0]), GLYPH_POINTS(font.glyphs[0]));
}

}  // namespace
