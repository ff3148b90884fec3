// The resource library tool, run as a program: build, list, extract, the
// refusals of bad sources and manifests, and the atomic replacement.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

#include "tests/harness.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The 16 standard colours as 8-bit values.
constexpr uint8_t STD[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},    {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},   {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},  {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// The tool runs with dir as its current folder, so plain names such as "lib.pxr" in the arguments
// land in the test's temporary folder.
RunResult pxr(const std::vector<std::string>& args, const fs::path& dir) {
  return run_program(build_path("pxr"), args, dir);
}

// A palette PNG holding the indices as they are; `entries` colours in its PLTE.
void write_palette_png(const fs::path& p, int w, int h, const Bytes& idx, int entries = 16) {
  // libpng's simplified interface needs a zeroed structure with the version set before the write
  // call.
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = png_uint_32(w);
  img.height = png_uint_32(h);
  img.format = PNG_FORMAT_RGB_COLORMAP;
  img.colormap_entries = png_uint_32(entries);
  // Entries past the sixteenth stay black. They let a picture use index 16 and still be a valid
  // PNG, so that the refusal has to come from the tool's own check.
  std::vector<uint8_t> cmap(size_t(entries) * 3, 0);
  for (int i = 0; i < entries && i < 16; i++) std::memcpy(&cmap[size_t(i) * 3], STD[i], 3);
  // A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
  // failed but runs on. It also requires the helper to return void.
  ASSERT_TRUE(png_image_write_to_file(&img, p.c_str(), 0, idx.data(), w, cmap.data())) << img.message;
}

// An RGB (channels 3), RGBA (4) or grey (1) PNG.
void write_direct_png(const fs::path& p, int w, int h, const Bytes& px, int channels) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = png_uint_32(w);
  img.height = png_uint_32(h);
  img.format = channels == 4 ? PNG_FORMAT_RGBA : channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  // The row stride is counted in samples, not pixels, hence the factor channels.
  ASSERT_TRUE(png_image_write_to_file(&img, p.c_str(), 0, px.data(), w * channels, nullptr)) << img.message;
}

// Expands indices to three bytes a pixel. It serves both as input for RGB sources and as the
// expected result of decoding, and its indices must be below 16.
Bytes rgb_of(const Bytes& idx) {
  Bytes out;
  for (uint8_t i : idx) out.insert(out.end(), STD[i], STD[i] + 3);
  return out;
}

// One line of the tool's list output, with the fields in the order in which they are printed.
struct Listed {
  std::string name;
  int type, length, width;
};

// Reading stops at the first line that does not split into a word and three numbers. Callers
// therefore check the number of entries before they index the result.
std::vector<Listed> parse_list(const std::string& out) {
  std::vector<Listed> v;
  std::istringstream in(out);
  Listed l;
  while (in >> l.name >> l.type >> l.length >> l.width) v.push_back(l);
  return v;
}

// One library entry as the program reads it.
Bytes entry(const std::string& name, int type, const Bytes& data, int width = 0) {
  // Unset header bytes stay zero, which also ends a name shorter than its 14-byte field. This is
  // written apart from the tool so that a layout error in the tool cannot hide in the expected
  // bytes.
  Bytes h(128 + data.size(), 0);
  std::memcpy(h.data(), name.data(), std::min<size_t>(name.size(), 14));
  h[14] = uint8_t(type);
  uint32_t n = uint32_t(data.size());
  // The length is stored low byte first: 386 is 0x182 and becomes 82 01 00 00.
  for (int i = 0; i < 4; i++) h[size_t(16 + i)] = uint8_t(n >> (8 * i));
  h[20] = uint8_t(width);
  h[21] = uint8_t(width >> 8);
  // An empty vector may give a null data pointer, which memcpy must not receive even for a count
  // of zero.
  if (!data.empty()) std::memcpy(h.data() + 128, data.data(), data.size());
  return h;
}

// A tiny well-formed PXT font: 1 byte per row, 2 rows; 'A' is 3 wide and 2 high.
Bytes tiny_pxt() {
  Bytes f(194 + 96 * 2, 0);
  f[0] = 1;
  f[1] = 2;
  // Characters are numbered from 32, the space, so 'A' (65) has index 33 in the width table, the
  // height table and the records.
  f[2 + 33] = 3;
  f[98 + 33] = 2;
  // The leftmost pixel is the highest bit: 0xA0 is 1010 0000, drawn as #.#, and 0xE0 is 1110 0000,
  // drawn as ###.
  f[194 + 33 * 2] = 0xA0;
  f[194 + 33 * 2 + 1] = 0xE0;
  return f;
}

// --- round trips ------------------------------------------------------------

TEST(PxrTool, BuildListExtractRoundTrip) {
  TempDir d;
  // Width 4, two rows: the bottom row all colour 1, the top row 1 1 2 2.
  const Bytes pic = {1, 1, 2, 2, 1, 1, 1, 1};
  // The sources and the manifest lie in a subfolder while the tool runs one level above. The
  // manifest names them without "src/", so the build works only if names are taken relative to the
  // manifest's own folder.
  fs::create_directory(d / "src");
  write_palette_png(d / "src/pal.png", 4, 2, pic);
  write_direct_png(d / "src/rgb.png", 4, 2, rgb_of(pic), 3);
  write_file(d / "src/tiny.pxt", tiny_pxt());
  write_text(d / "src/ui.txt", "height 2\nchar 'A'\n#.#\n###\n");
  write_text(d / "src/manifest.txt",
             "# comment\n\n"
             "two.ppr   ppr2 pal.png\n"
             "Three.ppr ppr3 rgb.png\n"
             "pic.pcx   pcx  pal.png\n"
             "tiny.pxt  pxt  tiny.pxt\n"
             "ui.pxt    font ui.txt\n");
  RunResult b = pxr({"build", "lib.pxr", "src/manifest.txt"}, d.path);
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(b.err, "");

  RunResult l = pxr({"list", "lib.pxr"}, d.path);
  ASSERT_EQ(l.status, 0) << l.err;
  auto v = parse_list(l.out);
  ASSERT_EQ(v.size(), 5u) << l.out;
  // Read from the bottom row up, the picture is six pixels of colour 1 and then two of colour 2.
  // Type 2 stores colour and count pairs, 1 6 2 2; type 3 packs both colours into one byte, 0x12,
  // and puts the counts 6 and 2 behind it.
  const Bytes ppr2 = {1, 6, 2, 2};
  const Bytes ppr3 = {0x12, 6, 2};
  const Listed want[] = {{"TWO.PPR", 2, 4, 4}, {"THREE.PPR", 3, 3, 4}, {"PIC.PCX", 1, -1, 4},
                         {"TINY.PXT", 0, int(tiny_pxt().size()), 0}, {"UI.PXT", 0, 194 + 96 * 2, 0}};
  for (size_t i = 0; i < 5; i++) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(v[i].name, want[i].name);
    EXPECT_EQ(v[i].type, want[i].type);
    // The length -1 marks the PCX entry, whose encoded size is not fixed here.
    if (want[i].length >= 0) {
      EXPECT_EQ(v[i].length, want[i].length);
    }
    EXPECT_EQ(v[i].width, want[i].width);
  }

  // The library is exactly headers and data, in manifest order.
  Bytes lib = read_file(d / "lib.pxr");
  // The expected PCX data is taken from the tool's own output, so the comparison below proves only
  // where the entry lies and what its header holds. The picture itself is checked by the netpbm
  // test.
  RunResult pcx = pxr({"extract", "lib.pxr", "pic.pcx", "pic.pcx"}, d.path);
  ASSERT_EQ(pcx.status, 0) << pcx.err;
  Bytes expect = entry("TWO.PPR", 2, ppr2, 4);
  Bytes more = entry("THREE.PPR", 3, ppr3, 4);
  expect.insert(expect.end(), more.begin(), more.end());
  more = entry("PIC.PCX", 1, read_file(d / "pic.pcx"), 4);
  expect.insert(expect.end(), more.begin(), more.end());
  more = entry("TINY.PXT", 0, tiny_pxt());
  expect.insert(expect.end(), more.begin(), more.end());
  Bytes ui = tiny_pxt();   // same glyph drawn as text: byte 0 = 3 / 8 + 1 = 1, 2 rows
  more = entry("UI.PXT", 0, ui);
  expect.insert(expect.end(), more.begin(), more.end());
  // Comparing the whole file also catches padding, a trailer or stray header bytes, none of which
  // the list output would show.
  EXPECT_EQ(lib, expect);

  // Extract in any case of the name, to a file and to standard output.
  const struct {
    const char* name;
    Bytes data;
  } ex[] = {{"two.ppr", ppr2}, {"THREE.ppr", ppr3}, {"Tiny.Pxt", tiny_pxt()}, {"ui.pxt", ui}};
  for (const auto& e : ex) {
    SCOPED_TRACE(e.name);
    RunResult r = pxr({"extract", "lib.pxr", e.name, "out.bin"}, d.path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(d / "out.bin"), e.data);
    // Without a file name the data goes to standard output, and must arrive there with no added
    // text or newline.
    RunResult s = pxr({"extract", "lib.pxr", e.name}, d.path);
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(Bytes(s.out.begin(), s.out.end()), e.data);
  }
}

// PPR runs follow the decoder's order: bottom row first, carried over row ends,
// at most 255 a run; type 3 ends with a 2-byte group when the runs are odd.
TEST(PxrTool, PprRunsCrossRowsAndSplitAt255) {
  TempDir d;
  const struct {
    const char* what;
    int w, h;
    Bytes pic;
    Bytes ppr2, ppr3;
  } cases[] = {
      {"one colour over two rows is one run", 3, 2, {5, 5, 5, 5, 5, 5}, {5, 6}, {0x50, 6}},
      {"three runs: last group short", 2, 2, {7, 9, 4, 4}, {4, 2, 7, 1, 9, 1}, {0x47, 2, 1, 0x90, 1}},
      {"300 pixels split at 255", 300, 1, Bytes(300, 3), {3, 255, 3, 45}, {0x33, 255, 45}},
  };
  // In the 2 by 2 case the bottom row 4 4 comes first, then 7 and 9. Type 2 gives 4 2, 7 1, 9 1.
  // Type 3 gives 0x47 with counts 2 and 1, then 0x90 with the single count 1, its unused low half
  // zero.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_palette_png(d / "p.png", c.w, c.h, c.pic);
    // Both types are built from one picture in one library, so a difference between them can only
    // come from the encoding.
    write_text(d / "m.txt", "a ppr2 p.png\nb ppr3 p.png\n");
    RunResult b = pxr({"build", "lib.pxr", "m.txt"}, d.path);
    ASSERT_EQ(b.status, 0) << b.err;
    RunResult a = pxr({"extract", "lib.pxr", "a"}, d.path);
    RunResult bb = pxr({"extract", "lib.pxr", "b"}, d.path);
    EXPECT_EQ(Bytes(a.out.begin(), a.out.end()), c.ppr2);
    EXPECT_EQ(Bytes(bb.out.begin(), bb.out.end()), c.ppr3);
  }
}

// --- the PCX encoder against netpbm's decoder ---------------------------------

Bytes read_ppm(const fs::path& p, int& w, int& h) {
  // Only the first 64 bytes are parsed as text, which is ample for the header and keeps the pixel
  // data out of the stream.
  Bytes f = read_file(p);
  std::string head(f.begin(), f.begin() + std::min<size_t>(f.size(), 64));
  std::istringstream in(head);
  std::string magic;
  int maxv = 0;
  in >> magic >> w >> h >> maxv;
  // Exactly one whitespace byte stands between the header and the pixels. For "P6 37 5 255" the
  // stream stops at 11 and the pixels start at 12. Skipping whitespace freely could swallow pixels
  // whose value looks like a space.
  size_t off = size_t(in.tellg()) + 1;
  // An empty result stands for a wrong format or too little data; the caller's comparison with the
  // source then fails.
  if (magic != "P6" || maxv != 255 || f.size() < off + size_t(w) * h * 3) return {};
  return Bytes(f.begin() + long(off), f.begin() + long(off + size_t(w) * h * 3));
}

// An independent decoder is used because an encoder checked only by its own reader could be wrong
// in both places alike. Where it is not installed the test is skipped, not failed.
TEST(PxrTool, PcxDecodesWithNetpbmToTheSourcePicture) {
  if (system("command -v pcxtoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "netpbm's pcxtoppm is not installed";
  TempDir d;
  const struct {
    const char* what;
    int w, h;
  } cases[] = {
      {"width not a multiple of 8", 37, 5},
      {"odd byte count per plane", 9, 3},
      {"full screen", 640, 480},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every colour, long runs (past 63 bytes) and bytes of 0xC0 and more.
    Bytes pic(size_t(c.w) * c.h);
    // Every fourth row is all colour 15, which sets the bits of all four planes: at 640 pixels
    // that is 80 bytes of 0xFF per plane, more than one run can count. The other rows change
    // colour every three pixels, so colour edges fall inside bytes.
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++)
        pic[size_t(y) * c.w + x] = uint8_t(y % 4 == 3 ? 15 : (x / 3 + y) % 16);
    write_palette_png(d / "p.png", c.w, c.h, pic);
    write_text(d / "m.txt", "p.pcx pcx p.png\n");
    ASSERT_EQ(pxr({"build", "lib.pxr", "m.txt"}, d.path).status, 0);
    ASSERT_EQ(pxr({"extract", "lib.pxr", "p.pcx", "p.pcx"}, d.path).status, 0);
    Bytes pcx = read_file(d / "p.pcx");
    ASSERT_GE(pcx.size(), 128u);
    EXPECT_EQ(pcx[0], 10);
    EXPECT_EQ(pcx[1], 5);
    EXPECT_EQ(pcx[65], 4);
    // The header palette gives back each standard level when divided by 4.
    static const int levels[] = {0, 21, 42, 63};
    // The stored values are 0, 85, 170 and 255, and whole-number division by 4 turns them into 0,
    // 21, 42 and 63.
    for (int i = 0; i < 48; i++) {
      int v = pcx[size_t(16 + i)] / 4;
      EXPECT_TRUE(v == levels[0] || v == levels[1] || v == levels[2] || v == levels[3]) << i;
      EXPECT_EQ(pcx[size_t(16 + i)], STD[i / 3][i % 3]) << i;
    }
    ASSERT_EQ(system(("cd '" + d.path.string() + "' && pcxtoppm p.pcx > p.ppm 2>/dev/null").c_str()), 0);
    int w = 0, h = 0;
    Bytes ppm = read_ppm(d / "p.ppm", w, h);
    ASSERT_EQ(w, c.w);
    ASSERT_EQ(h, c.h);
    // Equality here covers the palette, the order of the planes and the run lengths together, as
    // an error in one of them would change the decoded colours.
    EXPECT_EQ(ppm, rgb_of(pic));
  }
}

// --- refused sources and manifests -------------------------------------------

TEST(PxrTool, RefusesPicturesOutsideTheStandardColours) {
  TempDir d;
  Bytes good = rgb_of({0, 1, 2, 3, 4, 5, 6, 7});
  Bytes bad_rgb = good;
  // The offset is 6 pixels * 3 = 18, the red byte of a pixel of colour 6 (170, 85, 0). Changing it
  // to 0x12 gives the #125500 the message must show.
  bad_rgb[size_t((1 * 4 + 2) * 3)] = 0x12;   // pixel (2, 1)
  Bytes rgba;
  for (size_t i = 0; i < good.size(); i += 3) {
    rgba.insert(rgba.end(), good.begin() + long(i), good.begin() + long(i) + 3);
    // Byte offset 9 is the fourth pixel, colour 3 (0, 170, 170). With an alpha of 128 it is
    // reported as #00aaaa80.
    rgba.push_back(i == 3 * 3 ? 128 : 255);   // pixel (3, 0) half transparent
  }
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::vector<std::string> want;   // fragments of the message
  } cases[] = {
      {"RGB colour not standard", [&](const fs::path& p) { write_direct_png(p, 4, 2, bad_rgb, 3); },
       {"bad.png", "pixel (2, 1)", "#125500", "not one of the 16 standard colours"}},
      {"RGBA not opaque", [&](const fs::path& p) { write_direct_png(p, 4, 2, rgba, 4); },
       {"bad.png", "pixel (3, 0)", "#00aaaa80", "not opaque"}},
      {"palette index past 15",
       [&](const fs::path& p) { write_palette_png(p, 3, 1, {0, 15, 16}, 20); },
       {"bad.png", "pixel (2, 0)", "palette index 16"}},
      {"grey-scale", [&](const fs::path& p) { write_direct_png(p, 2, 2, {0, 0, 0, 0}, 1); },
       {"bad.png", "grey"}},
      {"larger than the screen", [&](const fs::path& p) { write_palette_png(p, 641, 1, Bytes(641, 0)); },
       {"bad.png", "640 by 480"}},
      {"16 bits a sample",
       [&](const fs::path& p) {
         png_image img{};
         img.version = PNG_IMAGE_VERSION;
         img.width = 1;
         img.height = 1;
         img.format = PNG_FORMAT_LINEAR_RGB;
         const uint16_t px[3] = {0, 0, 0};
         // A row stride of 0 lets libpng work it out from the width. The linear format is what
         // makes it write 16 bits a sample.
         ASSERT_TRUE(png_image_write_to_file(&img, p.c_str(), 0, px, 0, nullptr));
       },
       {"bad.png", "16-bit"}},
      {"not a PNG", [&](const fs::path& p) { write_text(p, "GIF89a"); }, {"bad.png", "not a PNG"}},
      {"cut short",
       [&](const fs::path& p) {
         write_palette_png(p, 64, 64, Bytes(64 * 64, 3));
         Bytes b = read_file(p);
         // Half of a valid file still begins with the PNG signature, so it gets past the check
         // that refuses the GIF text and fails in the decoding.
         b.resize(b.size() / 2);
         write_file(p, b);
       },
       {"bad.png", "damaged or cut short"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removed before each case so that the check at the end of the loop speaks of this build and
    // not of an earlier one.
    fs::remove(d / "lib.pxr");
    c.make(d / "bad.png");
    write_text(d / "m.txt", "bad.ppr ppr2 bad.png\n");
    RunResult r = pxr({"build", "lib.pxr", "m.txt"}, d.path);
    EXPECT_EQ(r.status, 1);
    // The fragments are looked for one by one, which leaves the wording around them free while the
    // file, the place and the reason must all be named.
    for (const auto& w : c.want) EXPECT_NE(r.err.find(w), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(d / "lib.pxr"));
  }
}

TEST(PxrTool, RefusesBadManifestsAndSources) {
  TempDir d;
  write_palette_png(d / "ok.png", 2, 1, {1, 2});
  write_file(d / "short.pxt", Bytes(193, 1));
  Bytes wide = tiny_pxt();
  // Index 5 is character 32 + 5 = 37, the number the message must give.
  wide[2 + 5] = 9;    // 9 wide needs 2 bytes a row, 4 for 2 rows: more than the 2-byte record
  wide[98 + 5] = 2;
  write_file(d / "wide.pxt", wide);
  write_text(d / "ragged.txt", "char 65\n##\n###\n");
  const struct {
    const char* what;
    std::string manifest;
    std::vector<std::string> want;
  } cases[] = {
      {"unknown kind", "a.ppr gif ok.png\n", {"m.txt:1:", "unknown kind gif"}},
      {"no source", "\n# x\na.ppr ppr2\n", {"m.txt:3:", "NAME KIND SOURCE"}},
      {"name too long", "abcdefghijklmn ppr2 ok.png\n", {"m.txt:1:", "longer than 13"}},
      {"same name twice in another case", "a.ppr ppr2 ok.png\nA.PPR ppr3 ok.png\n", {"m.txt:2:", "named twice"}},
      {"missing source file", "a.ppr ppr2 nothere.png\n", {"m.txt:1:", "nothere.png", "cannot open"}},
      {"short PXT", "f pxt short.pxt\n", {"m.txt:1:", "short.pxt", "194-byte header"}},
      {"glyph larger than its record", "f pxt wide.pxt\n", {"wide.pxt", "character 37", "record"}},
      {"ragged glyph rows", "f font ragged.txt\n", {"ragged.txt", "line 3"}},
  };
  // Blank lines and comments count in the reported line number, which is why the entry without a
  // source is at m.txt:3. The name that is too long has 14 characters, one over the limit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_text(d / "m.txt", c.manifest);
    RunResult r = pxr({"build", "lib.pxr", "m.txt"}, d.path);
    EXPECT_EQ(r.status, 1);
    for (const auto& w : c.want) EXPECT_NE(r.err.find(w), std::string::npos) << r.err;
  }
  // A manifest that cannot be opened is a failure of the task, with status 1, and must be named in
  // the message.
  RunResult r = pxr({"build", "lib.pxr", "none.txt"}, d.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("none.txt"), std::string::npos);
}

// A build that fails leaves the library there as it was, and no stray file.
TEST(PxrTool, FailedBuildLeavesTheLibraryUntouched) {
  TempDir d;
  write_palette_png(d / "ok.png", 2, 1, {1, 2});
  write_text(d / "m.txt", "a ppr2 ok.png\n");
  ASSERT_EQ(pxr({"build", "lib.pxr", "m.txt"}, d.path).status, 0);
  // chmod is not affected by the umask, so the file has exactly these bits. They are unlike the
  // usual mode of a new file, so the check at the end shows that they were carried over.
  ASSERT_EQ(chmod((d / "lib.pxr").c_str(), 0640), 0);
  Bytes before = read_file(d / "lib.pxr");
  // The first entry is good and the second fails, so the build breaks off after part of the
  // library could already have been made.
  write_text(d / "m.txt", "a ppr2 ok.png\nb ppr2 missing.png\n");
  EXPECT_EQ(pxr({"build", "lib.pxr", "m.txt"}, d.path).status, 1);
  EXPECT_EQ(read_file(d / "lib.pxr"), before);
  // A temporary file left behind by the failed build would show up as a fourth regular file.
  size_t files = 0;
  for (auto& e : fs::directory_iterator(d.path)) files += e.is_regular_file();
  EXPECT_EQ(files, 3u);   // ok.png, m.txt, lib.pxr

  // A rebuild that succeeds replaces it and keeps its permission bits.
  write_text(d / "m.txt", "a ppr3 ok.png\n");
  ASSERT_EQ(pxr({"build", "lib.pxr", "m.txt"}, d.path).status, 0);
  // The entry is now type 3, so its bytes must differ; this shows that the second build really
  // replaced the file before its mode is looked at.
  EXPECT_NE(read_file(d / "lib.pxr"), before);
  struct stat st {};
  ASSERT_EQ(stat((d / "lib.pxr").c_str(), &st), 0);
  // st_mode also holds the file type, so only the permission bits are compared.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// --- the font text source -----------------------------------------------------

TEST(PxrTool, FontTextBecomesPxtBytes) {
  TempDir d;
  // 'A' 9 wide (2 bytes a row), 3 rows; '!' 2 wide, 2 rows; ';' as a quoted char.
  write_text(d / "f.txt",
             "; a comment\n"
             "height 4   ; rows per record\n"
             "char 65\n"
             "#.......#\n"
             ".#######.\n"
             "#........\n"
             "\n"
             "char '!'\n"
             "#.\n"
             ".#\n"
             "char ';'\n");
  write_text(d / "m.txt", "f font f.txt\n");
  RunResult b = pxr({"build", "lib.pxr", "m.txt"}, d.path);
  ASSERT_EQ(b.status, 0) << b.err;
  RunResult x = pxr({"extract", "lib.pxr", "f"}, d.path);
  ASSERT_EQ(x.status, 0);
  // The widest character sets the row size for the record: 2 bytes by 4 rows is 8 bytes for each
  // character, including those that are not drawn.
  const size_t record = 2 * 4;
  Bytes want(194 + 96 * record, 0);
  want[0] = 2;   // 9 / 8 + 1 bytes per row
  want[1] = 4;
  want[2 + 33] = 9;
  want[98 + 33] = 3;
  want[2 + 1] = 2;
  want[98 + 1] = 2;
  // The first row, #.......#, sets the top bit of both bytes. The second, .#######., is 0x7F and
  // an empty byte. Only six bytes are given, since the fourth row of the record stays zero.
  const uint8_t a[] = {0x80, 0x80, 0x7F, 0x00, 0x80, 0x00};
  std::memcpy(&want[194 + 33 * record], a, sizeof a);
  // Rows are packed by the character's own width, not the record's: '!' is 2 wide, so its second
  // row follows in the very next byte and not two bytes on.
  want[194 + 1 * record] = 0x80;       // '!' rows: one byte each
  want[194 + 1 * record + 1] = 0x40;
  EXPECT_EQ(Bytes(x.out.begin(), x.out.end()), want);

  const struct {
    const char* what;
    std::string text;
    std::string want;
  } bad[] = {
      {"row before any char", "#.\n", "line 1"},
      {"code out of range", "char 31\n", "line 1"},
      {"character twice", "char 65\n#\nchar 'A'\n#\n", "line 3"},
      {"taller than the height", "height 1\nchar 65\n#\n#\n", "height of 1"},
      {"unknown line", "width 3\n", "line 1"},
      {"more than 64 wide", "char 65\n" + std::string(65, '#') + "\n", "64"},
  };
  // The manifest stays the same and only the font text changes. The repeated character is written
  // once as 65 and once as 'A', so the two spellings must be recognised as the same code.
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    write_text(d / "f.txt", c.text);
    RunResult r = pxr({"build", "lib.pxr", "m.txt"}, d.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.want), std::string::npos) << r.err;
  }
}

// --- reading libraries made elsewhere ------------------------------------------

TEST(PxrTool, ListAndExtractFollowTheProgramsSearch) {
  TempDir d;
  Bytes lib = entry("FIRST", 2, {1, 2});
  for (const Bytes& e : {entry("EMPTY", 0, {}), entry("lower", 0, {9}), entry("FIRST", 3, {3, 4, 5}),
                         entry("LAST", 1, {7})})
    lib.insert(lib.end(), e.begin(), e.end());
  write_file(d / "lib.pxr", lib);
  RunResult l = pxr({"list", "lib.pxr"}, d.path);
  ASSERT_EQ(l.status, 0) << l.err;
  auto v = parse_list(l.out);
  ASSERT_EQ(v.size(), 5u);
  // The list shows what is stored, including the lower-case name and the second FIRST, although
  // extract reaches neither of them by name.
  EXPECT_EQ(v[2].name, "lower");
  EXPECT_EQ(v[3].type, 3);

  const struct {
    const char* name;
    int status;
    std::string out;
  } cases[] = {
      {"first", 0, std::string("\x01\x02", 2)},   // the first of two equal names
      {"last", 0, "\x07"},                          // behind a zero-length entry
      {"empty", 0, ""},
      {"lower", 1, ""},                             // stored in lower case: never found
      {"missing", 1, ""},
      {"abcdefghijklmn", 1, ""},                    // longer than a name can be
  };
  // A zero-length entry is a success with no output, so it can be told from a missing name only by
  // the status and the error text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = pxr({"extract", "lib.pxr", c.name}, d.path);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    if (c.status) {
      EXPECT_NE(r.err, "");
    }
  }
}

// Names with control bytes are shown escaped, never sent to the terminal raw.
TEST(PxrTool, ListEscapesUnprintableNames) {
  TempDir d;
  write_file(d / "lib.pxr", entry("\x1b[2J\x7f", 0, {1}));
  RunResult l = pxr({"list", "lib.pxr"}, d.path);
  ASSERT_EQ(l.status, 0) << l.err;
  // Two checks are needed: the raw escape byte must be absent, and the name must still appear as
  // readable text and not simply be dropped.
  EXPECT_EQ(l.out.find('\x1b'), std::string::npos);
  EXPECT_NE(l.out.find("\\x1b[2J\\x7f"), std::string::npos) << l.out;

  // Nor in the report of a damaged entry.
  Bytes cut = entry("\x1b[2J", 2, {1, 2, 3});
  // The header still states 3 bytes while only 2 are left, which makes the entry damaged and
  // brings its name into the error message.
  cut.pop_back();
  write_file(d / "cut.pxr", cut);
  // The name x is not in the library, so extract has to walk into the damaged entry and reports it
  // by its stored name.
  const std::vector<std::string> commands[] = {{"list", "cut.pxr"}, {"extract", "cut.pxr", "x"}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    RunResult r = pxr(args, d.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\\x1b[2J"), std::string::npos) << r.err;
  }
}

TEST(PxrTool, DamagedLibrariesAreReportedAfterTheGoodEntries) {
  TempDir d;
  Bytes good = entry("GOOD", 2, {1, 2});
  const struct {
    const char* what;
    Bytes tail;
    std::string want;
  } cases[] = {
      {"ends inside a header", Bytes(100, 'X'), "inside an entry header"},
      {"length past the end", [] { Bytes e = entry("LONG", 2, {1, 2, 3}); e.resize(e.size() - 1); return e; }(),
       "more than the file holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes lib = good;
    lib.insert(lib.end(), c.tail.begin(), c.tail.end());
    write_file(d / "lib.pxr", lib);
    RunResult l = pxr({"list", "lib.pxr"}, d.path);
    EXPECT_EQ(l.status, 1);
    // The good entry must be printed even though the command ends with status 1.
    EXPECT_EQ(parse_list(l.out).size(), 1u);
    EXPECT_NE(l.err.find(c.want), std::string::npos) << l.err;
    // An entry in front of the damage is found, as the program finds it;
    // a name the walk cannot reach reports the damage.
    RunResult g = pxr({"extract", "lib.pxr", "good"}, d.path);
    EXPECT_EQ(g.status, 0) << g.err;
    EXPECT_EQ(g.out, std::string("\x01\x02", 2));
    // In one case LONG is the damaged entry itself, in the other there is no such name at all.
    // Both must report the damage, since the search could not be completed.
    RunResult m = pxr({"extract", "lib.pxr", "long"}, d.path);
    EXPECT_EQ(m.status, 1);
    EXPECT_NE(m.err.find(c.want), std::string::npos) << m.err;
  }
}

TEST(PxrTool, CommandLine) {
  TempDir d;
  RunResult h = pxr({"--help"}, d.path);
  EXPECT_EQ(h.status, 0);
  // Help that was asked for goes to standard output with status 0, unlike the usage errors below.
  for (const char* w : {"list", "extract", "build", "MANIFEST"}) EXPECT_NE(h.out.find(w), std::string::npos);
  // A usage error is status 2, as pxt gives it; a failure of the task is 1.
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // The extract case has one argument too many, as the command takes a library, a name and at most
  // an output file. The last case is a correct command that fails on its file, hence status 1.
  const Case cases[] = {{{}, 2}, {{"frobnicate"}, 2}, {{"list"}, 2}, {{"build", "x"}, 2}, {{"extract", "a", "b", "c", "d"}, 2},
                        {{"list", "nothere.pxr"}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0] + " ... " + c.args.back());
    RunResult r = pxr(c.args, d.path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err, "");
    // Standard output must stay empty on failure, because extract may be writing an entry's data
    // there into another program or a file.
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
