// A Windows .fon holds one face a size: --size picks the face of that height,
// FONT_FACES lists them (for pxt info), and without --size the first is read
// with a note naming the others.
#include "formats/freetype_read.h"
#include "tests/formats_bdf_whole_support.h"

using namespace formats_test;

namespace {

void put16(std::vector<uint8_t>& b, size_t at, unsigned v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, unsigned long v) {
  put16(b, at, unsigned(v & 0xFFFF));
  put16(b, at + 2, unsigned(v >> 16));
}

// A Windows .fnt 2.0 of codes 32..127, each glyph `width` by `height` with its
// top row and left column inked.
std::vector<uint8_t> fnt(int width, int height, int ascent) {
  constexpr int FIRST = 32, LAST = 127, HEAD = 118;
  const int count = LAST - FIRST + 1, table = 4 * (count + 1), glyph = height;  // one column byte a glyph
  const std::string face = "Tiny";
  std::vector<uint8_t> b(size_t(HEAD + table + count * glyph) + face.size() + 1, 0);
  put16(b, 0, 0x200);
  put32(b, 2, b.size());
  put16(b, 68, 8);     // points
  put16(b, 70, 96);    // vertical resolution
  put16(b, 72, 96);    // horizontal resolution
  put16(b, 74, unsigned(ascent));
  put16(b, 83, 400);   // weight
  put16(b, 88, unsigned(height));
  put16(b, 91, unsigned(width));
  put16(b, 93, unsigned(width));
  b[95] = FIRST;
  b[96] = LAST;
  b[97] = 0;
  b[98] = 0;
  put16(b, 99, 1);
  put32(b, 105, unsigned(HEAD + table + count * glyph));  // face name
  put32(b, 113, unsigned(HEAD + table));                  // bits
  for (int i = 0; i <= count; i++) {
    put16(b, size_t(HEAD + 4 * i), unsigned(width));
    put16(b, size_t(HEAD + 4 * i + 2), unsigned(HEAD + table + std::min(i, count - 1) * glyph));
  }
  for (int i = 0; i < count; i++) {
    uint8_t* g = b.data() + HEAD + table + i * glyph;
    g[0] = uint8_t(0xFF << (8 - width));
    for (int y = 1; y < height; y++) g[y] = 0x80;
  }
  std::copy(face.begin(), face.end(), b.begin() + HEAD + table + count * glyph);
  return b;
}

// An NE executable with the fonts as its FONT resources, as a .fon is.
std::vector<uint8_t> fon(const std::vector<std::vector<uint8_t>>& fonts) {
  constexpr size_t NE = 0x40, RES = NE + 64;
  const size_t table = 2 + 8 + 12 * fonts.size() + 2;
  std::vector<uint8_t> b(RES + table, 0);
  b[0] = 'M';
  b[1] = 'Z';
  put32(b, 0x3C, NE);
  b[NE] = 'N';
  b[NE + 1] = 'E';
  put16(b, NE + 36, unsigned(RES - NE));          // resource table
  put16(b, NE + 38, unsigned(RES - NE + table));  // resident names, none
  put16(b, RES, 0);                               // offsets in bytes
  put16(b, RES + 2, 0x8008);                      // RT_FONT
  put16(b, RES + 4, unsigned(fonts.size()));
  size_t at = b.size();
  for (size_t i = 0; i < fonts.size(); i++) {
    put16(b, RES + 10 + 12 * i, unsigned(at));
    put16(b, RES + 12 + 12 * i, unsigned(fonts[i].size()));
    put16(b, RES + 16 + 12 * i, unsigned(0x8001 + i));
    at += fonts[i].size();
  }
  for (const auto& f : fonts) b.insert(b.end(), f.begin(), f.end());
  return b;
}

TEST(FormatsBdfWholeFaces, SizePicksTheFaceOfAFonAndTheFacesAreListed) {
  TempDir dir;
  const std::vector<uint8_t> file = fon({fnt(6, 8, 7), fnt(7, 12, 10)});
  write_file(dir / "two.fon", file);
  std::vector<FONT_FACE> faces;
  std::string error;
  ASSERT_EQ(FONT_FACES(file, &faces, &error), 0) << error;
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0].index, 0);
  EXPECT_EQ(faces[0].height_px, 8);
  EXPECT_EQ(faces[1].index, 1);
  EXPECT_EQ(faces[1].height_px, 12);
  EXPECT_EQ(faces[1].family, "Tiny");

  const FONT first = read_whole(dir / "two.fon");
  EXPECT_EQ(first.pixel_size, 8);
  ASSERT_EQ(first.notes.size(), 1u);
  EXPECT_EQ(first.notes[0], "the file holds 2 faces (8, 12 pixels high); the first is read, --size picks another");
  FORMAT_OPTIONS o;
  o.size_px = 12;
  const FONT twelve = read_whole(dir / "two.fon", o);
  EXPECT_TRUE(twelve.notes.empty());
  EXPECT_EQ(twelve.pixel_size, 12);
  EXPECT_EQ(twelve.ascent, 10);
  EXPECT_EQ(twelve.descent, 2);
  EXPECT_EQ(twelve.codes.size(), 96u);
  const GLYPH* a = FONT_GLYPH(twelve, 'A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->advance, 7);
  EXPECT_EQ(a->height, 12);
  EXPECT_EQ(a->y_off, -2);
  EXPECT_TRUE(GLYPH_INK(*a, 6, 0) && GLYPH_INK(*a, 0, 11) && !GLYPH_INK(*a, 1, 11));
  o.size_px = 10;
  FONT none;
  EXPECT_EQ(FONT_READ((dir / "two.fon").c_str(), nullptr, o, &none, nullptr, &error), -1);
  EXPECT_EQ(error, (dir / "two.fon").string() + ": it has no face of 10 pixels (its faces: 8, 12)");
  // The whole face goes to BDF and reads back alike: its glyphs named by their
  // codes there, its setwidth the plain one, an AVERAGE_WIDTH computed.
  write_whole(dir / "twelve.bdf", twelve);
  FONT want = twelve;
  want.setwidth = "Normal";
  expect_same_font(want, read_whole(dir / "twelve.bdf"), "twelve.bdf", {"AVERAGE_WIDTH"}, false);
  // pxt info lists every face, with the --size that picks it.
  const RunResult info = run_program(build_path("pxt"), {"info", "two.fon"}, dir.path);
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("face:    0, strike 0: 8 pixels high (--size 8)"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("face:    1, strike 0: 12 pixels high (--size 12), Tiny"), std::string::npos) << info.out;
}

}  // namespace
