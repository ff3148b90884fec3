// LOAD_FONT: reading the user-interface font whole from the library, its
// messages, and the check of the font against its own header.
#include <unistd.h>

#include "editor/editor.h"
#include "tests/test_pxr_fixture.h"

namespace {

// A death-test pattern matching exactly the text s on standard error.
std::string exactly(const std::string& s) {
  // Both anchors matter: a death-test pattern is searched for anywhere in standard error, so
  // without them a message with extra text before or after it would still pass.
  std::string r = "^";
  for (char c : s) {
    // Escaping keeps the punctuation literal. Unescaped, the dot in "PXT_EDIT.PXR" would match any
    // character, and the brackets and slashes of a path could change the meaning of the pattern.
    if (std::strchr(".[]()*+?{}|^$\\", c)) r += '\\';
    r += c;
  }
  return r + "$";
}

// A PXT font image: header bytes 0 and 1, every character w by h, zero records,
// and extra bytes (negative: that many bytes short) at the end.
Bytes font_image(int bytes_per_row, int rows, int w, int h, long extra = 0) {
  // The records are 96 blocks of equal size whatever the single characters measure: with 1 byte
  // per row and 8 rows, 96 * 8 = 768 bytes follow the header.
  Bytes f(PXT_HEAD_SIZE + size_t(96 * bytes_per_row * rows), 0);
  f[0] = uint8_t(bytes_per_row), f[1] = uint8_t(rows);
  // Widths fill bytes 2 to 97 and heights bytes 98 to 193, one of each per character.
  for (int i = 0; i < 96; i++) f[size_t(2 + i)] = uint8_t(w), f[size_t(98 + i)] = uint8_t(h);
  // The multiplier 7 is odd, so the pattern repeats only after 256 bytes; data read from a
  // slightly wrong offset does not compare equal.
  for (size_t i = PXT_HEAD_SIZE; i < f.size(); i++) f[i] = uint8_t(i * 7);
  if (extra >= 0) f.resize(f.size() + size_t(extra), 0xEE);
  else f.resize(f.size() - size_t(-extra));
  return f;
}

// Gives each test its own folder and points LOAD_FONT at a library in it through PXT_EDIT_PXR. A
// test calls library() before it loads, and may call it again to replace the file.
class LoadFont : public ::testing::Test {
 protected:
  TempDir dir;
  // Optional so that it can be set more than once. emplace destroys the earlier ScopedEnv first,
  // which puts the original value back before the new one saves it, so the end of the test
  // restores the real environment.
  std::optional<ScopedEnv> env;
  void SetUp() override {
    px_set_backend(&PX_NULL_BACKEND);
    OLD_MODE = 3;
  }
  void TearDown() override { px_set_backend(nullptr); }
  void library(const Bytes& lib) {
    write_file(dir / "PXT_EDIT.PXR", lib);
    env.emplace("PXT_EDIT_PXR", (dir / "PXT_EDIT.PXR").c_str());
  }
};

// The requests are lower case and the stored names upper case, and an unrelated entry stands in
// front, so the search has to skip data before it reaches either font.
TEST_F(LoadFont, ReadsTheWholeEntry) {
  const Bytes small = font_image(1, 8, 6, 8);
  const Bytes large = font_image(9, 90, 64, 90, 5);   // 77954 bytes: past any 16-bit count
  ASSERT_GT(large.size(), 65536u);
  library(concat({pxr_entry("OTHER", 2, Bytes(3, 1)), pxr_entry("CLASIC08.PXT", 0, small),
                  pxr_entry("BIG.PXT", 0, large)}));
  for (const auto& [name, want] : {std::pair{"clasic08.pxt", &small}, std::pair{"big.pxt", &large}}) {
    SCOPED_TRACE(name);
    size_t length = 0;
    unsigned char* font = LOAD_FONT(name, nullptr, &length);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(length, want->size());
    EXPECT_TRUE(std::equal(want->begin(), want->end(), font));
    // The buffer belongs to the caller and is released with free, not delete.
    std::free(font);
  }
}

TEST_F(LoadFont, EveryFailureEndsTheRunWithItsMessage) {
  const Bytes good = font_image(1, 8, 6, 8);
  const struct {
    const char* what;
    Bytes lib;
    const char* message;
  } cases[] = {
      {"no entry", pxr_entry("OTHER.PXT", 0, good), "Filename requested not in PXT_EDIT.PXR.\n"},
      {"lower-case entry", pxr_entry("clasic08.pxt", 0, good), "Filename requested not in PXT_EDIT.PXR.\n"},
      {"empty library", {}, "Filename requested not in PXT_EDIT.PXR.\n"},
      {"zero-length entry", pxr_entry("CLASIC08.PXT", 0, {}), "Out of memory in load_font.\n"},
      {"beyond the bound", pxr_entry("CLASIC08.PXT", 0, good, 0, 64u << 20),
       "Out of memory in load_font.\nThe font entry is larger than any font can be.\n"},
      {"length past the end", pxr_entry("CLASIC08.PXT", 0, good, 0, uint32_t(good.size() + 1)),
       "Incorrect number of bytes read in load_font.\n"},
      {"shorter than a header", pxr_entry("CLASIC08.PXT", 0, Bytes(100, 1)),
       "Damaged font in PXT_EDIT.PXR: shorter than its header.\n"},
      {"records past the end", pxr_entry("CLASIC08.PXT", 0, font_image(1, 8, 6, 8, -1)),
       "Damaged font in PXT_EDIT.PXR: its characters run past the end.\n"},
      {"character too big", pxr_entry("CLASIC08.PXT", 0, font_image(1, 8, 8, 8)),
       "Damaged font in PXT_EDIT.PXR: a character does not fit its record.\n"},
  };
  // The refused character is 8 wide, which takes 8 / 8 + 1 = 2 bytes a row, or 16 for 8 rows,
  // against a record of 8 bytes. The entry with its length past the end states just one byte more
  // than it holds.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    library(c.lib);
    // The statement runs in a child process, so the exit ends only that child and the loop goes
    // on. The child inherits the environment variable and reads the file written just above.
    EXPECT_EXIT(LOAD_FONT("clasic08.pxt", nullptr, nullptr), ::testing::ExitedWithCode(1),
                exactly(c.message));
  }
}

// The message must name both the setting and the path it held, followed by the system's reason, so
// that a wrong setting can be told from a missing library.
TEST_F(LoadFont, LibraryMissingOrNotPositionable) {
  env.emplace("PXT_EDIT_PXR", (dir / "missing.pxr").c_str());
  EXPECT_EXIT(LOAD_FONT("clasic08.pxt", nullptr, nullptr), ::testing::ExitedWithCode(1),
              exactly("Unable to open library PXT_EDIT.PXR.\nPXT_EDIT_PXR=" + (dir / "missing.pxr").string() +
                      ": No such file or directory\n"));
  // A pipe is no library: refused at the open, before it could be read.
  EXPECT_EXIT(
      {
        int p[2];
        if (pipe(p) != 0) std::_Exit(9);
        setenv("PXT_EDIT_PXR", ("/proc/self/fd/" + std::to_string(p[0])).c_str(), 1);
        LOAD_FONT("clasic08.pxt", nullptr, nullptr);
      },
      ::testing::ExitedWithCode(1), "^Unable to open library PXT_EDIT.PXR.\nPXT_EDIT_PXR=/proc/self/fd/[0-9]+: not a regular file\n$");
}

TEST(CheckFont, RecordsAndCharactersMustFit) {
  const struct {
    const char* what;
    Bytes image;
    bool fits;
  } cases[] = {
      {"complete", font_image(1, 8, 7, 8), true},
      {"extra bytes after the records", font_image(1, 8, 7, 8, 100), true},
      {"one byte short", font_image(1, 8, 7, 8, -1), false},
      {"header only", font_image(1, 8, 7, 8, -96 * 8), false},
      {"193 bytes", Bytes(193, 0), false},
      {"width 8 needs 2 bytes a row", font_image(1, 8, 8, 8), false},
      {"width 8 in 2-byte rows", font_image(2, 8, 8, 8), true},
      {"taller than the record", font_image(1, 8, 0, 9, 400), false},
      {"record size 0, no rows", font_image(0, 8, 5, 0), true},
      {"record size 0 with rows", font_image(0, 8, 5, 1, 10), false},
      {"largest record", font_image(255, 255, 255, 255), true},
  };
  // Zero-sized fields are covered too: a width of 5 still takes 5 / 8 + 1 = 1 byte a row, so a
  // record of 0 bytes fits a character with no rows but not one with a single row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // CHECK_FONT returns null for a font that fits and something else for one that does not; the
    // text it returns is not compared here.
    EXPECT_EQ(CHECK_FONT(c.image.data(), c.image.size()) == nullptr, c.fits);
  }
  // A null image is refused even when the stated length would be enough for a header.
  EXPECT_NE(CHECK_FONT(nullptr, 1000), nullptr);
}

}  // namespace
