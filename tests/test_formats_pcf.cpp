// Our PCF beside bdftopcf's of the same BDF: the same tables in the same
// order and formats (big-endian, MSB first, rows padded to 4), the same
// accelerators, and pcf2bdf prints both alike.
#include "tests/formats_bdf_whole_support.h"

#include <algorithm>
#include <sstream>

using namespace formats_test;

namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

struct Toc {
  uint32_t type, format;
  std::vector<uint8_t> bytes;  // the table, its size as the entry gives it
};
std::vector<Toc> toc_of(const std::vector<uint8_t>& b) {
  std::vector<Toc> tables;
  EXPECT_GE(b.size(), 8u);
  EXPECT_EQ(le32(b, 0), 0x70636601u);  // "\1fcp"
  for (uint32_t i = 0; i < le32(b, 4); i++) {
    const size_t e = 8 + 16 * size_t(i);
    const uint32_t size = le32(b, e + 8), offset = le32(b, e + 12);
    EXPECT_EQ(offset % 4, 0u);
    // bdftopcf gives its accelerators 28 bytes more than it writes: the last table may end early.
    const size_t end = std::min(size_t(offset) + size, b.size());
    tables.push_back({le32(b, e), le32(b, e + 4), std::vector<uint8_t>(b.begin() + offset, b.begin() + long(end))});
  }
  return tables;
}

// pcf2bdf's text with the property block sorted (the order of properties is no fact of the font).
std::string printed(const fs::path& dir, const std::string& pcf) {
  const RunResult r = run_program("/usr/bin/pcf2bdf", {pcf}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream in(r.out);
  std::string line, out;
  std::vector<std::string> props;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.starts_with("ENDPROPERTIES")) {
      std::sort(props.begin(), props.end());
      for (const std::string& p : props) out += p + "\n";
      inside = false;
    }
    if (inside) {
      props.push_back(line);
    } else {
      out += line + "\n";
    }
    if (line.starts_with("STARTPROPERTIES")) inside = true;
  }
  return out;
}

TEST(FormatsPcf, OursIsBdftopcfsTableForTable) {
  const fs::path sources[] = {"/usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz",
                              "/usr/share/fonts/X11/75dpi/timBI24.pcf.gz"};
  for (const fs::path& src : sources) {
    if (!fs::exists(src)) GTEST_SKIP() << src << " is not installed";
    SCOPED_TRACE(src.filename().string());
    TempDir dir;
    const FONT f = read_whole(src);
    write_whole(dir / "ours.pcf", f);
    write_whole(dir / "f.bdf", f);
    const RunResult r = run_program("/usr/bin/bdftopcf", {"-o", "theirs.pcf", "f.bdf"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Toc> ours = toc_of(read_file(dir / "ours.pcf")), theirs = toc_of(read_file(dir / "theirs.pcf"));
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); i++) {
      EXPECT_EQ(ours[i].type, theirs[i].type) << i;
      EXPECT_EQ(ours[i].format, theirs[i].format) << "table " << ours[i].type;
      // Everything but the properties (their order and bdftopcf's own additions) is byte for byte
      // theirs, but for the zeros bdftopcf pads its accelerators with.
      const std::vector<uint8_t>&a = ours[i].bytes, &b = theirs[i].bytes;
      if (ours[i].type == 1) continue;
      ASSERT_LE(a.size(), b.size()) << "table " << ours[i].type;
      EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin())) << "table " << ours[i].type;
      EXPECT_TRUE(std::all_of(b.begin() + long(a.size()), b.end(), [](uint8_t v) { return v == 0; }))
          << "table " << ours[i].type;
    }
    EXPECT_EQ(printed(dir.path, "ours.pcf"), printed(dir.path, "theirs.pcf"));
  }
}

TEST(FormatsPcf, CodesBeyondTheBmpAndGlyphsWithoutCodesAreSaid) {
  TempDir dir;
  FONT f = read_whole(source_path("fuzz/corpus/formats_freetype/4x6.bdf"));
  GLYPH wide = f.glyphs[0];
  wide.name = "smile";
  f.codes.push_back({0x1F600, FONT_ADD_UNMAPPED(&f, wide)});
  FONT_INDEX(&f);
  std::vector<std::string> notes;
  write_whole(dir / "f.pcf", f, &notes);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "pcf: 1 code above U+FFFF left out (PCF codes are two bytes)");
  const FONT back = read_whole(dir / "f.pcf");
  EXPECT_EQ(back.glyphs.size(), f.glyphs.size() - 1);
  EXPECT_EQ(FONT_GLYPH(back, 0x1F600), nullptr);
  FONT none;
  none.ascent = 7;
  none.descent = 1;
  none.codes.push_back({0x10000, FONT_ADD_UNMAPPED(&none, wide)});
  std::vector<FORMAT_FILE> files;
  std::string error;
  EXPECT_EQ(FORMAT_NAMED("pcf")->write(none, "x.pcf", FORMAT_OPTIONS{}, &files, &error), -1);
  EXPECT_EQ(error, "the font has no glyph at a code up to U+FFFF, which is all a PCF holds");
}

TEST(FormatsPcf, EveryPropertyIsReadNotOnlyTheFirst256FreeTypeGives) {
  TempDir dir;
  FONT f = read_whole(source_path("fuzz/corpus/formats_freetype/4x6.bdf"));
  for (int i = 0; i < 300; i++) f.properties.emplace_back("MY_" + std::to_string(i), i % 2 ? std::to_string(-i) : "v" + std::to_string(i));
  write_whole(dir / "f.bdf", f);
  // bdftopcf's PCF of our BDF, and our own: every property comes back, and pcf2bdf agrees.
  ASSERT_EQ(run_program("/usr/bin/bdftopcf", {"-o", "theirs.pcf", "f.bdf"}, dir.path).status, 0);
  write_whole(dir / "ours.pcf", f);
  for (const char* pcf : {"theirs.pcf", "ours.pcf"}) {
    const FONT back = read_whole(dir / pcf);
    for (int i = 0; i < 300; i++) {
      const std::string* v = FONT_PROPERTY(back, "MY_" + std::to_string(i));
      ASSERT_NE(v, nullptr) << pcf << " MY_" << i;
      EXPECT_EQ(*v, i % 2 ? std::to_string(-i) : "v" + std::to_string(i)) << pcf;
    }
    const RunResult r = run_program("/usr/bin/pcf2bdf", {pcf}, dir.path);
    EXPECT_NE(r.out.find("MY_299 -299\n"), std::string::npos) << pcf;
  }
}

TEST(FormatsPcf, APcfWhoseCodesReachNoGlyphIsRefused) {
  TempDir dir;
  write_whole(dir / "f.pcf", read_whole(source_path("fuzz/corpus/formats_freetype/4x6.bdf")));
  std::vector<uint8_t> b = read_file(dir / "f.pcf");
  for (uint32_t i = 0; i < le32(b, 4); i++) {
    const size_t e = 8 + 16 * size_t(i);
    if (le32(b, e) != 32) continue;  // the encodings: every cell made 0xFFFF, no glyph
    std::fill(b.begin() + le32(b, e + 12) + 14, b.begin() + le32(b, e + 12) + le32(b, e + 8), 0xFF);
  }
  write_file(dir / "none.pcf", b);
  FONT f;
  std::string error;
  EXPECT_EQ(FONT_READ((dir / "none.pcf").c_str(), nullptr, FORMAT_OPTIONS{}, &f, nullptr, &error), -1);
  EXPECT_EQ(error, (dir / "none.pcf").string() + ": it holds no glyph");
}

}  // namespace
