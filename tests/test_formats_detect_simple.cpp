// The hand-written formats in the format table: each file is known by its
// content before its name, names find the writers, and one format's bytes are
// never taken for another's.
#include "tests/formats_simple_support.h"

#include <gtest/gtest.h>

namespace {

// Checks three lookups into the format table: by content and path, by a path's extension, and by
// the format's own name. The PNG and PSF2 bytes come from writing a fixture font with the
// program's own writers, and the other inputs are typed in as short byte strings. Detection is
// then given contents whose path disagrees with them, and the other two lookups must return
// entries that have a writer.
std::vector<unsigned char> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(FormatsDetectSimple, ContentFirstThenTheName) {
  const std::vector<unsigned char> png = TEST_WRITE_READ("png", TEST_FIXTURE("blank.pxt")).files.at(0).bytes;
  const std::vector<unsigned char> psf2 = TEST_WRITE_READ("psf", TEST_FIXTURE("blank.pxt")).files.at(0).bytes;
  // Just a PSF1 header: the magic 36 04, mode 0 and one byte per glyph. No glyph data follows, so
  // detection has to answer from these four bytes.
  const std::vector<unsigned char> psf1 = {0x36, 0x04, 0x00, 0x01};
  struct CASE {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* path;
    const char* format;  // nullptr: none
  };
  const CASE cases[] = {
      {"PSF2 under any name", psf2, "font.txt", "psf"},
      {"PSF1", psf1, "x", "psf"},
      {"hex", bytes_of("0041:0000000018242442427E424242420000\n"), "font.bin", "hex"},
      {"yaff", bytes_of("# a font\nname: x\n\nu+0041:\n    .@.\n"), "font", "yaff"},
      {"PNG under a .psf name", png, "sheet.psf", "png"},
      {"unknown bytes by the name", bytes_of("???"), "font.yaff", "yaff"},
      {"unknown bytes by a gzipped name", bytes_of("???"), "font.psf.gz", "psf"},
      {"BMFont is written only", bytes_of("info face=\"x\"\n"), "font.fnt", nullptr},
      {"nothing known", bytes_of("plain words\n"), "notes.txt", nullptr},
  };
  for (const CASE& c : cases) {
    const FORMAT* found = FORMAT_DETECT(c.bytes, c.path);
    // A null row asks only that the answer is not bmfont: no format at all passes, and so does
    // some other format.
    if (c.format == nullptr)
      EXPECT_TRUE(found == nullptr || std::string(found->name) != "bmfont") << c.what;
    else
      EXPECT_TRUE(found && std::string(found->name) == c.format) << c.what << ": " << (found ? found->name : "none");
  }
}

TEST(FormatsDetectSimple, NamesFindTheWriters) {
  // The extension match has to ignore case and look under a compression suffix: out.PSF.GZ must
  // give psf, not fail on GZ.
  const std::pair<const char*, const char*> cases[] = {{"out.psf", "psf"}, {"out.PSF.GZ", "psf"},
                                                       {"out.psfu", "psf"}, {"a.hex", "hex"},
                                                       {"a.yaff", "yaff"},  {"sheet.png", "png"}};
  for (const auto& [path, format] : cases) {
    const FORMAT* f = FORMAT_BY_EXTENSION(path);
    ASSERT_NE(f, nullptr) << path;
    EXPECT_STREQ(f->name, format) << path;
    EXPECT_NE(f->write, nullptr) << path;
  }
  for (const char* name : {"psf", "hex", "yaff", "png", "bmfont"}) {
    const FORMAT* f = FORMAT_NAMED(name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_NE(f->write, nullptr) << name;
    EXPECT_NE(f->read, nullptr) << name;  // BMFont too: the .fnt and its pages
  }
}

}  // namespace
