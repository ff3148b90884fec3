// PNG sheets: fonts written and read back in one cell size (padding noted),
// the written picture as netpbm decodes it, pictures netpbm makes read as their
// pixels say, the cell size given, and damaged or oversized pictures refused.
#include "tests/formats_simple_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using Bytes = std::vector<unsigned char>;

// With default options no cell size is given, so the reader works it out from the picture; 0 means
// read, and -1 means refused with the reason in error.
int read_sheet(const Bytes& bytes, CELL_FONT* font, std::string* error, FORMAT_OPTIONS options = {}) {
  return FORMAT_READ_CELLS(*FORMAT_NAMED("png"), bytes, options, font, error);
}

// A binary PGM or PPM as netpbm writes it: width, height, samples a pixel, bytes.
struct PNM {
  int width = 0, height = 0, channels = 1;
  std::string pixels;
};
// The header is text and the samples after it are raw bytes, hence the binary stream. The
// expectations on magic and maxval record a failure but do not stop the read.
PNM read_pnm(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string magic;
  int maxval = 0;
  PNM pnm;
  in >> magic >> pnm.width >> pnm.height >> maxval;
  // Extraction stops right after maxval, so the one whitespace byte that ends the header has to be
  // taken here; left in, it would become the first sample and shift every pixel by one.
  in.get();
  pnm.channels = magic == "P6" ? 3 : 1;
  EXPECT_TRUE(magic == "P5" || magic == "P6") << magic;
  EXPECT_EQ(maxval, 255);
  pnm.pixels.resize(size_t(pnm.width) * size_t(pnm.height) * size_t(pnm.channels));
  in.read(pnm.pixels.data(), std::streamsize(pnm.pixels.size()));
  return pnm;
}

TEST(FormatsPngSheet, WrittenAndReadBackDrawsTheSamePixelsInOneCell) {
  for (const auto& [name, font] : TEST_ROUND_TRIP_FONTS()) {
    SCOPED_TRACE(name);
    const TEST_TRIP t = TEST_WRITE_READ("png", font);
    ASSERT_EQ(t.write_rv, 0) << t.error;
    ASSERT_EQ(t.read_rv, 0) << t.error;
    // One cell has to hold every glyph, so each code is expected back at this size, whatever its
    // own width was.
    const FIXED_CELL cell = FIXED_CELL_OF(font);
    EXPECT_EQ(t.back.max_y, cell.height_rows);
    bool narrower = false;
    for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
      EXPECT_EQ(FONT_WIDTH(t.back, c), cell.width_px);
      EXPECT_EQ(FONT_HEIGHT(t.back, c), cell.height_rows);
      // Remembers whether padding was needed at all: the note has to be there when some glyph was
      // narrower than the cell, and absent when none was.
      narrower |= FONT_WIDTH(font, c) < cell.width_px;
    }
    EXPECT_SAME_DRAWN(font, t.back, name);
    EXPECT_EQ(narrower, TEST_NOTES_MENTION(t.files[0].notes, "narrower")) << TEST_JOINED(t.files[0].notes);
  }
}

TEST(FormatsPngSheet, NetpbmSeesTheGlyphsInTheirCells) {
  const CELL_FONT font = TEST_EDGE_FONT();
  const TEST_TRIP t = TEST_WRITE_READ("png", font);
  ASSERT_EQ(t.write_rv, 0);
  TempDir dir;
  write_file(dir / "sheet.png", t.files[0].bytes);
  const RunResult r = run_program("/bin/sh", {"-c", "pngtopnm sheet.png > sheet.pnm"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  const PNM pnm = read_pnm(dir / "sheet.pnm");
  // The loops below index with a fixed row of 1024 samples, so a sheet of another size must stop
  // the test here.
  ASSERT_EQ(pnm.width, 16 * 64);
  ASSERT_EQ(pnm.height, 6 * 48);
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    // Codes run along rows of 16 from 32: 'A' (65) is 33 cells on, so column 1 of row 2, with its
    // corner at (64, 96).
    const int left = (c - 32) % 16 * 64, top = (c - 32) / 16 * 48;
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 64; x++) {
        const unsigned char v = static_cast<unsigned char>(pnm.pixels[size_t(top + y) * 1024 + size_t(left + x)]);
        // Ink is black on white paper; the next check rules out greys, which would otherwise pass
        // as paper.
        ASSERT_EQ(v == 0, GLYPH_DRAWN(font, c, x, y)) << c << " (" << x << ", " << y << ")";
        ASSERT_TRUE(v == 0 || v == 255);
      }
  }
}

TEST(FormatsPngSheet, PicturesNetpbmMakesReadAsTheirPixelsSay) {
  // A 5 by 7 cell sheet in two colours, the paper a blue, ink wherever (x + 2y) % 7 == 0.
  std::ostringstream ppm;
  // 80 by 42 is 16 cells of 5 by 6 cells of 7, the size the reader has to find by itself.
  ppm << "P3 80 42 255\n";
  // The formula gives 0 at the top left pixel too, but that one is kept paper; the check on the
  // glyphs makes the same exception.
  for (int y = 0; y < 42; y++)
    for (int x = 0; x < 80; x++) ppm << ((x + 2 * y) % 7 == 0 && (x || y) ? "200 10 10 " : "10 20 200 ");
  TempDir dir;
  write_text(dir / "sheet.ppm", ppm.str());
  const RunResult r = run_program("/bin/sh", {"-c", "pnmtopng sheet.ppm > sheet.png"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  CELL_FONT font;
  std::string error;
  ASSERT_EQ(read_sheet(read_file(dir / "sheet.png"), &font, &error), 0) << error;
  EXPECT_EQ(font.max_y, 7);
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    ASSERT_EQ(FONT_WIDTH(font, c), 5);
    ASSERT_EQ(FONT_HEIGHT(font, c), 7);
    for (int y = 0; y < 7; y++)
      for (int x = 0; x < 5; x++) {
        const int px = (c - 32) % 16 * 5 + x, py = (c - 32) / 16 * 7 + y;
        // Glyph rows count within a frame of 48 with the cell at its bottom, so 7 rows start at 48
        // - 7 = 41. For 'A' the cell starts at (5, 14): x = 2, y = 0 gives 7 + 28 = 35, a multiple
        // of 7, so ink at row 41.
        ASSERT_EQ(GLYPH_DRAWN(font, c, x, 41 + y), (px + 2 * py) % 7 == 0 && (px || py)) << c;
      }
  }
  EXPECT_EQ(font.drop, FONT_DROP_FROM_A(font));

  // The cell given: 4 by 6 cells from the top left, the rest of the picture noted.
  FORMAT_OPTIONS cell;
  // 16 by 6 cells of this size cover 64 by 36 pixels, leaving 16 columns and 6 rows over. The same
  // font is read into again, so its earlier 5 by 7 must be replaced.
  cell.cell_w = 4;
  cell.cell_h = 6;
  ASSERT_EQ(read_sheet(read_file(dir / "sheet.png"), &font, &error, cell), 0) << error;
  EXPECT_EQ(FONT_WIDTH(font, 'A'), 4);
  EXPECT_EQ(font.max_y, 6);
  EXPECT_TRUE(TEST_NOTES_MENTION(font.notes, "left out")) << TEST_JOINED(font.notes);
}

TEST(FormatsPngSheet, ACellGivenForWritingCutsWhatItCannotHold) {
  FORMAT_OPTIONS cell;
  // The edge font fills 64 by 48, so both directions are cut: the width to 8 and the height to the
  // bottom 10 rows, each with its own note.
  cell.cell_w = 8;
  cell.cell_h = 10;
  const TEST_TRIP t = TEST_WRITE_READ("png", TEST_EDGE_FONT(), cell);
  ASSERT_EQ(t.write_rv, 0) << t.error;
  ASSERT_EQ(t.read_rv, 0) << t.error;
  EXPECT_EQ(FONT_WIDTH(t.back, 'A'), 8);
  EXPECT_EQ(t.back.max_y, 10);
  EXPECT_TRUE(TEST_NOTES_MENTION(t.files[0].notes, "cut from 64 to the 8-pixel cell")) << TEST_JOINED(t.files[0].notes);
  EXPECT_TRUE(TEST_NOTES_MENTION(t.files[0].notes, "rows to the bottom 10")) << TEST_JOINED(t.files[0].notes);
  // One pixel over the widest cell, 64: this is refused outright, not cut.
  cell.cell_w = 65;
  EXPECT_EQ(TEST_WRITE_READ("png", TEST_EDGE_FONT(), cell).write_rv, -1);
}

// A picture's IHDR rewritten to claim another size, its checksum made good.
Bytes claiming(Bytes png, uint32_t width, uint32_t height) {
  // Width and height are big-endian at offsets 16 and 20, after the 8-byte signature and the
  // chunk's length and type; 40000 becomes 0, 0, 156, 64.
  for (int k = 0; k < 4; k++) {
    png[16 + size_t(k)] = uint8_t(width >> (24 - 8 * k));
    png[20 + size_t(k)] = uint8_t(height >> (24 - 8 * k));
  }
  // The checksum covers the 4 type bytes and 13 data bytes from offset 12, and is stored right
  // after them at 29. A stale one would make the header itself damaged, hiding the size under
  // test.
  const uLong crc = crc32(0, png.data() + 12, 17);
  for (int k = 0; k < 4; k++) png[29 + size_t(k)] = uint8_t(crc >> (24 - 8 * k));
  return png;
}

TEST(FormatsPngSheet, DamagedOrOversizedPicturesAreRefused) {
  const TEST_TRIP t = TEST_WRITE_READ("png", TEST_FIXTURE("blank.pxt"));
  ASSERT_EQ(t.write_rv, 0);
  const Bytes& good = t.files[0].bytes;
  struct CASE {
    const char* what;
    Bytes bytes;
    const char* reason;
  };
  // Only the header changes in the claimed sizes; the pixel data stays as written. The last two,
  // 1040 wide and 294 high, are within 2048 and divide evenly, so only the cell limit can refuse
  // them.
  const CASE cases[] = {
      {"no PNG", Bytes(100, 'x'), "not a PNG"},
      {"cut short", Bytes(good.begin(), good.begin() + long(good.size() / 2)), "damaged PNG"},
      {"2 GB of pixels claimed", claiming(good, 40000, 50000), "at most 2048"},
      {"width in no 16 columns", claiming(good, 16 * 32 + 1, 6 * 24), "no multiple of 16"},
      {"height in no 6 rows", claiming(good, 16 * 32, 6 * 24 + 5), "no multiple of 6"},
      {"cells 65 wide", claiming(good, 16 * 65, 6 * 2), "at most 64"},
      {"cells 49 high", claiming(good, 16 * 2, 6 * 49), "at most 48"},
  };
  for (const CASE& c : cases) {
    // Fresh for each case, so a reason left by one cannot satisfy the next.
    CELL_FONT font;
    std::string error;
    EXPECT_EQ(read_sheet(c.bytes, &font, &error), -1) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  // The undamaged picture is refused here because of the options alone.
  FORMAT_OPTIONS big;
  big.cell_w = 33;  // 16 cells of 33 need 528 columns; the picture has 512
  CELL_FONT font;
  std::string error;
  EXPECT_EQ(read_sheet(good, &font, &error, big), -1);
  EXPECT_NE(error.find("holds no 16 cells of 33"), std::string::npos) << error;
}

}  // namespace
