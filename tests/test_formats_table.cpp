// The format table: detection by content before name, names and extensions.
#include "tests/formats_support.h"

using namespace formats_test;

namespace {

std::vector<unsigned char> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(FormatsTable, ContentDecidesBeforeTheName) {
  const std::vector<unsigned char> pxt = read_file(source_path("tests/fixtures/varied.pxt"));
  // One byte short, the file is no longer known by its content: it is pxt under the name f.pxt and
  // nothing under f.dat.
  std::vector<unsigned char> short_pxt = pxt;
  short_pxt.pop_back();
  const std::vector<unsigned char> bdf = bytes_of("STARTFONT 2.1\nFONT x\n");
  // The explicit length keeps the zero bytes, where a plain C string would end. The literal is
  // split after \x01 because the escape would otherwise take the hex digits f and c as well.
  const std::vector<unsigned char> pcf = bytes_of(std::string("\x01" "fcp\x08\x00\x00\x00", 8));
  const std::vector<unsigned char> ttf = bytes_of(std::string("\x00\x01\x00\x00\x00\x0c", 6));
  const std::vector<unsigned char> text = bytes_of("hello");
  struct Case {
    const std::vector<unsigned char>* bytes;
    const char* path;
    const char* want;  // nullptr: none
  };
  // The first four rows pair recognised content with a misleading name, and the content wins. The
  // others fall back on the extension, ignoring case and looking beneath .gz.
  const Case cases[] = {
      {&pxt, "font.bdf", "pxt"},          {&bdf, "font.pcf", "bdf"},   {&pcf, "font.pxt", "pcf"},
      {&ttf, "font.dat", "ttf"},          {&short_pxt, "f.pxt", "pxt"}, {&text, "f.BDF", "bdf"},
      {&text, "f.pcf.gz", "pcf"},         {&text, "f.dat", nullptr},    {&short_pxt, "f.dat", nullptr},
  };
  for (const Case& c : cases) {
    const FORMAT* f = FORMAT_DETECT(*c.bytes, c.path);
    // The null case stands apart because a std::string cannot be built from a null want.
    if (c.want == nullptr)
      EXPECT_EQ(f, nullptr) << c.path;
    else
      EXPECT_TRUE(f && std::string(f->name) == c.want) << c.path << " -> " << (f ? f->name : "none");
  }
}

TEST(FormatsTable, NamesAndWritableExtensions) {
  ASSERT_NE(FORMAT_NAMED("bdf"), nullptr);
  EXPECT_EQ(FORMAT_NAMED("BDF"), FORMAT_NAMED("bdf"));
  // A name must match whole: neither a shortened one nor one with a letter in front will do.
  EXPECT_EQ(FORMAT_NAMED("bd"), nullptr);
  EXPECT_EQ(FORMAT_NAMED("xbdf"), nullptr);
  EXPECT_EQ(FORMAT_WRITER_FOR("a/b.BDF"), FORMAT_NAMED("bdf"));
  EXPECT_EQ(FORMAT_WRITER_FOR("b.bdf.gz"), FORMAT_NAMED("bdf"));
  EXPECT_EQ(FORMAT_WRITER_FOR("b.pxt"), FORMAT_NAMED("pxt"));
  EXPECT_EQ(FORMAT_WRITER_FOR("b.pcf"), FORMAT_NAMED("pcf"));
  EXPECT_EQ(FORMAT_WRITER_FOR("b.pcf.gz"), FORMAT_NAMED("pcf"));
  EXPECT_EQ(FORMAT_WRITER_FOR("b.fon"), nullptr);  // read only
  for (const FORMAT& f : FORMAT_TABLE()) {
    // Comparing addresses shows that the lookup returns the table's own entry, and would fail for
    // the second of two entries sharing a name.
    EXPECT_EQ(FORMAT_NAMED(f.name), &f);
    EXPECT_TRUE(f.read || f.write) << f.name;
  }
}

}  // namespace
