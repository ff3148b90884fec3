// TrueType out: FreeType renders what the writer makes at the font's own height
// and at twice it, in monochrome (hinted and not) and in grey with light hinting,
// and every glyph must come back as the source bitmap pixel for pixel; ttx,
// fontTools and fc-scan read the file; the tracer's contours are few, simple and
// turn the right way.
#include "editor/editor.h"
#include "font/pxt.h"
#include "formats/formats.h"
#include "formats/gzip.h"
#include "formats/ttf_outline.h"
#include "tests/harness.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

int TTF_WRITE(const CELL_FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
              std::vector<FORMAT_FILE>* files, std::string* error);

namespace {

using Bytes = std::vector<unsigned char>;

// ---- fonts to write ----

// A PXT file as the formats layer reads it (the drop from 'A' as the editor counts it).
CELL_FONT font_from_pxt(const Bytes& bytes) {
  CELL_FONT f;
  std::string error;
  EXPECT_EQ(FONT_FROM_PXT(bytes, &f, &error), 0) << error;
  return f;
}

// Draws a glyph from rows of '#' (ink) and anything else (paper), standing on the line bottom.
void draw(CELL_FONT& f, int code, int width, const std::vector<std::string>& rows) {
  FONT_SET_SIZE(f, code, width, int(rows.size()));
  const int top = PXT_CELL_ROWS - int(rows.size());
  for (size_t r = 0; r < rows.size(); r++)
    for (size_t x = 0; x < rows[r].size(); x++) FONT_SET_PIXEL(f, code, int(x), top + int(r), rows[r][x] == '#');
}

// Hand-drawn glyphs for the shapes a tracer gets wrong: holes, lone pixels,
// pixels that meet only at a corner, empty glyphs, ink the renderer never draws.
CELL_FONT shapes_font() {
  CELL_FONT f;
  f.max_y = 12, f.drop = 2, f.name = "Shapes";
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) FONT_SET_SIZE(f, c, 6, 0);
  draw(f, 'O', 7, {" ##### ", "#     #", "#     #", "#     #", "#     #", "#     #", "#     #", " ##### ", "", ""});
  draw(f, '8', 7, {" ##### ", "#     #", "#     #", " ##### ", "#     #", "#     #", "#     #", " ##### ", "", ""});
  draw(f, 'B', 7, {"###### ", "#     #", "#     #", "###### ", "#     #", "#     #", "#     #", "###### ", "", ""});
  draw(f, 'A', 7, {"  ###  ", " #   # ", "#     #", "#######", "#     #", "#     #", "#     #", "#     #", "", ""});
  draw(f, '.', 3, {"#", "", ""});
  draw(f, ':', 3, {"#", "", "", "#", "", ""});
  // Corners only: a diagonal, an X, a diamond ring whose hole is open at its corners.
  draw(f, '/', 5, {"    #", "   # ", "  #  ", " #   ", "#    ", "", ""});
  draw(f, 'x', 5, {"#   #", " # # ", "  #  ", " # # ", "#   #", "", ""});
  draw(f, 'o', 5, {"  #  ", " # # ", "#   #", " # # ", "  #  ", "", ""});
  draw(f, 'q', 5, {" ##", "# #", "## ", "", ""});  // a hole closed on two sides, pinched at a corner
  draw(f, '%', 8, {"# # # # ", " # # # #", "# # # # ", " # # # #", "", ""});
  // Width 3 draws a whole byte: ink in column 7 shows, column 8 does not.
  draw(f, '|', 3, {"#      # #", "#      # #", "#      # #", "", ""});
  // Empty: no rows at all, and rows of paper only, wide and narrow.
  FONT_SET_SIZE(f, ' ', 4, 0);
  draw(f, '_', 9, {"", "", "", ""});
  FONT_SET_SIZE(f, '`', 0, 0);
  // A glyph taller than the font and a full cell 64 wide.
  std::vector<std::string> full(48, std::string(64, '#'));
  draw(f, '#', 64, full);
  // Ink above a glyph's rows is not part of it.
  draw(f, '-', 5, {"#####", "", "", "", ""});
  FONT_SET_PIXEL(f, '-', 0, PXT_CELL_ROWS - 6, true);
  return f;
}

// A console font from Debian, the glyphs of codes 32..127 found through its Unicode table.
CELL_FONT console_font(const char* name) {
  CELL_FONT f;
  Bytes packed = read_file(std::string("/usr/share/consolefonts/") + name);
  Bytes b;
  std::string why;
  EXPECT_EQ(GZ_INFLATE(packed, 1 << 22, &b, &why), 0) << why;
  auto u32 = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
  size_t glyphs_at = 0, count = 0, charsize = 0, width = 8, height = 0;
  bool psf2 = false, table = false;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    glyphs_at = 4, count = b[2] & 1 ? 512 : 256, charsize = height = b[3], table = b[2] & 6;
  } else if (b.size() >= 32 && u32(0) == 0x864AB572) {
    psf2 = true, glyphs_at = u32(8), table = u32(12) & 1, count = u32(16), charsize = u32(20);
    height = u32(24), width = u32(28);
  }
  EXPECT_TRUE(table && width <= 64 && height <= 48 && glyphs_at + count * charsize <= b.size()) << name;
  if (!table || width > 64 || height > 48 || glyphs_at + count * charsize > b.size()) return f;
  std::vector<int> glyph_of(128, -1);
  size_t at = glyphs_at + count * charsize;
  for (size_t g = 0; g < count && at < b.size(); g++) {
    bool sequence = false;
    for (;;) {
      if (psf2 ? at >= b.size() : at + 1 >= b.size()) break;
      const unsigned v = psf2 ? b[at] : unsigned(b[at] | b[at + 1] << 8);
      at += psf2 ? 1 : 2;
      if (v == (psf2 ? 0xFFu : 0xFFFFu)) break;
      if (v == (psf2 ? 0xFEu : 0xFFFEu)) sequence = true;
      // In UTF-8 a byte under 0x80 is always a character of its own.
      if (!sequence && v >= 32 && v < 128 && glyph_of[v] < 0) glyph_of[v] = int(g);
    }
  }
  f.max_y = int(height), f.name = name;
  const size_t row_bytes = (width + 7) / 8;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    FONT_SET_SIZE(f, c, int(width), int(height));
    if (glyph_of[size_t(c)] < 0) continue;
    const unsigned char* g = b.data() + glyphs_at + size_t(glyph_of[size_t(c)]) * charsize;
    for (size_t r = 0; r < height; r++)
      for (size_t x = 0; x < width; x++)
        FONT_SET_PIXEL(f, c, int(x), PXT_CELL_ROWS - int(height) + int(r), g[r * row_bytes + x / 8] >> (7 - x % 8) & 1);
  }
  f.drop = std::min(CALC_DROP(f.buffer.data()), f.max_y);
  return f;
}

Bytes write_ttf(const CELL_FONT& f, const FORMAT_OPTIONS& options = {}, const std::string& path = "out.ttf") {
  std::vector<FORMAT_FILE> files;
  std::string why;
  EXPECT_EQ(TTF_WRITE(f, path, options, &files, &why), 0) << why;
  EXPECT_EQ(files.size(), 1u);
  return files.empty() ? Bytes{} : files[0].bytes;
}

// ---- FreeType's view ----

struct FreeType {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  explicit FreeType(const Bytes& ttf) {
    EXPECT_EQ(FT_Init_FreeType(&lib), 0);
    EXPECT_EQ(FT_New_Memory_Face(lib, ttf.data(), FT_Long(ttf.size()), 0, &face), 0);
  }
  ~FreeType() {
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
};

// Ink as (x, top edge) pixel positions, y up from the baseline: a canvas wide
// and high enough for any glyph at twice its size, with its origin inside.
struct Pixels {
  static constexpr int LEFT = -4, RIGHT = 2 * 64 + 4, BOTTOM = -2 * 48 - 4, TOP = 2 * 48 + 4;
  std::vector<unsigned char> ink = std::vector<unsigned char>(size_t((RIGHT - LEFT) * (TOP - BOTTOM)));
  bool outside = false;  // ink fell off the canvas
  void set(int x, int top) {
    if (x < LEFT || x >= RIGHT || top <= BOTTOM || top > TOP) outside = true;
    else ink[size_t((TOP - top) * (RIGHT - LEFT) + (x - LEFT))] = 1;
  }
  bool at(int x, int top) const { return ink[size_t((TOP - top) * (RIGHT - LEFT) + (x - LEFT))]; }
  bool operator==(const Pixels&) const = default;
};

Pixels source_pixels(const CELL_FONT& f, int code, int scale) {
  Pixels p;
  const int h = FONT_HEIGHT(f, code);
  const unsigned char* cell = PXT_CELL(const_cast<unsigned char*>(f.buffer.data()), code);
  for (int row = PXT_CELL_ROWS - h; row < PXT_CELL_ROWS; row++)
    for (int x = 0; x < FONT_DRAWN_WIDTH(FONT_WIDTH(f, code)); x++)
      if (cell[row * PXT_CELL_ROW_BYTES + x / 8] & (0x80 >> (x % 8)))
        for (int dy = 0; dy < scale; dy++)
          for (int dx = 0; dx < scale; dx++) p.set(x * scale + dx, (PXT_CELL_ROWS - row - f.drop) * scale - dy);
  return p;
}

Pixels rendered_pixels(FT_GlyphSlot g) {
  Pixels p;
  const FT_Bitmap& b = g->bitmap;
  for (unsigned i = 0; i < b.rows; i++)
    for (unsigned j = 0; j < b.width; j++)
      if (b.pixel_mode == FT_PIXEL_MODE_GRAY ? b.buffer[i * unsigned(std::abs(b.pitch)) + j] >= 128
                                             : b.buffer[i * unsigned(std::abs(b.pitch)) + j / 8] & (0x80 >> (j % 8)))
        p.set(g->bitmap_left + int(j), g->bitmap_top - int(i));
  return p;
}

std::string picture(const Pixels& p) {
  int x0 = Pixels::RIGHT, x1 = Pixels::LEFT, y0 = Pixels::TOP, y1 = Pixels::BOTTOM;
  for (int y = Pixels::TOP; y > Pixels::BOTTOM; y--)
    for (int x = Pixels::LEFT; x < Pixels::RIGHT; x++)
      if (p.at(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  std::string s = p.outside ? "(ink off the canvas) " : "";
  if (x0 > x1) return s + "(blank)\n";
  s += "left " + std::to_string(x0) + ", top " + std::to_string(y1) + "\n";
  for (int y = y1; y >= y0; y--) {
    for (int x = x0; x <= x1; x++) s += p.at(x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}

// How a program may ask FreeType for a glyph.
struct LOAD {
  const char* what;
  FT_Int32 flags;
};
constexpr LOAD MONO = {"monochrome", FT_LOAD_RENDER | FT_LOAD_TARGET_MONO};
constexpr LOAD MONO_UNHINTED = {"monochrome unhinted", FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_NO_HINTING};
// What desktops with slight hinting use: every pixel must come out fully covered or empty.
constexpr LOAD GREY_LIGHT = {"grey, light hinting", FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT};

// Every glyph at the font's height and at twice it (each pixel doubled), its
// advance the width.
void expect_renders_exactly(const CELL_FONT& f, const Bytes& ttf, const std::string& label,
                            std::initializer_list<LOAD> loads = {MONO, MONO_UNHINTED, GREY_LIGHT}) {
  FreeType ft(ttf);
  ASSERT_NE(ft.face, nullptr) << label;
  EXPECT_EQ(ft.face->units_per_EM, f.max_y * 64) << label;
  EXPECT_EQ(ft.face->num_glyphs, 97) << label;
  int wrong = 0;
  for (const LOAD& load : loads)
    for (int scale : {1, 2}) {
      ASSERT_EQ(FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(f.max_y * scale)), 0);
      EXPECT_EQ(ft.face->size->metrics.ascender, (f.max_y - f.drop) * scale * 64) << label;
      EXPECT_EQ(ft.face->size->metrics.descender, -f.drop * scale * 64) << label;
      for (int c = FONT_FIRST; c <= FONT_LAST && wrong < 5; c++) {
        const std::string what = label + " code " + std::to_string(c) + " at " + std::to_string(scale) + "x, " + load.what;
        ASSERT_EQ(FT_Get_Char_Index(ft.face, FT_ULong(c)), FT_UInt(c - FONT_FIRST + 1)) << what;
        ASSERT_EQ(FT_Load_Char(ft.face, FT_ULong(c), load.flags), 0) << what;
        const FT_GlyphSlot g = ft.face->glyph;
        const FT_Bitmap& b = g->bitmap;
        if (b.pixel_mode == FT_PIXEL_MODE_GRAY) {
          const unsigned char* start = b.buffer;
          const unsigned char* end = start + size_t(b.rows) * size_t(b.pitch);
          EXPECT_TRUE(std::all_of(start, end, [](unsigned char v) { return v == 0 || v == 255; })) << what;
        } else if (b.rows) {
          EXPECT_EQ(b.pixel_mode, FT_PIXEL_MODE_MONO) << what;
        }
        EXPECT_EQ(g->advance.x, FONT_WIDTH(f, c) * scale * 64) << what;
        const Pixels want = source_pixels(f, c, scale), got = rendered_pixels(g);
        if (!(want == got)) {
          wrong++;
          ADD_FAILURE() << what << "\nwant " << picture(want) << "got " << picture(got);
        }
      }
    }
}

uint32_t file_checksum(const Bytes& b) {
  uint32_t sum = 0;
  for (size_t i = 0; i < b.size(); i += 4) {
    uint32_t w = 0;
    for (size_t k = 0; k < 4; k++) w = w << 8 | (i + k < b.size() ? b[i + k] : 0u);
    sum += w;
  }
  return sum;
}

// ---- rendering ----

TEST(FormatsTtf, FixturesRenderPixelForPixel) {
  for (const char* name : {"blank.pxt", "varied.pxt", "tall.pxt"}) {
    const CELL_FONT f = font_from_pxt(read_file(source_path(std::string("tests/fixtures/") + name)));
    expect_renders_exactly(f, write_ttf(f), name);
  }
}

TEST(FormatsTtf, HolesCornersAndEmptyGlyphsRenderPixelForPixel) {
  const CELL_FONT f = shapes_font();
  expect_renders_exactly(f, write_ttf(f), "shapes");
}

TEST(FormatsTtf, ConsoleFontsRenderPixelForPixel) {
  // One PSF1 8 by 16 and one PSF2 16 by 32, from the console-setup package.
  for (const char* name : {"Lat15-Fixed16.psf.gz", "Lat15-TerminusBold32x16.psf.gz"}) {
    const CELL_FONT f = console_font(name);
    ASSERT_GT(f.max_y, 0) << name;
    ASSERT_NE(source_pixels(f, 'A', 1), Pixels{}) << name;
    const Bytes ttf = write_ttf(f);
    expect_renders_exactly(f, ttf, name);
    // Terminals offer only the fonts fontconfig finds monospaced.
    TempDir dir;
    ASSERT_EQ(PXT_WRITE_SAFELY((dir / "console.ttf").c_str(), ttf, false), PXT_WRITE_OK);
    RunResult scan = run_program("/usr/bin/fc-scan", {"--format", "%{spacing}", "console.ttf"}, dir.path);
    EXPECT_EQ(scan.out, "100") << name << scan.err;
  }
}

// Random glyphs of every size a cell allows, mixed with checkerboards and full
// cells, in fonts of random height and drop (fixed seed: the same glyphs each run).
TEST(FormatsTtf, RandomGlyphsRoundTripThroughFreeType) {
  std::mt19937 rng(20261224);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 4; round++) {
    CELL_FONT f;
    f.max_y = pick(1, 48), f.drop = pick(0, f.max_y);
    for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
      const int w = pick(0, 64), h = pick(0, 48), kind = pick(0, 5), density = pick(1, 9);
      FONT_SET_SIZE(f, c, w, h);
      for (int row = 0; row < PXT_CELL_ROWS; row++)
        for (int x = 0; x < 64; x++) {
          const bool ink = kind == 0   ? (x + row) % 2 == 0                    // checkerboard
                           : kind == 1 ? true                                  // full cell
                           : kind == 2 ? (x / 2 + row / 2) % 2 == 0            // coarse checkerboard
                                       : pick(0, 9) < density;                 // noise
          FONT_SET_PIXEL(f, c, x, row, ink);
        }
    }
    expect_renders_exactly(f, write_ttf(f), "random font " + std::to_string(round), {MONO, MONO_UNHINTED});
  }
}

// ---- the file ----

TEST(FormatsTtf, ChecksumsAndLayoutHold) {
  const Bytes ttf = write_ttf(shapes_font());
  ASSERT_GE(ttf.size(), 12u);
  EXPECT_EQ(file_checksum(ttf), 0xB1B0AFBAu);
  EXPECT_EQ(ttf.size() % 4, 0u);
  const unsigned tables = unsigned(ttf[4] << 8 | ttf[5]);
  std::string last;
  for (unsigned i = 0; i < tables; i++) {
    const size_t at = 12 + 16 * size_t(i);
    const std::string tag(ttf.begin() + long(at), ttf.begin() + long(at) + 4);
    EXPECT_LT(last, tag);
    last = tag;
    const uint32_t offset = uint32_t(ttf[at + 8]) << 24 | uint32_t(ttf[at + 9]) << 16 | uint32_t(ttf[at + 10]) << 8 | ttf[at + 11];
    EXPECT_EQ(offset % 4, 0u) << tag;
  }
}

uint16_t head_index_to_loc_format(const Bytes& ttf) {
  const unsigned tables = unsigned(ttf[4] << 8 | ttf[5]);
  for (size_t at = 12; at < 12 + 16 * size_t(tables); at += 16)
    if (std::memcmp(&ttf[at], "head", 4) == 0) {
      const size_t head = size_t(ttf[at + 8]) << 24 | size_t(ttf[at + 9]) << 16 | size_t(ttf[at + 10]) << 8 | ttf[at + 11];
      return uint16_t(ttf[head + 50] << 8 | ttf[head + 51]);
    }
  return 0xFFFF;
}

TEST(FormatsTtf, GlyphDataPastShortOffsetsTakesLongOnes) {
  // Twelve full-cell checkerboards: 1536 contours a glyph, 15 kB of glyph data each.
  CELL_FONT f;
  f.max_y = 48, f.drop = 8;
  for (int c = FONT_FIRST; c <= FONT_LAST; c += 8) {
    FONT_SET_SIZE(f, c, 64, 48);
    for (int row = 0; row < PXT_CELL_ROWS; row++)
      for (int x = 0; x < 64; x++) FONT_SET_PIXEL(f, c, x, row, (x + row + c) % 2);
  }
  const Bytes ttf = write_ttf(f);
  EXPECT_GT(ttf.size(), size_t(2 * 0xFFFF));
  EXPECT_EQ(head_index_to_loc_format(ttf), 1);
  EXPECT_EQ(head_index_to_loc_format(write_ttf(shapes_font())), 0);
  EXPECT_EQ(file_checksum(ttf), 0xB1B0AFBAu);
  expect_renders_exactly(f, ttf, "checkerboards", {MONO});
}

TEST(FormatsTtf, TtxFontToolsAndFcScanReadTheFile) {
  TempDir dir;
  FORMAT_OPTIONS options;
  options.name = "Pixel Test";
  const std::string path = (dir / "pixel.ttf").string();
  ASSERT_EQ(PXT_WRITE_SAFELY(path.c_str(), write_ttf(shapes_font(), options, path), false), PXT_WRITE_OK);
  // A proportional fixture and a monospaced console font beside it.
  const CELL_FONT varied = font_from_pxt(read_file(source_path("tests/fixtures/varied.pxt")));
  ASSERT_EQ(PXT_WRITE_SAFELY((dir / "varied.ttf").c_str(), write_ttf(varied, {}, "varied.ttf"), false), PXT_WRITE_OK);
  ASSERT_EQ(PXT_WRITE_SAFELY((dir / "console.ttf").c_str(), write_ttf(console_font("Lat15-Fixed16.psf.gz")), false),
            PXT_WRITE_OK);

  for (const char* name : {"pixel", "varied", "console"}) {
    RunResult ttx = run_program("/usr/bin/ttx", {"-q", "-o", std::string(name) + ".ttx", std::string(name) + ".ttf"}, dir.path);
    EXPECT_EQ(ttx.status, 0) << name << ttx.err;
    EXPECT_EQ(ttx.err, "") << name;
    const Bytes dump = read_file(dir / (std::string(name) + ".ttx"));
    const std::string xml(dump.begin(), dump.end());
    EXPECT_EQ(xml.find("exception"), std::string::npos) << xml.substr(0, 2000);
    for (const char* table : {"<head>", "<hhea>", "<maxp>", "<OS_2>", "<hmtx>", "<cmap>", "<loca>", "<glyf>",
                              "<name>", "<post>", "<prep>"})
      EXPECT_NE(xml.find(table), std::string::npos) << name << " " << table;
  }

  // fontTools checks every table's checksum on reading; compiling a font again
  // recomputes the boxes, extents, counts and average width, and each must equal
  // what the writer put there (its glyph data may differ, so the file checksum does).
  RunResult tools = run_program(
      "/usr/bin/python3",
      {"-c",
       "import io, sys\n"
       "from fontTools.ttLib import TTFont\n"
       "for name in sys.argv[1:]:\n"
       "  f = TTFont(name, checkChecksums=2, recalcTimestamp=False)\n"
       "  for t in f.keys(): f[t]\n"
       "  was = {t: dict(vars(f[t])) for t in ('head', 'hhea', 'maxp', 'OS/2')}\n"
       "  out = io.BytesIO()\n"
       "  f.save(out)\n"
       "  g = TTFont(io.BytesIO(out.getvalue()))\n"
       "  g['OS/2'].recalcAvgCharWidth(g)\n"
       "  for t, fields in was.items():\n"
       "    for k, v in fields.items():\n"
       "      if k not in ('panose', 'checkSumAdjustment') and not k.startswith('_') and getattr(g[t], k) != v:\n"
       "        print(name, t, k, v, 'should be', getattr(g[t], k))\n"
       "  print(name, f['head'].unitsPerEm, f['hhea'].ascent, f['hhea'].descent, f['OS/2'].usWinAscent,\n"
       "        f['hhea'].numberOfHMetrics, f['post'].isFixedPitch, f['name'].getDebugName(6))\n",
       "pixel.ttf", "varied.ttf", "console.ttf"},
      dir.path);
  EXPECT_EQ(tools.status, 0) << tools.err;
  EXPECT_EQ(tools.out,
            "pixel.ttf 768 640 -128 2944 95 0 PixelTest-Regular\n"
            "varied.ttf 3072 2944 -128 2944 97 0 varied-Regular\n"
            "console.ttf 1024 896 -128 896 1 1 Lat15-Fixed16.psf.gz-Regular\n")
      << tools.err;

  RunResult scan = run_program("/usr/bin/fc-scan", {"--format", "%{family}|%{charset}|%{spacing}\n", "pixel.ttf"}, dir.path);
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(scan.out, "Pixel Test|20-7f|\n");
}

TEST(FormatsTtf, FamilyNameComesFromTheOptionTheFontOrTheFile) {
  struct Case {
    std::string option, font_name, path, family, postscript;
  } cases[] = {
      {"My Font", "Ignored", "a.ttf", "My Font", "MyFont-Regular"},
      {"", "From Font", "a.ttf", "From Font", "FromFont-Regular"},
      {"", "", "dir/pixels.v2.ttf", "pixels.v2", "pixels.v2-Regular"},
      {"", "", "", "PXT Font", "PXTFont-Regular"},
      // Controls become spaces and spaces are squeezed; PostScript keeps plain ASCII only.
      {"  Odd\t(Name)/\x01  [x] ", "", "a.ttf", "Odd (Name)/ [x]", "OddNamex-Regular"},
      {"Caf\xc3\xa9 \xff", "", "a.ttf", "Caf\xc3\xa9 \xef\xbf\xbd", "Caf-Regular"},
  };
  for (const Case& c : cases) {
    CELL_FONT f = shapes_font();
    f.name = c.font_name;
    FORMAT_OPTIONS options;
    options.name = c.option;
    // fontconfig reads the UTF-16 names whole (FreeType's family_name is ASCII only).
    TempDir dir;
    ASSERT_EQ(PXT_WRITE_SAFELY((dir / "f.ttf").c_str(), write_ttf(f, options, c.path), false), PXT_WRITE_OK);
    RunResult scan = run_program("/usr/bin/fc-scan", {"--format", "%{family}|%{style}|%{postscriptname}", "f.ttf"}, dir.path);
    EXPECT_EQ(scan.out, c.family + "|Regular|" + c.postscript) << c.option << scan.err;
  }
}

TEST(FormatsTtf, RefusesFontsNoCellHolds) {
  struct Case {
    int max_y, code, width, height;
    const char* says;
  } cases[] = {
      {0, 'A', 5, 5, "font height 0"},
      {49, 'A', 5, 5, "font height 49"},
      {16, 'A', 65, 5, "character 65 is 65 by 5"},
      {16, 'z', 8, 49, "character 122 is 8 by 49"},
  };
  for (const Case& c : cases) {
    CELL_FONT f;
    f.max_y = c.max_y;
    FONT_SET_SIZE(f, c.code, c.width, c.height);
    std::vector<FORMAT_FILE> files;
    std::string why;
    EXPECT_EQ(TTF_WRITE(f, "x.ttf", {}, &files, &why), -1) << c.says;
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
    EXPECT_TRUE(files.empty());
  }
}

TEST(FormatsTtf, TheTableWritesTtfByItsExtension) {
  const FORMAT* f = FORMAT_BY_EXTENSION("Some.TTF");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->write, nullptr);
  EXPECT_STREQ(f->name, "ttf");
  EXPECT_EQ(FORMAT_NAMED("ttf"), f);
}

// ---- the tracer ----

long twice_area(const TTF_CONTOUR& c) {
  long a = 0;
  for (size_t i = 0; i < c.size(); i++) {
    const TTF_POINT p = c[i], q = c[(i + 1) % c.size()];
    a += long(p.x) * q.y - long(q.x) * p.y;
  }
  return a;
}

TEST(FormatsTtf, TracerGivesFewSimpleContoursTurningTheRightWay) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::vector<int> corners;  // per contour, in the order traced; negative: a hole
  } cases[] = {
      {"one pixel", {"#"}, {4}},
      {"a full block merges its edges", {"####", "####", "####"}, {4}},
      {"a ring: outside clockwise, hole counter-clockwise", {"###", "#.#", "###"}, {4, -4}},
      {"an L", {"#.", "##"}, {6}},
      {"corners only split into one contour a pixel", {"#.", ".#"}, {4, 4}},
      {"a checkerboard", {"#.#", ".#.", "#.#"}, {4, 4, 4, 4, 4}},
      {"two Ls meeting at two corners", {".##", "#.#", "##."}, {6, 6}},
      {"a ring with a hole touching the outline at a corner", {"####", "#..#", "#.##", "##.#", "####"}, {4, -6, -4}},
      {"nothing", {"...", "..."}, {}},
  };
  for (const Case& c : cases) {
    const int h = int(c.rows.size()), w = int(c.rows[0].size());
    const std::vector<TTF_CONTOUR> got = TTF_TRACE(w, h, [&](int x, int row) { return c.rows[size_t(row)][size_t(x)] == '#'; });
    std::vector<int> corners;
    for (const TTF_CONTOUR& k : got) {
      corners.push_back(twice_area(k) < 0 ? int(k.size()) : -int(k.size()));  // y up: clockwise is negative
      // Simple: no corner twice, every step along one axis.
      for (size_t i = 0; i < k.size(); i++) {
        EXPECT_EQ(std::count(k.begin(), k.end(), k[i]), 1) << c.what;
        const TTF_POINT p = k[i], q = k[(i + 1) % k.size()];
        EXPECT_TRUE((p.x == q.x) != (p.y == q.y)) << c.what;
      }
    }
    std::vector<int> want = c.corners;
    std::sort(corners.begin(), corners.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(corners, want) << c.what;
  }
}

}  // namespace
