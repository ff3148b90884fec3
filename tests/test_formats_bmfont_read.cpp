// BMFont read and written whole: our own .fnt and pages read back with every
// code, offset, advance and ink; the size is the font's pixel size; a font too
// big for one page goes on several, each no larger than 2048 by 2048; pages are
// taken only from inside the .fnt's folder, and malformed files are refused
// with a reason.
#include "tests/formats_whole_support.h"
#include "tests/harness.h"

#include <gtest/gtest.h>
#include <png.h>

namespace {

std::string text_of(const fs::path& p) {
  const std::vector<uint8_t> bytes = read_file(p);
  return std::string(bytes.begin(), bytes.end());
}

int read_whole(const fs::path& p, FONT* font, std::string* error) {
  FORMAT_OPTIONS options;
  options.input = p.string();
  const FORMAT* found = nullptr;
  const int rv = FONT_READ(p.c_str(), nullptr, options, font, &found, error);
  if (rv == 0) {
    EXPECT_STREQ(found->name, "bmfont");
  }
  return rv;
}

// A page's size as libpng reads it.
std::pair<int, int> png_size(const fs::path& p) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_file(&image, p.c_str())) << p;
  const std::pair<int, int> size{int(image.width), int(image.height)};
  png_image_free(&image);
  return size;
}

TEST(FormatsBmfontRead, OurOwnOutputReadsBackWhole) {
  TempDir dir;
  const FONT font = TEST_WHOLE_FONT();
  std::string error;
  ASSERT_EQ(FONT_WRITE((dir / "w.fnt").c_str(), nullptr, font, FORMAT_OPTIONS{}, &error), 0) << error;
  const std::string fnt = text_of(dir / "w.fnt");
  // The size is the nominal pixel size, the line height its own key.
  EXPECT_EQ(fnt.rfind("info face=\"Whole Test\" size=14 bold=1 italic=1 ", 0), 0u) << fnt.substr(0, 120);
  EXPECT_NE(fnt.find("\ncommon lineHeight=16 base=12 "), std::string::npos) << fnt;
  EXPECT_NE(fnt.find("\nchars count=7\n"), std::string::npos) << fnt;
  FONT back;
  ASSERT_EQ(read_whole(dir / "w.fnt", &back, &error), 0) << error;
  EXPECT_SAME_GLYPHS(font, back, true, "bmfont");
  EXPECT_EQ(back.ascent, 12);
  EXPECT_EQ(back.descent, 4);
  EXPECT_EQ(back.pixel_size, 14);
  EXPECT_EQ(back.family, "Whole Test");
  EXPECT_EQ(back.weight, "Bold");
  EXPECT_EQ(back.slant, "I");
  // Both codes of the shared glyph, and the space's advance without rows.
  ASSERT_TRUE(FONT_GLYPH(back, 0x391));
  EXPECT_EQ(GLYPH_POINTS(*FONT_GLYPH(back, 0x391)), GLYPH_POINTS(*FONT_GLYPH(font, 'A')));
  EXPECT_EQ(FONT_GLYPH(back, 0x20)->advance, 5);
}

TEST(FormatsBmfontRead, AFontBeyondOnePageTakesSeveral) {
  TempDir dir;
  const FONT font = TEST_MANY_GLYPHS(400, 8, 200, 0x4E00);
  std::string error;
  ASSERT_EQ(FONT_WRITE((dir / "many.fnt").c_str(), nullptr, font, FORMAT_OPTIONS{}, &error), 0) << error;
  // 16 cells of 9 by 201 a row, 10 rows a page: 160 glyphs a page, 3 pages.
  const std::string fnt = text_of(dir / "many.fnt");
  EXPECT_NE(fnt.find(" pages=3 "), std::string::npos) << fnt.substr(0, 300);
  for (int p = 0; p < 3; p++) {
    const fs::path page = dir / ("many_" + std::to_string(p) + ".png");
    ASSERT_TRUE(fs::exists(page)) << page;
    const auto [w, h] = png_size(page);
    EXPECT_LE(w, 2048);
    EXPECT_LE(h, 2048);
  }
  EXPECT_FALSE(fs::exists(dir / "many_3.png"));
  FONT back;
  ASSERT_EQ(read_whole(dir / "many.fnt", &back, &error), 0) << error;
  EXPECT_SAME_GLYPHS(font, back, true, "bmfont pages");
}

TEST(FormatsBmfontRead, PagesOutsideTheFolderAndMalformedFilesAreRefused) {
  TempDir dir;
  const FONT font = TEST_WHOLE_FONT();
  std::string error;
  ASSERT_EQ(FONT_WRITE((dir / "good.fnt").c_str(), nullptr, font, FORMAT_OPTIONS{}, &error), 0) << error;
  fs::create_directory(dir / "sub");
  fs::copy_file(dir / "good_0.png", dir / "sub" / "p.png");
  const std::string head = "info face=\"x\" size=8\ncommon lineHeight=10 base=8 pages=1\n";
  const std::string a_char = "char id=65 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=0\n";
  // 20,000 boxes of 256 by 256, one on the other: 160 MiB of bitmaps from 1.6 MB of text.
  std::string many_big;
  for (int i = 0; i < 20000; i++)
    many_big += "char id=" + std::to_string(i) + " x=0 y=0 width=256 height=256 page=0\n";
  struct CASE {
    const char* what;
    std::string fnt;
    const char* reason;  // nullptr: read
  };
  const CASE cases[] = {
      {"a page in a folder inside", head + "page id=0 file=\"sub/p.png\"\n" + a_char, nullptr},
      {"a page up the tree", head + "page id=0 file=\"../p.png\"\n" + a_char, "not a file inside the .fnt's folder"},
      {"up through a folder", head + "page id=0 file=\"sub/../../p.png\"\n" + a_char, "not a file inside"},
      {"up with backslashes", head + "page id=0 file=\"sub\\..\\..\\p.png\"\n" + a_char, "not a file inside"},
      {"an absolute name", head + "page id=0 file=\"/etc/passwd\"\n" + a_char, "no absolute name"},
      {"a page not there", head + "page id=0 file=\"none.png\"\n" + a_char, "No such file or directory"},
      {"a page that is no PNG", head + "page id=0 file=\"good.fnt\"\n" + a_char, "not a PNG"},
      {"a char on no page", head + "page id=0 file=\"sub/p.png\"\n" +
                                "char id=65 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=3\n",
       "on page 3, which the .fnt does not name"},
      {"a box outside the page", head + "page id=0 file=\"sub/p.png\"\n" +
                                     "char id=65 x=4000 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=0\n",
       "its box lies outside page 0"},
      {"a glyph too big", head + "page id=0 file=\"sub/p.png\"\n" +
                              "char id=65 x=0 y=0 width=300 height=4 xoffset=0 yoffset=0 xadvance=5 page=0\n",
       "at most 256 pixels a side"},
      {"a code past Unicode", head + "page id=0 file=\"sub/p.png\"\n" +
                                  "char id=1114112 x=0 y=0 width=1 height=1 page=0\n",
       "a char needs an id"},
      {"a number that is none", head + "page id=0 file=\"sub/p.png\"\nchar id=65 x=zero\n", "a char needs an id"},
      {"a base below the line", "info face=\"x\"\ncommon lineHeight=10 base=11\n", "the base within the line"},
      {"boxes claiming more than the file", head + "page id=0 file=\"sub/p.png\"\n" + many_big, "MiB of bitmaps, more than 128"},
  };
  for (const CASE& c : cases) {
    write_text(dir / "t.fnt", c.fnt);
    FONT back;
    error.clear();
    const int rv = read_whole(dir / "t.fnt", &back, &error);
    if (!c.reason) {
      EXPECT_EQ(rv, 0) << c.what << ": " << error;
      continue;
    }
    EXPECT_EQ(rv, -1) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  // Without the .fnt's name its pages cannot be found: a reason, never a guess.
  const FORMAT* bmfont = FORMAT_NAMED("bmfont");
  const std::vector<uint8_t> bytes = read_file(dir / "good.fnt");
  FONT back;
  EXPECT_EQ(bmfont->read(bytes, FORMAT_OPTIONS{}, &back, &error), -1);
  EXPECT_NE(error.find("the .fnt's name is not known"), std::string::npos) << error;
}

TEST(FormatsBmfontRead, TheTextFormIsToldByItsContent) {
  // Fields apart by spaces or by tabs, lines ended by LF or CR LF.
  for (const std::string fnt : {"info face=\"x\" size=8\ncommon lineHeight=10 base=8\n",
                                "info\tface=\"x\"\tsize=8\r\ncommon\tlineHeight=10\tbase=8\r\n"}) {
    const std::vector<unsigned char> bytes(fnt.begin(), fnt.end());
    const FORMAT* found = FORMAT_DETECT(bytes, "font.fnt");
    ASSERT_TRUE(found);
    EXPECT_STREQ(found->name, "bmfont") << fnt;
  }
  const FORMAT* found = nullptr;
  // A .fnt that is not BMFont text is still Windows' by its name.
  const std::vector<unsigned char> other = {0, 3, 1, 2, 3, 4};
  found = FORMAT_DETECT(other, "font.fnt");
  ASSERT_TRUE(found);
  EXPECT_STREQ(found->name, "winfnt");
}

}  // namespace
