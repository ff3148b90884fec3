// Whole fonts through BDF: real X11 fonts (Terminus unicode, proportional
// Adobe fonts with negative bearings) go to BDF and back to PCF with every
// glyph, code, box, name and property; bdftopcf, fonttosfnt and FontForge take
// our BDF; and the faults of the whole-font readers stay mended.
#include "tests/formats_bdf_whole_support.h"

#include <chrono>
#include <cstring>

using namespace formats_test;

namespace {

const fs::path MISC = "/usr/share/fonts/X11/misc", DPI75 = "/usr/share/fonts/X11/75dpi";

struct RealFont {
  fs::path path;
  int glyphs_at_least;  // a whole font, not the 96 of a PXT view
};
const RealFont REAL[] = {
    {MISC / "ter-u16n_unicode.pcf.gz", 1300},
    {DPI75 / "courB10.pcf.gz", 700},
    {DPI75 / "timBI24.pcf.gz", 700},
    {DPI75 / "helvR12.pcf.gz", 700},  // PIXEL_SIZE 12 on a line of 15
};

// What bdftopcf adds to a font of its own when the BDF lacks it.
const std::vector<std::string> BDFTOPCF_ADDS = {"WEIGHT", "RESOLUTION", "QUAD_WIDTH", "X_HEIGHT", "CAP_HEIGHT"};

TEST(FormatsBdfWhole, RealPcfToBdfToPcfKeepsEveryGlyphAndProperty) {
  for (const RealFont& r : REAL) {
    if (!fs::exists(r.path)) GTEST_SKIP() << r.path << " is not installed (xfonts-terminus, xfonts-75dpi)";
    SCOPED_TRACE(r.path.filename().string());
    TempDir dir;
    const FONT src = read_whole(r.path);
    ASSERT_GE(long(src.glyphs.size()), r.glyphs_at_least);
    EXPECT_TRUE(src.notes.empty()) << src.notes.front();
    write_whole(dir / "f.bdf", src);
    expect_same_font(src, read_whole(dir / "f.bdf"), "BDF");
    write_whole(dir / "f.pcf.gz", read_whole(dir / "f.bdf"));
    expect_same_font(src, read_whole(dir / "f.pcf.gz"), "BDF -> PCF");
    // Independent readers: pcf2bdf prints our PCF back, bdftopcf compiles our BDF.
    RunResult run = run_program("/bin/sh", {"-c", "gzip -dc f.pcf.gz > f.pcf && pcf2bdf -o back.bdf f.pcf"}, dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    // pcf2bdf leaves out RESOLUTION, an obsolete property, of every PCF (bdftopcf's too).
    FONT without_resolution = src;
    std::erase_if(without_resolution.properties, [](const auto& p) { return p.first == "RESOLUTION"; });
    expect_same_font(without_resolution, read_whole(dir / "back.bdf"), "pcf2bdf of our PCF");
    run = run_program("/usr/bin/bdftopcf", {"-o", "theirs.pcf", "f.bdf"}, dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    expect_same_font(src, read_whole(dir / "theirs.pcf"), "bdftopcf of our BDF", BDFTOPCF_ADDS);
    run = run_program("/usr/bin/fonttosfnt", {"-o", "f.otb", "f.bdf"}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

TEST(FormatsBdfWhole, TheSourcesFactsComeThroughUnchanged) {
  const fs::path helv = DPI75 / "helvR12.pcf.gz", tim = DPI75 / "timBI24.pcf.gz";
  if (!fs::exists(helv) || !fs::exists(tim)) GTEST_SKIP() << "xfonts-75dpi is not installed";
  TempDir dir;
  const FONT h = read_whole(helv);
  EXPECT_EQ(h.pixel_size, 12);  // not the line of ascent + descent
  EXPECT_NE(h.ascent + h.descent, 12);
  write_whole(dir / "h.bdf", h);
  const std::vector<uint8_t> bytes = read_file(dir / "h.bdf");
  const std::string text(bytes.begin(), bytes.end());
  for (const char* want : {"FONT -Adobe-Helvetica-Medium-R-Normal--12-120-75-75-P-67-ISO10646-1\n", "PIXEL_SIZE 12\n",
                           "FOUNDRY \"Adobe\"\n", "SPACING \"P\"\n", "AVERAGE_WIDTH 67\n"})
    EXPECT_NE(text.find(want), std::string::npos) << want;
  const FONT t = read_whole(tim);
  EXPECT_EQ(t.weight, "Bold");
  EXPECT_EQ(t.slant, "I");
  EXPECT_TRUE(t.unicode);
  // timBI24 reaches left of its origin: its glyphs keep their negative bearings.
  EXPECT_TRUE(std::any_of(t.glyphs.begin(), t.glyphs.end(), [](const GLYPH& g) { return g.x_off < 0; }));
  write_whole(dir / "t.bdf", t);
  FtFace ft(dir / "t.bdf");
  ASSERT_NE(ft.face, nullptr);
  BDF_PropertyRec p{};
  ASSERT_EQ(FT_Get_BDF_Property(ft.face, "WEIGHT_NAME", &p), 0);
  EXPECT_STREQ(p.u.atom, "Bold");
  ASSERT_EQ(FT_Get_BDF_Property(ft.face, "SLANT", &p), 0);
  EXPECT_STREQ(p.u.atom, "I");
}

TEST(FormatsBdfWhole, AHandMadeBdfGivesItsFontLineAndEverythingElse) {
  // Lines ended by CR, the facts in the FONT line only, a KOI8 charset, a glyph
  // with no code and one beyond the BMP.
  const FONT f = read_whole(source_path("fuzz/corpus/formats_bdf_whole/cr_koi8.bdf"));
  EXPECT_EQ(f.foundry, "Misc");
  EXPECT_EQ(f.family, "Seed");
  EXPECT_EQ(f.weight, "Bold");
  EXPECT_EQ(f.slant, "I");
  EXPECT_EQ(f.pixel_size, 8);
  EXPECT_EQ(f.res_x, 75);
  EXPECT_EQ(f.registry, "KOI8");
  EXPECT_EQ(f.encoding, "R");
  EXPECT_FALSE(f.unicode);
  EXPECT_EQ(f.default_char, 193);
  EXPECT_EQ(f.ascent, 7);
  EXPECT_EQ(f.descent, 2);
  ASSERT_EQ(f.comments.size(), 1u);
  EXPECT_EQ(f.comments[0], "made by hand");
  ASSERT_NE(FONT_PROPERTY(f, "MY_NOTE"), nullptr);
  EXPECT_EQ(*FONT_PROPERTY(f, "MY_NOTE"), "say \"\"hi\"\"");  // as FreeType hands it, doubled
  EXPECT_EQ(*FONT_PROPERTY(f, "AVERAGE_WIDTH"), "50");
  ASSERT_EQ(f.notes.size(), 1u);
  EXPECT_EQ(f.notes[0], "1 glyph with no code (ENCODING -1) left out");
  const GLYPH* a = FONT_GLYPH(f, 193);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name, "a");
  EXPECT_EQ(a->swidth, 625);
  EXPECT_EQ(a->x_off, -1);
  EXPECT_EQ(a->y_off, -2);
  ASSERT_NE(FONT_GLYPH(f, 65536), nullptr);
  EXPECT_EQ(FONT_GLYPH(f, 65536)->name, "long name with spaces");
  TempDir dir;
  write_whole(dir / "seed.bdf", f);
  FONT back = read_whole(dir / "seed.bdf");
  EXPECT_EQ(FONT_GLYPH(back, 65536)->name, "long_name_with_spaces");  // one word, as X11's tools read it
  FONT want = f;
  want.glyphs[want.codes.back().glyph].name = "long_name_with_spaces";
  want.setwidth = "Normal";
  want.notes.clear();
  expect_same_font(want, back, "seed.bdf");
}

// FontForge is heavy: one run opens a BDF and a PCF of ours.
TEST(FormatsBdfWhole, FontForgeOpensOurBdfAndPcf) {
  const fs::path cour = DPI75 / "courB10.pcf.gz";
  if (!fs::exists("/usr/bin/fontforge")) GTEST_SKIP() << "fontforge-nox is not installed";
  if (!fs::exists(cour)) GTEST_SKIP() << cour << " is not installed";
  TempDir dir;
  const FONT f = read_whole(cour);
  write_whole(dir / "c.bdf", f);
  write_whole(dir / "c.pcf", f);
  const RunResult r = run_program(
      "/usr/bin/fontforge",
      {"-quiet", "-lang=ff", "-c", "Open($1); Print($familyname); Close(); Open($2); Print($familyname)", "c.bdf",
       "c.pcf"},
      dir.path, {}, 120);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Courier\nCourier\n") << r.err;
}

std::string bdf_head(int glyphs, const std::string& extra_properties = "", const char* eol = "\n") {
  std::string s = std::string("STARTFONT 2.1") + eol + "FONT -x-t-Medium-R-Normal--8-80-75-75-C-80-ISO10646-1" + eol +
                  "SIZE 8 75 75" + eol + "FONTBOUNDINGBOX 8 8 0 -1" + eol + "STARTPROPERTIES 2" + eol +
                  "FONT_ASCENT 7" + eol + "FONT_DESCENT 1" + eol + extra_properties + "ENDPROPERTIES" + eol +
                  "CHARS " + std::to_string(glyphs) + eol;
  return s;
}
std::string bdf_glyph(long code, const char* eol = "\n", const char* bbx = "BBX 2 2 0 0", const char* rows = "C0\n40\n") {
  std::string rows_eol = rows;
  for (size_t at = 0; (at = rows_eol.find('\n', at)) != std::string::npos; at += std::strlen(eol))
    rows_eol.replace(at, 1, eol);
  return std::string("STARTCHAR g") + std::to_string(code) + eol + "ENCODING " + std::to_string(code) + eol +
         "SWIDTH 500 0" + eol + "DWIDTH 3 0" + eol + bbx + eol + "BITMAP" + eol + rows_eol + "ENDCHAR" + eol;
}

TEST(FormatsBdfWhole, ExactlyAPlanesWorthOfGlyphsAndCodesBeyondTheBmpRead) {
  TempDir dir;
  // 65,536 glyphs: FreeType counts one of its own beside them. Two share a
  // code, which FreeType's 16-bit charmap must not turn into a lost glyph.
  std::string text = bdf_head(65536);
  text.reserve(65536 * 90);
  for (long c = 0; c < 65536; c++) text += bdf_glyph(c == 100 ? 99 : c < 65530 ? c : 0x1F600 + c);
  text += "ENDFONT\n";
  write_text(dir / "plane.bdf", text);
  const FONT f = read_whole(dir / "plane.bdf");
  EXPECT_EQ(f.glyphs.size(), 65536u);
  EXPECT_EQ(f.codes.size(), 65535u);
  ASSERT_NE(FONT_GLYPH(f, 0x1F600 + 65535), nullptr);
  EXPECT_EQ(FONT_GLYPH(f, 0x1F600 + 65535)->name, "g" + std::to_string(0x1F600 + 65535));
  // A PCF holds the codes up to U+FFFF and says what it left.
  std::vector<std::string> notes;
  write_whole(dir / "plane.pcf", f, &notes);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "pcf: 6 codes above U+FFFF left out (PCF codes are two bytes)");
  EXPECT_EQ(read_whole(dir / "plane.pcf").codes.size(), 65529u);
}

TEST(FormatsBdfWhole, EveryLineEndingIsCountedBeforeTheBoxesAreTrusted) {
  TempDir dir;
  // 3,000 boxes of 4000 by 131 pixels and no rows: 187 MiB claimed by a small file.
  for (const char* eol : {"\n", "\r", "\r\n"}) {
    std::string text = bdf_head(3000, "", eol);
    for (int i = 0; i < 3000; i++) text += bdf_glyph(200 + i, eol, "BBX 4000 131 0 0", "");
    text += std::string("ENDFONT") + eol;
    write_text(dir / "boxes.bdf", text);
    FONT f;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FONT_READ((dir / "boxes.bdf").c_str(), nullptr, FORMAT_OPTIONS{}, &f, nullptr, &error), -1);
    EXPECT_NE(error.find("its glyphs' boxes claim 187 MiB of bitmaps, more than 128"), std::string::npos) << error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  // The same glyphs with CR alone and a small box read, every glyph.
  std::string text = bdf_head(3, "", "\r");
  for (int i = 0; i < 3; i++) text += bdf_glyph(65 + i, "\r");
  write_text(dir / "cr.bdf", text + "ENDFONT\r");
  EXPECT_EQ(read_whole(dir / "cr.bdf").glyphs.size(), 3u);
}

TEST(FormatsBdfWhole, NamesAndNumbersEndingAnywhereInALineAreReadWhole) {
  // Names of 1 to 24 letters and numbers of 1 to 6 digits: every word and line
  // end falls at every place in the eight bytes the scan looks at together.
  for (const char* eol : {"\n", "\r", "\r\n"}) {
    TempDir dir;
    std::string text = bdf_head(24, "", eol);
    const auto code_of = [](int n) { return n % 7 == 0 ? 10000L * n : long(n) * (n % 3 == 0 ? 1000 : 1); };
    for (int n = 1; n <= 24; n++) {
      text += "STARTCHAR " + std::string(size_t(n), char('a' + n)) + eol + "ENCODING " + std::to_string(code_of(n)) +
              eol + "SWIDTH " + std::to_string(100 * n) + " 0" + eol + "DWIDTH 3 0" + eol + "BBX 2 2 0 0" + eol +
              "BITMAP" + eol + "C0" + eol + "40" + eol + "ENDCHAR" + eol;
    }
    write_text(dir / "words.bdf", text + "ENDFONT" + eol);
    const FONT f = read_whole(dir / "words.bdf");
    ASSERT_EQ(f.glyphs.size(), 24u) << "line end " << int(eol[0]);
    for (int n = 1; n <= 24; n++) {
      const GLYPH* g = FONT_GLYPH(f, uint32_t(code_of(n)));
      ASSERT_NE(g, nullptr) << n;
      EXPECT_EQ(g->name, std::string(size_t(n), char('a' + n)));
      EXPECT_EQ(g->swidth, 100 * n);
    }
  }
}

TEST(FormatsBdfWhole, ALastLineWithNoLineEndReadsAsOneWithIt) {
  // FreeType refuses ENDFONT with nothing after it, as an editor that strips the last line end leaves it.
  for (const char* eol : {"\n", "\r", "\r\n"}) {
    TempDir dir;
    std::string text = bdf_head(2, "", eol);
    for (int i = 0; i < 2; i++) text += bdf_glyph(65 + i, eol);
    write_text(dir / "ended.bdf", text + "ENDFONT" + eol);
    write_text(dir / "open.bdf", text + "ENDFONT");
    expect_same_font(read_whole(dir / "ended.bdf"), read_whole(dir / "open.bdf"), "open.bdf");
  }
}

TEST(FormatsBdfWhole, AByteOrderMarkAndTheLinesOfBdf22ReadAsThePlainFont) {
  // FreeType refuses both; the vertical metrics are left out and said to be.
  TempDir dir;
  std::string plain = bdf_head(40), marked = "\xEF\xBB\xBF" + bdf_head(40);
  marked.insert(marked.find("STARTPROPERTIES"), "METRICSSET 2\nCONTENTVERSION 3\n");
  for (int i = 0; i < 40; i++) {
    const std::string g = bdf_glyph(65 + i);
    plain += g;
    std::string v = g;
    v.insert(v.find("BBX"), "SWIDTH1 0 1000\nDWIDTH1 0 8\nVVECTOR 1 7\n");
    marked += v;
  }
  write_text(dir / "plain.bdf", plain + "ENDFONT\n");
  write_text(dir / "marked.bdf", marked + "ENDFONT\n");
  const FONT f = read_whole(dir / "marked.bdf");
  expect_same_font(read_whole(dir / "plain.bdf"), f, "marked.bdf");
  EXPECT_EQ(f.notes, std::vector<std::string>{"122 lines of BDF 2.2 (METRICSSET, CONTENTVERSION and the vertical "
                                              "metrics SWIDTH1, DWIDTH1, VVECTOR) left out"});
}

TEST(FormatsBdfWhole, FieldsApartByTabsAreReadAsX11ToolsReadThem) {
  // FreeType parts fields at spaces only: a code after a tab was lost, and with
  // it the glyph. A tab inside a quoted value stays a tab.
  TempDir dir;
  std::string text = bdf_head(3, "COPYRIGHT\t\"tab\there\"\nFOUNDRY \"x\"\n");
  for (int i = 0; i < 3; i++)
    text += "STARTCHAR\tg" + std::to_string(i) + "\nENCODING\t" + std::to_string(65 + i) + "\nSWIDTH\t500 0\n" +
            "DWIDTH\t3\t0\nBBX\t2 2\t0 0\nBITMAP\nC0\n40\nENDCHAR\n";
  write_text(dir / "tabs.bdf", text + "ENDFONT\n");
  const FONT f = read_whole(dir / "tabs.bdf");
  ASSERT_EQ(f.glyphs.size(), 3u);
  for (int i = 0; i < 3; i++) {
    const GLYPH* g = FONT_GLYPH(f, uint32_t(65 + i));
    ASSERT_NE(g, nullptr) << i;
    EXPECT_EQ(g->name, "g" + std::to_string(i));
    EXPECT_EQ(g->advance, 3);
    EXPECT_EQ(g->swidth, 500);
    EXPECT_EQ(g->rows, (std::vector<unsigned char>{0xC0, 0x40}));
  }
  EXPECT_EQ(f.copyright, "tab\there");
  EXPECT_EQ(f.foundry, "x");
}

TEST(FormatsBdfWhole, EveryFormOfEncodingGivesTheCodeFreeTypeGivesAndTheGlyphKeepsItsName) {
  // -1 with a second number is a code in the font's own encoding; a code past
  // U+10FFFF is none to FreeType, and is said, not lost unseen.
  const std::pair<const char*, long> forms[] = {
      {"65", 65},          {"-1 66", 66},          {"-5 67", 67},       {"68 69", 68},
      {"1114111", 0x10FFFF}, {"-1", -1},           {"-2", -1},          {"-1 -1", -1},
      {"1114112", -2},     {"1114112 70", -2},     {"-1 1114112", -2},  {"99999999999999999999 71", -2},
  };
  TempDir dir;
  std::string text = bdf_head(int(std::size(forms)));
  for (size_t i = 0; i < std::size(forms); i++)
    text += "STARTCHAR n" + std::to_string(i) + "\nENCODING " + forms[i].first +
            "\nSWIDTH 500 0\nDWIDTH 3 0\nBBX 2 2 0 0\nBITMAP\nC0\n40\nENDCHAR\n";
  write_text(dir / "forms.bdf", text + "ENDFONT\n");
  const FONT f = read_whole(dir / "forms.bdf");
  size_t kept = 0;
  for (size_t i = 0; i < std::size(forms); i++) {
    if (forms[i].second < 0) continue;
    kept++;
    const GLYPH* g = FONT_GLYPH(f, uint32_t(forms[i].second));
    ASSERT_NE(g, nullptr) << forms[i].first;
    EXPECT_EQ(g->name, "n" + std::to_string(i)) << forms[i].first;
  }
  EXPECT_EQ(f.glyphs.size(), kept);
  EXPECT_EQ(f.notes, (std::vector<std::string>{"4 glyphs with a code beyond U+10FFFF left out",
                                               "3 glyphs with no code (ENCODING -1) left out"}));
}

TEST(FormatsBdfWhole, AFileWithoutALineEveryBdfHasIsToldWhichItLacks) {
  const std::string good = bdf_head(1) + bdf_glyph(65) + "ENDFONT\n";
  for (const char* needed : {"STARTFONT", "FONT", "SIZE", "FONTBOUNDINGBOX", "CHARS", "ENDFONT"}) {
    TempDir dir;
    std::string text = good;
    // The line that is the keyword, or starts with it and a space.
    size_t at = 0;
    while (at < text.size() && !(text.compare(at, std::strlen(needed), needed) == 0 &&
                                 (text[at + std::strlen(needed)] == ' ' || text[at + std::strlen(needed)] == '\n')))
      at = text.find('\n', at) + 1;
    ASSERT_LT(at, text.size()) << needed;
    text.erase(at, text.find('\n', at) + 1 - at);
    write_text(dir / "lacking.bdf", text);
    FONT f;
    std::string error;
    EXPECT_EQ(FONT_READ((dir / "lacking.bdf").c_str(), FORMAT_NAMED("bdf"), FORMAT_OPTIONS{}, &f, nullptr, &error), -1);
    EXPECT_NE(error.find("(truncated or malformed); it has no " + std::string(needed) + " line"), std::string::npos)
        << error;
  }
}

TEST(FormatsBdfWhole, ASpacingOfNoLetterIsWrittenAsTheGlyphsHaveIt) {
  // The FONT name's spacing is a control byte: written as SPACING "", FreeType refused our own BDF.
  TempDir dir;
  std::string text = bdf_head(2);
  text.replace(text.find("-C-80-"), 6, std::string("-\x01-80-"));
  write_text(dir / "damaged.bdf", text + bdf_glyph(65) + bdf_glyph(66) + "ENDFONT\n");
  const FONT f = read_whole(dir / "damaged.bdf");
  write_whole(dir / "back.bdf", f);
  const FONT back = read_whole(dir / "back.bdf");
  EXPECT_EQ(back.spacing, "M");  // every glyph advances 3
  EXPECT_EQ(back.glyphs.size(), 2u);
}

TEST(FormatsBdfWhole, FontsTheLayerRefuses) {
  TempDir dir;
  write_text(dir / "none.bdf", bdf_head(0) + "ENDFONT\n");
  write_text(dir / "giant.bdf", "STARTFONT 2.1\nFONT x\nSIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 -1\nSTARTPROPERTIES 2\n"
                                "FONT_ASCENT 2147483647\nFONT_DESCENT 2147483647\nENDPROPERTIES\nCHARS 1\n" +
                                    bdf_glyph(65) + "ENDFONT\n");
  const std::pair<const char*, const char*> cases[] = {
      {"none.bdf", "it holds no glyph"},
      {"giant.bdf", "its line is 4294967294 rows high (ascent 2147483647, descent 2147483647), more than the 1024 a font may have"},
  };
  for (const auto& [file, reason] : cases) {
    FONT f;
    std::string error;
    EXPECT_EQ(FONT_READ((dir / file).c_str(), nullptr, FORMAT_OPTIONS{}, &f, nullptr, &error), -1) << file;
    EXPECT_EQ(error, (dir / file).string() + ": " + reason);
  }
  // A line taller than a PXT cell and an advance wider than one are a whole font's to keep.
  write_text(dir / "tall.bdf", bdf_head(1).replace(bdf_head(1).find("FONT_ASCENT 7"), 13, "FONT_ASCENT 70") +
                                   bdf_glyph(65, "\n", "BBX 2 2 0 0") + "ENDFONT\n");
  EXPECT_EQ(read_whole(dir / "tall.bdf").ascent, 70);
}

TEST(FormatsBdfWhole, PropertyValuesAndNamesReadBackAsWritten) {
  TempDir dir;
  FONT f = read_whole(source_path("fuzz/corpus/formats_freetype/4x6.bdf"));
  f.family = "A \"q\"";
  f.properties.emplace_back("MY_NOTE", "say \"\"hi\"\"");
  f.properties.emplace_back("MY_COUNT", "42");
  // Two passes: nothing is doubled on the way.
  write_whole(dir / "a.bdf", f);
  write_whole(dir / "b.bdf", read_whole(dir / "a.bdf"));
  const FONT back = read_whole(dir / "b.bdf");
  EXPECT_EQ(back.family, "A \"q\"");
  EXPECT_EQ(*FONT_PROPERTY(back, "MY_NOTE"), "say \"\"hi\"\"");
  EXPECT_EQ(*FONT_PROPERTY(back, "MY_COUNT"), "42");
  FtFace ft(dir / "b.bdf");
  ASSERT_NE(ft.face, nullptr);
  EXPECT_STREQ(ft.face->family_name, "A \"q\"");
  // A name of 65,536 bytes is cut to what X11's reader takes, and said so; the file reads.
  FORMAT_OPTIONS o;
  o.name = std::string(65536, 'N');
  std::vector<std::string> notes;
  write_whole(dir / "long.bdf", f, &notes, o);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes[0], "bdf: FAMILY_NAME cut from 65536 to 900 bytes, the most a property line carries to X11's tools");
  EXPECT_EQ(read_whole(dir / "long.bdf").family, std::string(900, 'N'));
  const RunResult r = run_program("/usr/bin/bdftopcf", {"-o", "long.pcf", "long.bdf"}, dir.path);
  EXPECT_EQ(r.status, 0) << r.err;
  write_whole(dir / "long.pcf", f, nullptr, o);
  EXPECT_EQ(read_whole(dir / "long.pcf").family, std::string(900, 'N'));
}

// A TrueType whose glyph box is 2,500 by 3,500 units on an em of 16, beside a
// plain one (or, given "all", another such box).
const char* HUGE_BOX_TTF = R"(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
def box(w, h):
    p = TTGlyphPen(None); p.moveTo((0, 0)); p.lineTo((0, h)); p.lineTo((w, h)); p.lineTo((w, 0)); p.closePath()
    return p.glyph()
fb = FontBuilder(16, isTTF=True)
fb.setupGlyphOrder([".notdef", "A", "B"])
fb.setupCharacterMap({65: "A", 66: "B"})
fb.setupGlyf({".notdef": box(8, 8), "A": box(2500, 3500) if sys.argv[2:] == ["all"] else box(8, 12), "B": box(2500, 3500)})
fb.setupHorizontalMetrics({".notdef": (8, 0), "A": (8, 0), "B": (8, 0)})
fb.setupHorizontalHeader(ascent=14, descent=-2)
fb.setupNameTable({"familyName": "Huge", "styleName": "Regular"})
fb.setupOS2(); fb.setupPost(); fb.save(sys.argv[1])
)";

TEST(FormatsBdfWhole, AnOutlineBeyondTheLargestGlyphIsLeftOutBeforeItIsRendered) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  const RunResult made = run_program("/usr/bin/python3", {"-c", HUGE_BOX_TTF, "huge.ttf"}, dir.path);
  if (made.status != 0 && made.err.find("No module named") != std::string::npos)
    GTEST_SKIP() << "python3-fonttools is not installed";
  ASSERT_EQ(made.status, 0) << made.err;
  FORMAT_OPTIONS o;
  o.size_px = 192;
  const auto start = std::chrono::steady_clock::now();
  const FONT f = read_whole(dir / "huge.ttf", o);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  ASSERT_NE(FONT_GLYPH(f, 'A'), nullptr);
  EXPECT_EQ(FONT_GLYPH(f, 'A')->height, 144);
  EXPECT_EQ(FONT_GLYPH(f, 'B'), nullptr);
  ASSERT_EQ(f.notes.size(), 1u);
  EXPECT_EQ(f.notes[0], "character 66 'B': its outline spans 30000 by 42000 pixels, more than the 256 a glyph may have; "
                        "left out");

  // When every glyph is left out, the refusal says why, not that the font has none.
  ASSERT_EQ(run_program("/usr/bin/python3", {"-c", HUGE_BOX_TTF, "all.ttf", "all"}, dir.path).status, 0);
  FONT none;
  std::string error;
  EXPECT_EQ(FONT_READ((dir / "all.ttf").c_str(), nullptr, o, &none, nullptr, &error), -1);
  EXPECT_EQ(error, (dir / "all.ttf").string() + ": none of its 2 glyphs can be read (the first: character 65 'A': its "
                   "outline spans 30000 by 42000 pixels, more than the 256 a glyph may have)");
}

TEST(FormatsBdfWhole, TrueTypeAtASizeGivesEveryGlyphItsCmapReaches) {
  const fs::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  if (!fs::exists(dejavu)) GTEST_SKIP() << dejavu << " is not installed";
  FORMAT_OPTIONS o;
  o.size_px = 16;
  const FONT f = read_whole(dejavu, o);
  FtFace ft(dejavu, 16);
  ASSERT_NE(ft.face, nullptr);
  size_t codes = 0;
  FT_UInt gi = 0;
  for (FT_ULong c = FT_Get_First_Char(ft.face, &gi); gi; c = FT_Get_Next_Char(ft.face, c, &gi)) codes++;
  EXPECT_EQ(f.codes.size(), codes);
  EXPECT_GT(codes, 2000u);
  EXPECT_EQ(f.family, "DejaVu Sans Mono");
  EXPECT_EQ(f.spacing, "M");
  EXPECT_EQ(f.pixel_size, 16);
  ASSERT_NE(FONT_GLYPH(f, 0x2500), nullptr);
  EXPECT_EQ(FONT_GLYPH(f, 0x2500)->advance, 10);
  EXPECT_FALSE(FONT_GLYPH(f, 'A')->name.empty());
}

}  // namespace
