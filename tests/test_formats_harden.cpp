// What a file is and what a write failure says, where the first fault hunt
// found the formats layer wanting: a PSF1 whose size is also a PXT's, the
// editor's refusals of what it cannot import, and pxt convert's reasons.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "font/pxt.h"
#include "formats/formats.h"
#include "formats/gzip.h"
#include "tests/formats_support.h"
#include "tests/harness.h"

namespace {

using Bytes = std::vector<unsigned char>;
using formats_test::read_pxt_fixture;
using formats_test::run_pxt;

void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v & 0xFF));
  b.push_back(static_cast<unsigned char>(v >> 8));
}

// A PSF1 of 256 glyphs of 8 by 16 with a Unicode table, 20,930 bytes long:
// 36 04 02 10 is also a PXT header of records of 54 x 4 bytes, 194 + 96 x 216 = 20,930.
Bytes psf1_of_a_pxts_size() {
  Bytes b = {0x36, 0x04, 0x02, 0x10};
  for (int g = 0; g < 256; g++)
    for (int row = 0; row < 16; row++) b.push_back(static_cast<unsigned char>(row >= 2 && row < 14 ? 0x7E ^ g : 0));
  // Each glyph its own code and 30 or 31 more, so the table fills the rest exactly.
  for (int g = 0; g < 256; g++) {
    put16(b, unsigned(g));
    for (int k = 0; k < (g < 223 ? 31 : 30); k++) put16(b, 0x1000u + unsigned(g) * 31 + unsigned(k));
    put16(b, 0xFFFF);
  }
  return b;
}

TEST(FormatsHarden, APsf1OfAPxtsSizeReadsAsPsfAndAPxtOfThatHeaderStaysPxt) {
  const Bytes psf = psf1_of_a_pxts_size();
  ASSERT_EQ(psf.size(), 20930u);
  ASSERT_EQ(psf.size(), size_t(PXT_HEAD_SIZE) + size_t(PXT_CHARS) * 0x36 * 0x04);
  ASSERT_NE(PXT_CHECK(psf.data(), psf.size()), nullptr) << "the loader must refuse it, or it is no such case";
  TempDir d;
  write_file(d / "console.psf", psf);
  // kbd's own reader takes it, table and all.
  const RunResult k = run_program("/bin/sh", {"-c", "psfgettable console.psf t && grep -c '^0x' t"}, d.path);
  ASSERT_EQ(k.status, 0) << k.err;
  EXPECT_EQ(k.out, "256\n");
  const FORMAT* found = FORMAT_DETECT(psf, "console.psf");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->name, "psf");
  EXPECT_STREQ(FORMAT_DETECT(psf, "console.bin")->name, "psf");
  const RunResult info = run_pxt(d.path, {"info", "console.psf"});
  EXPECT_EQ(info.status, 0) << info.out << info.err;
  EXPECT_NE(info.out.find("format:  psf\n"), std::string::npos) << info.out;
  // The editor imports it as a PSF too.
  CELL_FONT imported;
  std::string error;
  EXPECT_EQ(FONT_IMPORT((d / "console.psf").c_str(), &imported, &error), 1) << error;
  EXPECT_EQ(imported.max_y, 16);

  // A PXT file of that header that the loader takes whole is still PXT.
  Bytes pxt(psf.size(), 0);
  pxt[0] = 0x36, pxt[1] = 0x04, pxt[2] = 0x02, pxt[3] = 0x10;
  for (int i = 2; i < PXT_CHARS; i++) pxt[size_t(2 + i)] = 8;
  for (int i = 0; i < PXT_CHARS; i++) pxt[size_t(2 + PXT_CHARS + i)] = 4;
  ASSERT_EQ(PXT_CHECK(pxt.data(), pxt.size()), nullptr);
  EXPECT_STREQ(FORMAT_DETECT(pxt, "f.psf")->name, "pxt");
  write_file(d / "f.pxt", pxt);
  EXPECT_EQ(FONT_IMPORT((d / "f.pxt").c_str(), &imported, &error), 0) << error;
}

// Every file the editor refuses on import is named, with what it is and why: no
// TrueType face, .hex or gzip is left to the PXT loader (whose messages say
// nothing of them); what the loader takes, or refuses naming it, stays its own.
TEST(FormatsHarden, TheEditorsRefusalsNameTheFileAndSayWhatItIs) {
  TempDir d;
  const Bytes varied = read_file(source_path("tests/fixtures/varied.pxt"));
  Bytes short_pxt = varied;
  short_pxt.pop_back();
  Bytes longer = varied;
  longer.insert(longer.end(), 10, 0);
  const std::string hex_beyond = "0041:00000000000000000000000000000000\n110000:00000000000000000000000000000000\n";
  struct Case {
    const char* name;
    Bytes bytes;
    std::string said;  // how the message starts, @ standing for the file's path
  } cases[] = {
      {"face.ttf", read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
       "@: a scalable face needs a pixel size (--size PIXELS); the editor reads no scalable face: convert it "
       "first (pxt convert --size PIXELS @ FONT.pxt)"},
      {"beyond.hex", Bytes(hex_beyond.begin(), hex_beyond.end()), "@: "},
      {"twice.pxt.gz", GZ_DEFLATE(GZ_DEFLATE(varied)),
       "@: gzip: it holds another gzip file, not a font; unpack it once first"},
      {"short.pxt", short_pxt, ""},  // the loader's
      {"short.bin", short_pxt, ""},
      {"longer.bin", longer, ""},  // the loader takes a file longer than its header says
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    write_file(d / c.name, c.bytes);
    const std::string path = (d / c.name).string();
    std::string said = c.said;
    for (size_t at; (at = said.find('@')) != std::string::npos;) said.replace(at, 1, path);
    CELL_FONT font;
    std::string error;
    EXPECT_EQ(FONT_IMPORT(path.c_str(), &font, &error), said.empty() ? 0 : -1) << error;
    EXPECT_EQ(error.rfind(said, 0), 0u) << error;
    if (path.ends_with(".hex")) {
      EXPECT_NE(error.find("10FFFF"), std::string::npos) << error;
    }
    for (const char* loader : {"Unable to malloc", "Font height of", "Character "})
      EXPECT_EQ(error.find(loader), std::string::npos) << error;
  }
  // The editor itself ends before it starts, with that message.
  const RunResult r = run_editor(d.path, "tick 3\nkey esc\n", {"face.ttf", "out.pxt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("face.ttf: a scalable face needs a pixel size", 0), 0u) << r.err;
  EXPECT_FALSE(fs::exists(d / "out.pxt"));
}

// Truncated fonts of every format the editor imports, cut at many lengths: each
// is imported or refused naming the file, or is left to the PXT loader (which
// names what it refuses) only when no format's signature or name claims it.
TEST(FormatsHarden, EveryTruncatedFontTheEditorRefusesIsNamed) {
  TempDir d;
  CELL_FONT small;
  small.max_y = 8, small.drop = 1;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    FONT_SET_SIZE(small, c, 5, 8);
    for (int row = 40; row < 48; row++) FONT_SET_PIXEL(small, c, (c + row) % 5, row, true);
  }
  std::vector<fs::path> fonts;
  for (const char* name : {"f.bdf", "f.psf", "f.psf.gz", "f.hex", "f.yaff", "f.png", "f.pxt", "f.bdf.gz"}) {
    std::string error;
    ASSERT_EQ(FONT_WRITE((d / name).c_str(), nullptr, small, FORMAT_OPTIONS{}, &error), 0) << error;
    fonts.push_back(d / name);
  }
  fonts.push_back("/usr/share/fonts/X11/misc/ter-u12n_iso-8859-1.pcf.gz");  // xfonts-terminus
  int refused = 0;
  for (const fs::path& font : fonts) {
    const Bytes whole = read_file(font);
    for (size_t cut : {size_t(1), size_t(2), size_t(5), size_t(30), size_t(100), whole.size() / 3, whole.size() / 2,
                       whole.size() - 50, whole.size() - 1}) {
      if (cut >= whole.size()) continue;
      const fs::path path = d / ("cut_" + font.filename().string());
      write_file(path, Bytes(whole.begin(), whole.begin() + long(cut)));
      CELL_FONT got;
      std::string error;
      const int rv = FONT_IMPORT(path.c_str(), &got, &error);
      const Bytes bytes = read_file(path);
      if (rv < 0) {
        refused++;
        EXPECT_NE(error.find(path.string() + ": "), std::string::npos) << font << " cut at " << cut << ": " << error;
      } else if (rv == 0 && PXT_CHECK(bytes.data(), bytes.size()) != nullptr) {
        const FORMAT* claimed = FORMAT_DETECT(bytes, path.string());
        EXPECT_TRUE(!GZ_IS(bytes) && (!claimed || std::string_view(claimed->name) == "pxt"))
            << font << " cut at " << cut << " left to the loader";
      }
    }
  }
  EXPECT_GT(refused, 0);
}

// pxt convert gives the system's reason for every write that fails, as pxt
// render and the editor do; a full disk is a tmpfs of 16 KiB of our own.
TEST(FormatsHarden, ConvertGivesTheSystemsReasonWhenAWriteFails) {
  TempDir d;
  write_file(d / "v.pxt", read_file(source_path("tests/fixtures/varied.pxt")));
  fs::create_symlink("loop_b.bdf", d / "loop_a.bdf");
  fs::create_symlink("loop_a.bdf", d / "loop_b.bdf");
  fs::create_directory(d / "locked");
  fs::permissions(d / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  struct Case {
    const char* out;
    const char* reason;
  } cases[] = {
      {"loop_a.bdf", "loop_a.bdf: cannot be written: Too many levels of symbolic links"},
      {"missing/out.bdf", "missing/out.bdf: cannot be written: No such file or directory"},
      {"locked/out.bdf", "locked/out.bdf: cannot be written: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    if (geteuid() == 0 && std::string(c.out).starts_with("locked")) continue;  // root writes anywhere
    const RunResult r = run_pxt(d.path, {"convert", "v.pxt", c.out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
  fs::permissions(d / "locked", fs::perms::owner_all);
  // A full disk, in a mount namespace of our own; skipped (77) where none can be had.
  fs::create_directory(d / "full");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", (d / "full").c_str(), "tmpfs", 0, "size=16k") != 0)
      _exit(77);
    write_text(d / "full" / "out.bdf", "old");
    const RunResult r = run_pxt(d.path, {"convert", "v.pxt", "full/out.bdf"});
    const bool said = r.err.find("full/out.bdf: cannot be written: No space left on device; any old file is kept") !=
                      std::string::npos;
    const Bytes kept = read_file(d / "full" / "out.bdf");
    if (!said) std::fprintf(stderr, "%s", r.err.c_str());
    _exit(r.status == 1 && said && kept == Bytes({'o', 'l', 'd'}) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for a small tmpfs";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
