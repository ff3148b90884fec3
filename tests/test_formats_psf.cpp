// PSF: PSF2 written and read back for the fixtures and the edge font (a fixed
// cell, padding noted), its layout as kbd's psfgettable sees it, Debian's console
// fonts read and checked against psfgettable's table and the raw glyph bytes,
// and malformed files refused with a reason.
#include "formats/gzip.h"
#include "tests/formats_simple_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using Bytes = std::vector<unsigned char>;

// Each byte is widened before its shift, so a top byte of 0x80 or more doesn't run into an int's
// sign bit. Nothing checks the range: the caller must know that at + 3 is inside b.
uint32_t le32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Overwrites four bytes that must already exist; the vector does not grow.
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; k++) b[at + size_t(k)] = uint8_t(v >> (8 * k));
}

int read_psf(const Bytes& bytes, CELL_FONT* font, std::string* error) {
  return FORMAT_READ_CELLS(*FORMAT_NAMED("psf"), bytes, FORMAT_OPTIONS{}, font, error);
}

// A failed inflate is recorded but doesn't stop the test, so the caller still gets whatever is in
// out and has to check its size before indexing.
Bytes gunzip(const fs::path& p) {
  Bytes out;
  std::string error;
  EXPECT_EQ(GZ_INFLATE(read_file(p), size_t(64) << 20, &out, &error), 0) << p << ": " << error;
  return out;
}

// psfgettable's table: glyph index of each code 32..126 given alone on its line.
std::map<int, int> psfgettable(const fs::path& dir, const Bytes& psf) {
  // Both file names are fixed, so a second call in the same directory replaces the first call's
  // font and table.
  write_file(dir / "font.psf", psf);
  const RunResult r = run_program("/bin/sh", {"-c", "psfgettable font.psf table.txt"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<int, int> glyph_of;
  std::ifstream in(dir / "table.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string index, u;
    words >> index;
    while (words >> u)
      if (u.rfind("U+", 0) == 0 && u.size() == 6) {
        // Six characters means U+ and four hex digits, such as U+0041. A code followed by a comma,
        // which opens a sequence, has seven and is passed over; a sequence's last code does get
        // here, and a combining accent such as U+0301 then fails the range test.
        const int cp = std::stoi(u.substr(2), nullptr, 16);
        // The first glyph listed for a code wins. The index column is hexadecimal: 0x041 is glyph
        // 65.
        if (cp >= 32 && cp < 127 && !glyph_of.count(cp)) glyph_of[cp] = std::stoi(index, nullptr, 16);
      }
  }
  return glyph_of;
}

TEST(FormatsPsf, WrittenAndReadBackDrawsTheSamePixelsInOneCell) {
  for (const auto& [name, font] : TEST_ROUND_TRIP_FONTS()) {
    SCOPED_TRACE(name);
    const TEST_TRIP t = TEST_WRITE_READ("psf", font);
    ASSERT_EQ(t.write_rv, 0) << t.error;
    ASSERT_EQ(t.read_rv, 0) << t.error;
    const FIXED_CELL cell = FIXED_CELL_OF(font);
    EXPECT_EQ(t.back.max_y, cell.height_rows);
    // These collect whether any glyph falls short of the common cell. The notes are compared with
    // them for equality, so a missing note and a needless one both fail.
    bool narrower = false, shorter = false;
    for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
      EXPECT_EQ(FONT_WIDTH(t.back, c), cell.width_px);
      EXPECT_EQ(FONT_HEIGHT(t.back, c), cell.height_rows);
      narrower |= FONT_WIDTH(font, c) < cell.width_px;
      shorter |= FONT_HEIGHT(font, c) < cell.height_rows;
    }
    EXPECT_SAME_DRAWN(font, t.back, name);
    // PSF has no baseline field, so the drop read back can only be the one derived from 'A', not
    // the font's own value.
    EXPECT_EQ(t.back.drop, FONT_DROP_FROM_A(font));
    const std::vector<std::string>& notes = t.files[0].notes;
    EXPECT_EQ(narrower, TEST_NOTES_MENTION(notes, "narrower")) << TEST_JOINED(notes);
    EXPECT_EQ(shorter, TEST_NOTES_MENTION(notes, "shorter")) << TEST_JOINED(notes);
  }
}

TEST(FormatsPsf, WritesPsf2Of256GlyphsWithCodes32To127InTheirPlaces) {
  const CELL_FONT font = TEST_EDGE_FONT();
  const TEST_TRIP t = TEST_WRITE_READ("psf", font);
  ASSERT_EQ(t.write_rv, 0);
  const Bytes& b = t.files[0].bytes;
  // Fatal, because the header reads below index up to byte 31 unchecked.
  ASSERT_GE(b.size(), 32u);
  EXPECT_EQ(std::memcmp(b.data(), "\x72\xb5\x4a\x86", 4), 0);
  EXPECT_EQ(le32(b, 4), 0u);   // version
  EXPECT_EQ(le32(b, 8), 32u);  // header size
  EXPECT_EQ(le32(b, 12), 1u);  // a Unicode table
  EXPECT_EQ(le32(b, 16), 256u);
  EXPECT_EQ(le32(b, 28), 64u);  // width: the edge font's widest
  EXPECT_EQ(le32(b, 24), 48u);
  EXPECT_EQ(le32(b, 20), 48u * 8);
  const size_t table = 32 + 256 * size_t(le32(b, 20));
  // The 96 codes are one UTF-8 byte plus an end marker each, and the other 160 glyphs have a
  // marker alone: 192 + 160 = 352 bytes after the bitmaps, which end at 32 + 256 * 384 = 98336.
  EXPECT_EQ(b.size(), table + 96 * 2 + 160);
  for (size_t i = 32; i < 32 + 32 * 384; i++) ASSERT_EQ(b[i], 0) << "glyphs 0..31 are blank";
  // Row 47 of '!' (code 33) is the last row of glyph 33, bit 7 its column 0.
  const size_t glyph33 = 32 + 33 * 384;
  // Eight pixels to a byte, leftmost in the high bit: x = 0 is bit 7 of the row's first byte, x =
  // 63 bit 0 of its eighth.
  for (int x = 0; x < 64; x++)
    EXPECT_EQ((b[glyph33 + 47 * 8 + size_t(x / 8)] >> (7 - x % 8)) & 1, GLYPH_DRAWN(font, 33, x, 47) ? 1 : 0);

  // kbd reads console fonts of at most 64 KiB: this one is "too big" for it, and the note says so.
  EXPECT_TRUE(TEST_NOTES_MENTION(t.files[0].notes, "kbd's setfont reads at most 65536")) << TEST_JOINED(t.files[0].notes);
  // A smaller font must not draw the kbd note, and psfgettable can then be run on the result.
  const TEST_TRIP small = TEST_WRITE_READ("psf", TEST_EDGE_FONT(15, 24, 3));
  ASSERT_EQ(small.write_rv, 0);
  EXPECT_FALSE(TEST_NOTES_MENTION(small.files[0].notes, "kbd"));
  TempDir dir;
  const std::map<int, int> glyph_of = psfgettable(dir.path, small.files[0].bytes);
  // Codes 32 to 126 make 95; psfgettable() above drops 127.
  EXPECT_EQ(glyph_of.size(), 95u);
  for (const auto& [code, glyph] : glyph_of) EXPECT_EQ(glyph, code);
}

struct REAL_FONT {
  const char* file;
  uint32_t width, height;
};

TEST(FormatsPsf, DebianConsoleFontsAgreeWithPsfgettableAndTheirOwnBytes) {
  constexpr REAL_FONT cases[] = {{"Lat15-Fixed16", 8, 16},            // PSF1
                                 {"Lat15-Terminus32x16", 16, 32},     // PSF2
                                 {"Uni3-Terminus28x14", 14, 28},      // PSF2, 512 glyphs
                                 {"Lat2-TerminusBold20x10", 10, 20}};  // PSF2, odd width
  TempDir dir;
  for (const REAL_FONT& rf : cases) {
    SCOPED_TRACE(rf.file);
    const Bytes psf = gunzip(fs::path("/usr/share/consolefonts") / (std::string(rf.file) + ".psf.gz"));
    ASSERT_GT(psf.size(), 32u);
    // The header as the file has it, parsed here on its own.
    const bool psf1 = psf[0] == 0x36;
    // PSF1 has a fixed 4-byte header, while PSF2 states its header's size at byte 8.
    const size_t glyphs_at = psf1 ? 4 : le32(psf, 8);
    // PSF1 stores only the bytes per glyph; at a fixed width of 8 that is one byte a row, hence
    // also the height.
    const uint32_t height = psf1 ? psf[3] : le32(psf, 24), width = psf1 ? 8 : le32(psf, 28);
    ASSERT_EQ(width, rf.width);
    ASSERT_EQ(height, rf.height);
    // Rows are padded to whole bytes: widths 10 and 14 both take 2.
    const size_t row_bytes = (width + 7) / 8;

    CELL_FONT font;
    std::string error;
    ASSERT_EQ(read_psf(psf, &font, &error), 0) << error;
    EXPECT_EQ(font.max_y, int(height));
    const std::map<int, int> glyph_of = psfgettable(dir.path, psf);
    ASSERT_EQ(glyph_of.size(), 95u);
    for (const auto& [code, glyph] : glyph_of) {
      ASSERT_EQ(FONT_WIDTH(font, code), int(width));
      ASSERT_EQ(FONT_HEIGHT(font, code), int(height));
      // The glyph number comes from psfgettable, not from the reader under test. For the 14 by 28
      // font a glyph is 2 * 28 = 56 bytes.
      const unsigned char* g = psf.data() + glyphs_at + size_t(glyph) * row_bytes * height;
      // Glyphs sit at the bottom of a 48-row cell, so in a 16-row font file row 0 is cell row 32
      // and row 15 is cell row 47.
      for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
          ASSERT_EQ(GLYPH_DRAWN(font, code, int(x), 48 - int(height) + int(y)),
                    bool((g[y * row_bytes + x / 8] >> (7 - x % 8)) & 1))
              << "code " << code << " (" << x << ", " << y << ")";
    }
    // The Terminus and Fixed 'A' stand on the baseline above their descent.
    EXPECT_GT(font.drop, 0);
    EXPECT_LT(font.drop, font.max_y / 3);
  }
}

TEST(FormatsPsf, EveryDebianConsoleFontReads) {
  int read = 0;
  for (const auto& e : fs::directory_iterator("/usr/share/consolefonts")) {
    const std::string name = e.path().filename().string();
    if (name.find(".psf") == std::string::npos) continue;
    CELL_FONT font;
    std::string error;
    EXPECT_EQ(read_psf(gunzip(e.path()), &font, &error), 0) << name << ": " << error;
    read++;
  }
  // Keeps the test from passing on an empty or nearly empty directory.
  EXPECT_GT(read, 100);
}

// Builds a PSF2 file with blank glyphs. The header states the arguments as given, even impossible
// ones, and a set table flag adds no table: the caller appends it.
Bytes psf2(uint32_t width, uint32_t height, uint32_t count, uint32_t flags = 0) {
  const uint32_t charsize = height * ((width + 7) / 8);
  // At most 300 glyphs are stored whatever count claims: 65536 glyphs of 384 bytes give a file of
  // 32 + 300 * 384 = 115232 bytes.
  Bytes b(32 + size_t(std::min(count, 300u)) * charsize, 0);
  std::memcpy(b.data(), "\x72\xb5\x4a\x86", 4);
  // Field order from byte 4 on; charsize lands at byte 20, height at 24 and width at 28.
  const uint32_t head[] = {0, 32, flags, count, charsize, height, width};
  for (size_t k = 0; k < 7; k++) put32(b, 4 + 4 * k, head[k]);
  return b;
}

TEST(FormatsPsf, MalformedFilesAreRefusedWithAReason) {
  struct CASE {
    const char* what;
    Bytes bytes;
    const char* reason;
  };
  std::vector<CASE> cases;
  cases.push_back({"no signature", Bytes(64, 0), "not a PSF"});
  cases.push_back({"PSF1 header cut", {0x36, 0x04, 0x00}, "truncated"});
  const Bytes whole = psf2(8, 8, 1);
  cases.push_back({"PSF2 header cut", Bytes(whole.begin(), whole.begin() + 20), "truncated"});
  Bytes psf1_short = {0x36, 0x04, 0x00, 0x10};
  // Mode 0 means 256 glyphs, so at 16 bytes each the file is exactly one glyph short.
  psf1_short.resize(4 + 255 * 16);
  cases.push_back({"PSF1 glyphs cut", psf1_short, "truncated"});
  cases.push_back({"PSF1 of no rows", {0x36, 0x04, 0x00, 0x00}, "no height"});
  // All 256 glyphs are present here and in the next case, so only the size limit can be the
  // reason, not truncation.
  cases.push_back({"PSF2 257 rows", psf2(8, 257, 256), "more than 256"});
  cases.push_back({"PSF2 257 wide", psf2(257, 8, 256), "more than 256"});
  // The body holds just 300 glyphs, so this reason appears only if the count is checked before the
  // file's length.
  cases.push_back({"PSF2 1,114,113 glyphs", psf2(8, 8, uint32_t(FONT_MAX_GLYPHS) + 1), "more than 1114112"});
  cases.push_back({"PSF2 no glyphs", psf2(8, 8, 0), "no glyphs"});
  cases.push_back({"PSF2 no width", psf2(0, 8, 1), "no width"});
  Bytes huge = psf2(64, 48, 65536);  // 65536 glyphs of 384 bytes: a claimed 24 MiB in a small file
  cases.push_back({"PSF2 claims 24 MiB", huge, "truncated"});
  Bytes two_gb = psf2(64, 48, 256);
  put32(two_gb, 20, 0x80000000u);  // charsize 2 GB: not width x height
  cases.push_back({"PSF2 2 GB glyphs", two_gb, "does not match"});
  Bytes header = psf2(8, 8, 1);
  put32(header, 8, 0x7fffffffu);
  cases.push_back({"PSF2 header size past the end", header, "outside the file"});
  // Flag 1 promises a table, but the file ends with the second glyph.
  Bytes no_table = psf2(8, 8, 2, 1);
  cases.push_back({"PSF2 table missing", no_table, "Unicode table ends"});
  Bytes bad_utf8 = psf2(8, 8, 1, 1);
  bad_utf8.push_back(0xc3);  // a lead byte, then the end marker instead of its follower
  bad_utf8.push_back(0xff);
  cases.push_back({"PSF2 bad UTF-8", bad_utf8, "bad UTF-8"});
  // Mode 0x02 announces a table and the last byte makes glyphs one row high, so 256 bytes of
  // bitmap come before it.
  Bytes psf1_table = {0x36, 0x04, 0x02, 0x01};
  psf1_table.resize(4 + 256 + 2 * 255);
  std::fill(psf1_table.begin() + 4 + 256, psf1_table.end(), 0xff);  // 255 of 256 entries
  cases.push_back({"PSF1 table cut", psf1_table, "Unicode table ends"});
  for (const CASE& c : cases) {
    CELL_FONT font;
    std::string error;
    EXPECT_EQ(read_psf(c.bytes, &font, &error), -1) << c.what;
    // The reason is matched as well, since a file refused for some other fault would also return
    // -1.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(FormatsPsf, CodesWithoutAGlyphAreNotedAndEmpty) {
  // 40 glyphs, no table: glyph index = code, so codes 40..127 have none.
  Bytes b = psf2(8, 4, 40);
  // Inks the outer columns of every row, so no glyph is blank.
  for (size_t i = 32; i < b.size(); i++) b[i] = 0x81;
  CELL_FONT font;
  std::string error;
  ASSERT_EQ(read_psf(b, &font, &error), 0) << error;
  EXPECT_EQ(FONT_WIDTH(font, 39), 8);
  EXPECT_EQ(FONT_WIDTH(font, 40), 0);
  EXPECT_EQ(FONT_HEIGHT(font, 127), 0);
  EXPECT_TRUE(TEST_NOTES_MENTION(font.notes, "no glyph for code 40 to 127")) << TEST_JOINED(font.notes);
  // Of the 40 glyphs, 32 to 39 have a place in the cell font; 0 to 31 are the 32 left out.
  EXPECT_TRUE(TEST_NOTES_MENTION(font.notes, "psf: 32 glyphs outside 32..127 left out")) << TEST_JOINED(font.notes);
}

}  // namespace
