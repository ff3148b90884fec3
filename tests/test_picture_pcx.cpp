// PCX pictures drawn through PXR_DISPLAY: placement, limits, the last byte of
// each plane, palette loading, refused headers, damaged data, and netpbm's
// ppmtopcx as an independent encoder.
#include <random>

#include "screen/px_state.h"
#include "tests/test_pxr_fixture.h"

namespace {

// Colour index of pixel (x, y) in the test pictures.
int test_colour(int x, int y) { return (x * 5 + y * 3 + x / 7) % 16; }

PcxPicture picture(int w, int h) {
  PcxPicture p;
  p.width = w, p.height = h;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p.pixels.push_back(uint8_t(test_colour(x, y)));
  standard_palette(p.palette);
  return p;
}

class PcxPictureTest : public PictureTest {
 protected:
  // Screen filled with colour 5, so what the picture writes shows.
  void fill5() {
    PX_SETMODE(18);
    PX_SETCOLOR(5);
    PX_RECT(0, 639, 0, 479);
    PX_SETCOLOR(0);
  }
  int display(const Bytes& pcx, int x, int y, int flag = 1) {
    return show(pxr_entry("PIC.PCX", 1, pcx), "pic.pcx", x, y, flag);
  }
  // Screen pixels at (sx + i, sy + j) that differ from picture pixel (i, j).
  static int mismatches(const PcxPicture& p, int sx, int sy, int w, int h) {
    int bad = 0;
    for (int j = 0; j < h; j++)
      for (int i = 0; i < w; i++) bad += PX_GETPIXEL(sx + i, sy + j) != p.pixels[size_t(j) * p.width + i];
    return bad;
  }
};

TEST_F(PcxPictureTest, PlacementAndLimits) {
  const struct {
    const char* what;
    int w, h, x, y;
    int sx, sy, vw, vh;   // where picture pixel (0, 0) lands and how much of it shows
  } cases[] = {
      {"at the origin", 16, 4, 0, 0, 0, 0, 16, 4},
      {"left edge rounded down to 8", 16, 4, 13, 7, 8, 7, 16, 4},
      {"700 wide drawn 640", 700, 3, 0, 0, 0, 0, 640, 3},
      {"500 high drawn 480", 24, 500, 0, 0, 0, 0, 24, 480},
      {"full screen", 640, 480, 0, 0, 0, 0, 640, 480},
      {"past the right edge", 16, 2, 636, 0, 632, 0, 8, 2},
      {"past the bottom", 8, 6, 0, 477, 0, 477, 8, 3},
      {"above the top", 8, 6, 0, -2, 0, -2, 8, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fill5();
    const PcxPicture p = picture(c.w, c.h);
    ASSERT_EQ(display(pcx_file(p), c.x, c.y), 0);
    // Every shown pixel is the picture's; nothing else changed.
    int bad = 0, not5 = 0;
    for (int j = 0; j < c.vh; j++) {
      if (c.sy + j < 0 || c.sy + j >= 480) continue;
      for (int i = 0; i < c.vw; i++) {
        const int want = p.pixels[size_t(j) * p.width + i];
        bad += PX_GETPIXEL(c.sx + i, c.sy + j) != want;
        not5 += want != 5;
      }
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(count_not(5), not5);
    EXPECT_EQ(PX_GETXPOS(), c.x);
    EXPECT_EQ(PX_GETYPOS(), c.y);
    EXPECT_EQ(PX_GETCOLOR(), 0);
  }
}

// Within the last byte of each plane, the columns right of the picture become 0.
TEST_F(PcxPictureTest, WidthNotAMultipleOfEight) {
  for (const int w : {1, 7, 9, 13, 15}) {
    SCOPED_TRACE(w);
    fill5();
    PcxPicture p = picture(w, 2);
    for (auto& px : p.pixels) px = 15;
    // Stray bits right of the width in the file do not show either: every
    // bit of both scan lines is set, padding included.
    Bytes file = pcx_file(p);
    const int B = file[66] | file[67] << 8;
    file.resize(128);
    for (int y = 0; y < 2; y++) {
      const Bytes enc = pcx_encode_line(Bytes(size_t(4 * B), 0xFF));
      file.insert(file.end(), enc.begin(), enc.end());
    }
    ASSERT_EQ(display(file, 0, 10), 0);
    const int padded = (w + 7) / 8 * 8;
    std::string want(size_t(w), 'F');
    want += std::string(size_t(padded - w), '0') + "55";
    EXPECT_EQ(area(0, padded + 1, 10, 11), (std::vector<std::string>{want, want}));
    EXPECT_EQ(area(0, padded + 1, 12, 12), (std::vector<std::string>{std::string(size_t(padded + 2), '5')}));
  }
}

TEST_F(PcxPictureTest, PaletteFlag) {
  PcxPicture p = picture(8, 1);
  for (int i = 0; i < 48; i++) p.palette[i] = uint8_t(255 - i * 5);
  const auto standard = px::g.dac;
  for (int flag : {1, 2, -1}) {
    SCOPED_TRACE(flag);
    PX_SETMODE(18);
    ASSERT_EQ(display(pcx_file(p), 0, 0, flag), 0);
    EXPECT_EQ(px::g.dac, standard);
  }
  PX_SETMODE(18);
  const uint32_t serial = px::g.colour_serial;
  ASSERT_EQ(display(pcx_file(p), 0, 0, 0), 0);
  for (int i = 0; i < 16; i++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(px::g.dac[size_t(i)][size_t(c)], (255 - (3 * i + c) * 5) / 4);
  EXPECT_EQ(px::g.dac[16], standard[16]);
  EXPECT_NE(px::g.colour_serial, serial);   // the display shows the new colours
}

// Headers the decoder does not draw: result 2 (-3 from PXR_DISPLAY), nothing
// drawn, colour table untouched, even with palette flag 0.
TEST_F(PcxPictureTest, RefusedHeaders) {
  const Bytes good = pcx_file(picture(16, 2));
  const auto with = [&](std::initializer_list<std::pair<size_t, int>> bytes) {
    Bytes b = good;
    for (auto [at, v] : bytes) b.at(at) = uint8_t(v);
    return b;
  };
  const struct {
    const char* what;
    Bytes pcx;
  } cases[] = {
      {"manufacturer 11", with({{0, 11}})},
      {"manufacturer 0", with({{0, 0}})},
      {"3 planes", with({{65, 3}})},
      {"1 plane of 8 bits", with({{65, 1}, {3, 8}})},
      {"2 bits per pixel", with({{3, 2}})},
      {"scan line of 644 bytes", with({{66, 161}, {67, 0}})},
      {"Xmax below Xmin", with({{4, 10}, {8, 9}})},
      {"Ymax below Ymin", with({{6, 1}, {7, 1}, {10, 0}, {11, 1}})},
      {"bytes per line too few", with({{66, 1}})},
      {"bytes per line 0", with({{66, 0}})},
      {"header cut short", Bytes(good.begin(), good.begin() + 127)},
      {"no data at all", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fill5();
    PX_PALETTE(3, 7);
    const auto dac = px::g.dac;
    const auto pal = px::g.palette;
    EXPECT_EQ(display(c.pcx, 0, 0, 0), -3);
    EXPECT_EQ(count_not(5), 0);
    EXPECT_EQ(px::g.dac, dac);
    EXPECT_EQ(px::g.palette, pal);
  }
}

// Encoded data that is odd or damaged: runs are cut at the end of their scan
// line, and what the data does not reach stays as it was.
TEST_F(PcxPictureTest, RunLengthData) {
  // 8 by 3, one byte per plane: scan lines of 4 bytes.
  PcxPicture p = picture(8, 3);
  p.plane_bytes = 1;
  const Bytes file = pcx_file(p);
  const Bytes head(file.begin(), file.begin() + 128);
  const auto pcx = [&](const Bytes& data) { return concat({head, data}); };
  const std::string F8(8, 'F'), Z8(8, '0'), S8(8, '5');
  const struct {
    const char* what;
    Bytes data;
    std::vector<std::string> rows;   // screen rows 0..3
  } cases[] = {
      {"plain lines", {0xC4, 0xFF, 0xC4, 0x00, 0xC1, 0xC0, 0xC3, 0x00}, {F8, Z8, "11000000", S8}},
      {"run crossing a line end is cut", {0xC6, 0xFF, 0xC4, 0x00, 0xC4, 0xFF}, {F8, Z8, F8, S8}},
      {"zero-length run", {0xC0, 0xFF, 0xC4, 0xFF, 0xC4, 0x00, 0xC4, 0xFF}, {F8, Z8, F8, S8}},
      {"single bytes", {0x01, 0x00, 0x00, 0x00, 0xC1, 0xFF, 0xC1, 0xFF, 0xC1, 0xFF, 0xC1, 0xFF, 0xC4, 0x00},
       {"00000001", F8, Z8, S8}},
      {"data ends inside a line", {0xC4, 0xFF, 0xC2, 0x00}, {F8, S8, S8, S8}},
      {"data ends inside a run", {0xC4, 0xFF, 0xC4}, {F8, S8, S8, S8}},
      {"no data", {}, {S8, S8, S8, S8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fill5();
    EXPECT_EQ(display(pcx(c.data), 0, 0), 0);
    EXPECT_EQ(area(0, 7, 0, 3), c.rows);
  }
}

// A full-screen picture whose encoded data is longer than one read of the
// library: runs whose two bytes are split between two reads decode as any other.
TEST_F(PcxPictureTest, RunsSplitBetweenReads) {
  const Bytes file = pcx_file(picture(640, 480));
  Bytes pcx(file.begin(), file.begin() + 128);
  constexpr int LINE = 320;                     // 4 planes of 80 bytes
  constexpr size_t SPLIT[] = {65535, 131071};   // last byte of a 64 KB read, counted in the data
  std::mt19937 rng(11);
  std::vector<uint8_t> lines;                   // the decoded scan lines, one after another
  for (int y = 0; y < 480; y++) {
    for (int filled = 0; filled < LINE;) {
      const size_t at = pcx.size() - 128;
      const bool split = at == SPLIT[0] || at == SPLIT[1];
      const uint8_t value = uint8_t(rng());
      if (split || value >= 0xC0 || rng() % 8 == 0) {
        const int count = std::min(int(rng() % 2) + 1, LINE - filled);
        pcx.push_back(uint8_t(0xC0 | count));
        pcx.push_back(value);
        lines.insert(lines.end(), size_t(count), value);
        filled += count;
      } else {
        pcx.push_back(value);
        lines.push_back(value);
        filled++;
      }
    }
  }
  ASSERT_GT(pcx.size(), 128 + SPLIT[1] + 2);
  fill5();
  ASSERT_EQ(display(pcx, 0, 0), 0);
  int bad = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      int want = 0;
      for (int plane = 0; plane < 4; plane++)
        want |= ((lines[size_t(y) * LINE + size_t(plane * 80 + x / 8)] >> (7 - x % 8)) & 1) << plane;
      bad += PX_GETPIXEL(x, y) != want;
    }
  EXPECT_EQ(bad, 0);
}

// The entry's length bounds the data even when more bytes follow in the file.
TEST_F(PcxPictureTest, EntryLengthBoundsTheData) {
  const PcxPicture p = picture(8, 2);
  const Bytes file = pcx_file(p);
  fill5();
  // The stated length covers the header and the first line's data only.
  const Bytes lib = concat({pxr_entry("PIC.PCX", 1, file, 0, uint32_t(file.size() - 1)),
                            pxr_entry("NEXT", 2, Bytes(300, 0xC4))});
  ASSERT_EQ(show(lib, "pic.pcx", 0, 0, 1), 0);
  EXPECT_EQ(mismatches(p, 0, 0, 8, 1), 0);
  EXPECT_EQ(area(0, 7, 1, 1), (std::vector<std::string>{std::string(8, '5')}));
  // The decoder on its own: 0 drawn, 2 refused.
  for (const auto& [first, result] : {std::pair{10, 0}, std::pair{11, 2}}) {
    Bytes pcx = file;
    pcx[0] = uint8_t(first);
    OpenLibrary l(pxr_entry("PIC.PCX", 1, pcx));
    ASSERT_EQ(PXR_FILESIZE("pic.pcx", l.handle), long(pcx.size()));
    PXR_LEN = long(pcx.size());
    PX_MOVE(0, 0);
    EXPECT_EQ(PX_DISPLAY_PCX(l.handle, 1), result);
  }
  // Length shorter than a header: refused.
  fill5();
  EXPECT_EQ(show(pxr_entry("PIC.PCX", 1, file, 0, 127), "pic.pcx", 0, 0, 0), -3);
  EXPECT_EQ(count_not(5), 0);
}

// netpbm's encoder writes the pictures; our decoder must draw every pixel in
// the colour of the PPM (the palette comes from the file).
TEST_F(PcxPictureTest, AgreesWithPpmtopcx) {
  const fs::path ppmtopcx = "/usr/bin/ppmtopcx";
  if (!fs::exists(ppmtopcx)) GTEST_SKIP() << "netpbm is not installed";
  uint8_t standard[48];
  standard_palette(standard);
  std::mt19937 rng(7);
  const struct {
    int w, h;
    bool random;
  } cases[] = {{1, 1, true}, {13, 5, true}, {37, 23, true}, {640, 480, false}, {700, 500, false}, {64, 9, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    TempDir d;
    std::vector<int> index(size_t(c.w) * c.h);
    std::string ppm = "P6\n" + std::to_string(c.w) + " " + std::to_string(c.h) + "\n255\n";
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++) {
        const int i = c.random ? int(rng() % 16) : (x / 9 + y / 5) % 16;
        index[size_t(y) * c.w + x] = i;
        ppm.append(reinterpret_cast<const char*>(&standard[3 * i]), 3);
      }
    write_text(d / "in.ppm", ppm);
    const RunResult r = run_program(ppmtopcx, {"-planes=4", (d / "in.ppm").string()}, d.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes pcx(r.out.begin(), r.out.end());
    ASSERT_GT(pcx.size(), 128u);
    ASSERT_EQ(pcx[65], 4);
    PX_SETMODE(18);
    ASSERT_EQ(display(pcx, 0, 0, 0), 0);
    int bad = 0;
    for (int y = 0; y < std::min(c.h, 480); y++)
      for (int x = 0; x < std::min(c.w, 640); x++) {
        const auto& level = px::g.dac[size_t(PX_GETPIXEL(x, y))];
        const uint8_t* want = &standard[3 * index[size_t(y) * c.w + x]];
        for (int k = 0; k < 3; k++) bad += level[size_t(k)] != want[k] / 4;
      }
    EXPECT_EQ(bad, 0);
  }
}

}  // namespace
