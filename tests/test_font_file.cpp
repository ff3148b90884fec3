// The font file: layout both ways, round trips, refused files, safe saving,
// the blank font and the drop. Also keeps tests/fixtures/*.pxt honest: they are
// what SAVE_PXT writes for the fonts built here (PXT_WRITE_FIXTURES=1 rewrites them).
#include "editor/editor.h"
#include "font/pxt.h"
#include "screen/backends/backend.h"
#include "screen/px.h"
#include "tests/harness.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A working font buffer with a few helpers to fill it.
struct Font {
  Bytes buf = Bytes(PXT_BUFFER_SIZE, 0);
  unsigned char* data() { return buf.data(); }
  PXT_HEAD& head() { return *reinterpret_cast<PXT_HEAD*>(buf.data()); }
  void size(int c, int w, int h) {
    head().x_size[c - 32] = uint8_t(w);
    head().y_size[c - 32] = uint8_t(h);
  }
  unsigned char* row(int c, int r) { return PXT_CELL(buf.data(), c) + r * PXT_CELL_ROW_BYTES; }
  // Fills what of the cell reaches a file (the bottom h rows, width/8 + 1
  // bytes of each) with a pattern that differs per code, row and byte, bits
  // beyond the width included.
  void fill(int c) {
    const int h = head().y_size[c - 32];
    const int bytes = std::min(8, head().x_size[c - 32] / 8 + 1);
    for (int r = 48 - h; r < 48; r++)
      for (int k = 0; k < bytes; k++) row(c, r)[k] = uint8_t(c * 31 + r * 7 + k * 13 + 1);
  }
};

void set_globals(int max_x, int max_y) {
  MAX_X = max_x;
  MAX_Y = max_y;
  TOP_LINE = 48 - max_y;
}

// The fonts the committed fixtures hold.
Font blank_font() {
  Font f;
  INIT_BLANK(f.data());
  return f;
}

Font varied_font() {
  // Widths at every byte boundary that matters, heights from 0 to the full cell.
  constexpr int widths[] = {0, 7, 8, 63, 64, 1, 15, 16, 31, 32, 33, 47, 48, 55, 56, 57};
  constexpr int heights[] = {0, 1, 7, 8, 24, 47, 48, 3, 12, 30, 2, 5, 40, 9, 17, 33, 44};
  Font f;
  f.head().MAX_X = 8;
  f.head().MAX_Y = 48;
  for (int c = 32; c < 128; c++) {
    f.size(c, widths[(c - 32) % 16], heights[(c - 32) % 17]);
    f.fill(c);
  }
  // 'A' (7 wide, 44 rows) with two blank rows at its bottom: a drop of 2.
  std::memset(f.row('A', 46), 0, 16);
  set_globals(64, 48);
  return f;
}

Font tall_font() {
  // A 40 by 30 font in which two characters are 48 rows high, one of them 64 wide:
  // their rows need more than the 6 x 30 bytes a record of the font would have.
  Font f;
  f.head().MAX_X = 8;
  f.head().MAX_Y = 48;
  for (int c = 32; c < 128; c++) {
    f.size(c, 40, 30);
    if (c == 'W') f.size(c, 40, 48);
    if (c == '#') f.size(c, 64, 48);
    f.fill(c);
  }
  set_globals(40, 30);
  return f;
}

struct Fixture {
  const char* name;
  Font (*make)();
};
constexpr Fixture FIXTURES[] = {{"blank.pxt", blank_font}, {"varied.pxt", varied_font}, {"tall.pxt", tall_font}};

class FontFile : public ::testing::Test {
 protected:
  void SetUp() override {
    px_set_backend(&PX_NULL_BACKEND);
    PX_SETMODE(18);
    PXT_RESET_FONTS();
    set_globals(0, 0);
    EDIT_DROP = 0;
    RESCUE_BUFFER = nullptr;  // the messages alone, no rescue file
  }
  void TearDown() override {
    PX_SETMODE(3);
    px_set_backend(nullptr);
  }

  // LOAD_PXT rewrites the name in place, so it gets a copy.
  int load(const fs::path& p, Font& f) {
    std::string name = p.string();
    return LOAD_PXT(name.data(), f.data());
  }
  Bytes save(Font& f) {
    SAVE_PXT((dir / "out.pxt").c_str(), f.data());
    return read_file(dir / "out.pxt");
  }

  TempDir dir;
};

size_t file_bytes(int record) { return PXT_HEAD_SIZE + size_t(PXT_CHARS) * record; }

bool cells_equal(Font& a, Font& b) { return a.buf == b.buf; }

std::vector<fs::path> listing(const fs::path& d) {
  std::vector<fs::path> names;
  for (auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename());
  return names;
}

}  // namespace

TEST_F(FontFile, BlankFontSavesAsAFull63By47Font) {
  Font f = blank_font();
  EXPECT_EQ(MAX_X, 63);
  EXPECT_EQ(MAX_Y, 47);
  EXPECT_EQ(TOP_LINE, 1);
  EXPECT_EQ(EDIT_DROP, 4);
  const Bytes out = save(f);
  ASSERT_EQ(out.size(), file_bytes(376));
  EXPECT_EQ(out[0], 8);
  EXPECT_EQ(out[1], 47);
  for (int i = 0; i < 96; i++) {
    EXPECT_EQ(out[2 + i], 32);
    EXPECT_EQ(out[98 + i], 24);
  }
  for (size_t k = PXT_HEAD_SIZE; k < out.size(); k++) ASSERT_EQ(out[k], 0) << "at " << k;
  // The buffer's header now holds the file's values.
  EXPECT_EQ(f.buf[0], 8);
  EXPECT_EQ(f.buf[1], 47);
}

TEST_F(FontFile, RecordSizeFollowsTheFontMaximums) {
  struct Case {
    int max_x, max_y, byte0, record;
  } cases[] = {{40, 30, 6, 180}, {63, 47, 8, 376}, {64, 48, 9, 432}, {0, 10, 1, 10}, {7, 1, 1, 1}, {8, 5, 2, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.max_x << " x " << c.max_y);
    Font f;  // every character 0 by 0, so nothing needs a larger record
    set_globals(c.max_x, c.max_y);
    const Bytes out = save(f);
    ASSERT_EQ(out.size(), file_bytes(c.record));
    EXPECT_EQ(out[0], c.byte0);
    EXPECT_EQ(out[1], c.max_y);
    EXPECT_EQ(f.buf[0], c.byte0);
    EXPECT_EQ(f.buf[1], c.max_y);
  }
}

TEST_F(FontFile, RowsArePackedByWidth) {
  // Three rows of each width; a row takes width/8 + 1 bytes, a 64-wide row's
  // ninth byte has no cell byte behind it and is written 0.
  struct Case {
    int width, row_bytes;
  } cases[] = {{0, 1}, {7, 1}, {8, 2}, {15, 2}, {63, 8}, {64, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width);
    Font f;
    f.size('B', c.width, 3);
    for (int r = 45; r < 48; r++) std::memset(f.row('B', r), 0xA0 + r, 8);
    set_globals(64, 3);
    const Bytes out = save(f);
    const int record = 9 * 3;
    ASSERT_EQ(out.size(), file_bytes(record));
    const unsigned char* rec = out.data() + PXT_HEAD_SIZE + ('B' - 32) * record;
    for (int j = 0; j < 3; j++)
      for (int k = 0; k < c.row_bytes; k++)
        EXPECT_EQ(rec[j * c.row_bytes + k], k < 8 ? 0xA0 + 45 + j : 0) << "row " << j << " byte " << k;
    for (int k = 3 * c.row_bytes; k < record; k++) EXPECT_EQ(rec[k], 0) << "fill byte " << k;
  }
}

TEST_F(FontFile, CharacterOfHeightZeroStoresNothing) {
  Font f;
  f.size('C', 20, 0);
  std::memset(f.row('C', 47), 0xFF, 8);  // not the character's: its height is 0
  set_globals(20, 10);
  const Bytes out = save(f);
  const unsigned char* rec = out.data() + PXT_HEAD_SIZE + ('C' - 32) * 30;
  for (int k = 0; k < 30; k++) EXPECT_EQ(rec[k], 0);
}

TEST_F(FontFile, FixturesAreWhatSaveWritesAndLoadBackWhole) {
  const bool rewrite = std::getenv("PXT_WRITE_FIXTURES") != nullptr;
  for (const Fixture& fx : FIXTURES) {
    SCOPED_TRACE(fx.name);
    Font f = fx.make();
    const int saved_max_x = MAX_X, saved_max_y = MAX_Y;
    Font original = f;
    const Bytes out = save(f);
    const fs::path committed = source_path(std::string("tests/fixtures/") + fx.name);
    if (rewrite) write_file(committed, out);
    EXPECT_EQ(read_file(committed), out) << "fixture differs from what SAVE_PXT writes now";

    Font back;
    set_globals(0, 0);
    ASSERT_EQ(load(committed, back), 0);
    EXPECT_EQ(MAX_Y, saved_max_y);
    EXPECT_EQ(TOP_LINE, 48 - saved_max_y);
    original.buf[0] = 8;
    original.buf[1] = 48;
    EXPECT_TRUE(cells_equal(back, original)) << "font did not come back whole";

    // Saving what was loaded, under the same maximums, gives the same file.
    set_globals(saved_max_x, saved_max_y);
    EXPECT_EQ(save(back), out);
  }
}

// Rows move in 8-byte blocks: only each row's first width/8 + 1 bytes may
// change, whatever the cell held, and the rows at the very end of the image
// (where no whole block can be loaded) come in as well as the others.
TEST_F(FontFile, DecodeWritesOnlyTheRowsBytes) {
  constexpr int widths[] = {0, 7, 8, 23, 40, 55, 56, 63, 64};
  for (const int w : widths) {
    SCOPED_TRACE(testing::Message() << "width " << w);
    const int row_bytes = std::min(8, w / 8 + 1);
    Font f;
    for (int c = 32; c < 128; c++) {
      f.size(c, w, 5);
      f.fill(c);
    }
    set_globals(w, 5);
    Bytes image = PXT_ENCODE(f.data(), w, 5, nullptr);
    Font back;
    std::fill(back.buf.begin(), back.buf.end(), 0xC3);
    // Exactly as long as the records need, so the last rows end the image.
    ASSERT_GE(PXT_DECODE(image.data(), image.size(), back.data()), 0);
    for (int c = 32; c < 128; c++)
      for (int r = 0; r < 48; r++)
        for (int k = 0; k < 8; k++) {
          const bool written = r >= 43 && k < row_bytes;
          ASSERT_EQ(back.row(c, r)[k], written ? f.row(c, r)[k] : 0xC3)
              << "code " << c << " row " << r << " byte " << k;
        }
  }
}

TEST_F(FontFile, LoadSetsTheGlobalsFromTheFile) {
  // Header byte 0 sizes the records only; MAX_X is the widest character and is
  // not lowered by a load.
  Font f;
  f.size('a', 20, 5);
  f.size('b', 33, 2);
  set_globals(33, 12);
  save(f);
  struct Case {
    int before, expect;
  } cases[] = {{0, 33}, {50, 50}};
  for (const Case& c : cases) {
    Font back;
    set_globals(c.before, 0);
    ASSERT_EQ(load(dir / "out.pxt", back), 0);
    EXPECT_EQ(MAX_X, c.expect);
    EXPECT_EQ(MAX_Y, 12);
    EXPECT_EQ(TOP_LINE, 36);
    EXPECT_EQ(back.buf[0], 8);
    EXPECT_EQ(back.buf[1], 48);
  }
}

TEST_F(FontFile, BytesAfterTheLastRecordAreIgnored) {
  Font f = varied_font();
  Bytes out = save(f);
  out.insert(out.end(), {1, 2, 3, 4, 5});
  write_file(dir / "long.pxt", out);
  Font back;
  ASSERT_EQ(load(dir / "long.pxt", back), 0);
  f.buf[0] = 8;
  f.buf[1] = 48;
  EXPECT_TRUE(cells_equal(back, f));
}

TEST_F(FontFile, MissingFileIsReportedAndChangesNothing) {
  Font f;
  f.buf[5] = 7;
  const Font before = f;
  set_globals(11, 22);
  EDIT_DROP = 3;
  EXPECT_EQ(load(dir / "none.pxt", f), 1);
  fs::create_directory(dir / "folder.pxt");
  EXPECT_EQ(load(dir / "folder.pxt", f), 1) << "a folder is no font";
  EXPECT_EQ(f.buf, before.buf);
  EXPECT_EQ(MAX_X, 11);
  EXPECT_EQ(MAX_Y, 22);
  EXPECT_EQ(TOP_LINE, 26);
  EXPECT_EQ(EDIT_DROP, 3);
}

// A font image whose every character is a solid 8 by 8 block.
Bytes block_image() {
  Font f;
  for (int c = 32; c < 128; c++) {
    f.size(c, 8, 8);
    for (int r = 40; r < 48; r++) f.row(c, r)[0] = 0xFF;
  }
  return PXT_ENCODE(f.data(), 8, 8, nullptr);
}

TEST_F(FontFile, LoadShowsTheNameUpperCasedOnlyWhenTheFileOpens) {
  Bytes ui = block_image();
  ASSERT_GT(PXT_DEFINE(ui.data(), ui.size()), 0);
  Font none;
  EXPECT_EQ(load(dir / "none.pxt", none), 1);
  EXPECT_EQ(PX_GETPIXEL(176, 44), 0) << "drawn for a file that did not open";

  Font f = blank_font();
  save(f);
  fs::rename(dir / "out.pxt", dir / "mixed-Case_1.pxt");
  std::string name = (dir / "mixed-Case_1.pxt").string();
  std::string expect = name;
  for (char& ch : expect)
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);
  Font back;
  ASSERT_EQ(LOAD_PXT(name.data(), back.data()), 0);
  EXPECT_EQ(name, expect);
  EXPECT_EQ(PX_GETCOLOR(), 2);
  // Blocks of colour 2 with their bottom row on row 44, from column 176 on.
  EXPECT_EQ(PX_GETPIXEL(176, 44), 2);
  EXPECT_EQ(PX_GETPIXEL(176, 37), 2);
  EXPECT_EQ(PX_GETPIXEL(175, 44), 0);
  EXPECT_EQ(PX_GETPIXEL(176, 36), 0);
}

// A file image to refuse: built from a sound one, then broken.
struct Refusal {
  const char* what;
  std::function<void(Bytes&)> spoil;
  const char* message;
};

const Refusal REFUSALS[] = {
    {"empty file", [](Bytes& b) { b.clear(); }, "File size mismatch in load_pxt\n"},
    {"short header", [](Bytes& b) { b.resize(193); }, "File size mismatch in load_pxt\n"},
    {"one byte short", [](Bytes& b) { b.pop_back(); }, "File size mismatch in load_pxt\n"},
    {"byte 0 is 0", [](Bytes& b) { b[0] = 0; }, "Unable to malloc memory\nThe font's header gives records of 0 bytes\n"},
    {"byte 1 is 0", [](Bytes& b) { b[1] = 0; }, "Unable to malloc memory\nThe font's header gives records of 0 bytes\n"},
    {"font height 49", [](Bytes& b) { b[0] = 1; b[1] = 49; b.resize(file_bytes(49)); },
     "Font height of 49 rows is more than 48 in load_pxt\n"},
    {"character 65 wide", [](Bytes& b) { b[2 + 1] = 65; },
     "Character 33 is 65 pixels wide, more than 64, in load_pxt\n"},
    {"character 49 high", [](Bytes& b) { b[98 + 95] = 49; },
     "Character 127 is 49 rows high, more than 48, in load_pxt\n"},
    {"rows overrun the record", [](Bytes& b) { b[2 + 33] = 64; b[98 + 33] = 40; },
     "Character 65 does not fit in its record of 180 bytes in load_pxt\n"},
};

// A 40 by 30 font (records of 6 x 30) in which every character fits.
Bytes sound_file() {
  Font f;
  for (int c = 32; c < 128; c++) {
    f.size(c, 40, 30);
    f.fill(c);
  }
  return PXT_ENCODE(f.data(), 40, 30, nullptr);
}

TEST_F(FontFile, RefusedFilesNameTheProblemAndWriteNothing) {
  ASSERT_EQ(sound_file().size(), file_bytes(180));
  for (const Refusal& r : REFUSALS) {
    SCOPED_TRACE(r.what);
    Bytes b = sound_file();
    r.spoil(b);
    const char* problem = PXT_CHECK(b.data(), b.size());
    ASSERT_NE(problem, nullptr);
    EXPECT_STREQ(problem, r.message);
    Font f;
    f.buf[300] = 9;
    const Font before = f;
    EXPECT_EQ(PXT_DECODE(b.data(), b.size(), f.data()), -1);
    EXPECT_EQ(f.buf, before.buf);
  }
}

using FontFileDeathTest = FontFile;

TEST_F(FontFileDeathTest, LoadEndsTheRunWithTheMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Refusal& r : REFUSALS) {
    SCOPED_TRACE(r.what);
    Bytes b = sound_file();
    r.spoil(b);
    write_file(dir / "bad.pxt", b);
    Font f;
    // The message, then the file named on a line of its own with its size.
    EXPECT_EXIT(load(dir / "bad.pxt", f), testing::ExitedWithCode(1),
                std::string("^") + r.message + ".*/bad\\.pxt: not a font that pxt_edit reads \\([0-9,]+ bytes[;,] [^\n]*\\)\n$");
  }
}

TEST_F(FontFile, OversizeCharactersSaveWhole) {
  // Characters beyond the font's maximums raise the bytes per record row.
  struct Case {
    int max_x, max_y, code, w, h, byte0;
  } cases[] = {
      {40, 30, 'W', 40, 48, 10},   // 48 x 6 = 288 bytes over 30 rows
      {7, 10, 'x', 64, 48, 44},    // 48 x 9 = 432 over 10
      {0, 1, 'y', 0, 48, 48},      // width 0 still one byte a row
      {63, 48, 'z', 64, 48, 9},    // 64 wide in a 63-wide font
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code);
    Font f;
    f.size(c.code, c.w, c.h);
    f.fill(c.code);
    set_globals(c.max_x, c.max_y);
    Font original = f;
    const Bytes out = save(f);
    EXPECT_EQ(out[0], c.byte0);
    EXPECT_EQ(out[1], c.max_y);
    Font back;
    set_globals(0, 0);
    ASSERT_EQ(load(dir / "out.pxt", back), 0);
    EXPECT_EQ(MAX_Y, c.max_y);
    original.buf[0] = 8;
    original.buf[1] = 48;
    EXPECT_TRUE(cells_equal(back, original));
  }
}

TEST_F(FontFile, CharacterThatCannotFitKeepsItsBottomRows) {
  // One row per record: 255 bytes hold 28 rows of 9 bytes, no more.
  Font f;
  f.size('Q', 64, 48);
  f.fill('Q');
  std::string warning;
  const Bytes out = PXT_ENCODE(f.data(), 64, 1, &warning);
  EXPECT_EQ(warning, "Character 81 cut to its bottom 28 rows to fit the file\n");
  ASSERT_EQ(out.size(), file_bytes(255));
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[98 + 'Q' - 32], 28);
  Font back;
  ASSERT_GE(PXT_DECODE(out.data(), out.size(), back.data()), 0);
  for (int r = 0; r < 48; r++)
    EXPECT_EQ(std::memcmp(back.row('Q', r), r >= 20 ? f.row('Q', r) : Font().row('Q', r), 8), 0) << "row " << r;

  // SAVE_PXT says so on standard error and still writes the file.
  set_globals(64, 1);
  testing::internal::CaptureStderr();
  save(f);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), warning);
}

TEST_F(FontFile, NewFileGetsTheUsualModeAndAnOldOneKeepsItsOwn) {
  Font f = varied_font();
  const mode_t old_mask = umask(027);
  save(f);
  struct stat st {};
  ASSERT_EQ(stat((dir / "out.pxt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(chmod((dir / "out.pxt").c_str(), 0604), 0);
  save(f);
  ASSERT_EQ(stat((dir / "out.pxt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  umask(old_mask);
  EXPECT_EQ(listing(dir.path), std::vector<fs::path>{"out.pxt"}) << "temporary file left behind";
}

TEST_F(FontFile, SaveThroughALinkKeepsTheLink) {
  Font f = blank_font();
  write_text(dir / "real.pxt", "old");
  fs::create_symlink("real.pxt", dir / "link.pxt");
  SAVE_PXT((dir / "link.pxt").c_str(), f.data());
  EXPECT_TRUE(fs::is_symlink(dir / "link.pxt"));
  EXPECT_EQ(fs::file_size(dir / "real.pxt"), file_bytes(376));
}

TEST_F(FontFile, WriteSafelyCanRefuseToReplace) {
  const Bytes bytes(PXT_HEAD_SIZE + 10, 7);
  write_text(dir / "there.pxt", "keep me");
  EXPECT_EQ(PXT_WRITE_SAFELY((dir / "there.pxt").c_str(), bytes, true), PXT_WRITE_EXISTS);
  EXPECT_EQ(read_file(dir / "there.pxt"), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  EXPECT_EQ(PXT_WRITE_SAFELY((dir / "new.pxt").c_str(), bytes, true), PXT_WRITE_OK);
  EXPECT_EQ(read_file(dir / "new.pxt"), bytes);
  EXPECT_EQ(listing(dir.path).size(), 2u);
}

TEST_F(FontFileDeathTest, FailedSaveLeavesTheOldFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Bytes old_bytes = {'o', 'l', 'd'};
  struct Case {
    const char* what;
    std::function<std::string(const fs::path&)> prepare;  // gives the target name
    rlim_t size_limit;                                    // 0: none
    int max_y;
    const char* message;
  } cases[] = {
      {"no such folder", [](const fs::path& d) { return (d / "nowhere" / "out.pxt").string(); }, 0, 47,
       "Unable to create output file\n.*/nowhere/out.pxt: No such file or directory\n"},
      {"target is a folder", [](const fs::path& d) { fs::create_directory(d / "out.pxt"); return (d / "out.pxt").string(); },
       0, 47, "Unable to create output file\n.*/out.pxt: Is a directory\n"},
      {"limit inside the header", [](const fs::path& d) { return (d / "out.pxt").string(); }, 100, 47,
       "Problem saving header...\n.*/out.pxt: File too large\n"},
      {"limit inside the records", [](const fs::path& d) { return (d / "out.pxt").string(); }, 1000, 47,
       "Size mismatch in save_pxt\n.*/out.pxt: File too large\n"},
      {"font height 0", [](const fs::path& d) { return (d / "out.pxt").string(); }, 0, 0,
       "Unable to calloc the save file\n"},
      // The output is opened before the record buffer is sized.
      {"font height 0, no such folder", [](const fs::path& d) { return (d / "nowhere" / "out.pxt").string(); }, 0,
       0, "Unable to create output file\n.*/nowhere/out.pxt: No such file or directory\n"},
      {"font height 0, target is a folder",
       [](const fs::path& d) { fs::create_directory(d / "out.pxt"); return (d / "out.pxt").string(); }, 0, 0,
       "Unable to create output file\n.*/out.pxt: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    const std::string target = c.prepare(d.path);
    if (!fs::exists(target) && fs::exists(fs::path(target).parent_path())) write_file(target, old_bytes);
    Font f = blank_font();
    set_globals(63, c.max_y);
    auto save_limited = [&] {
      if (c.size_limit) {
        rlimit lim{c.size_limit, c.size_limit};
        setrlimit(RLIMIT_FSIZE, &lim);
      }
      SAVE_PXT(target.c_str(), f.data());
      std::exit(0);
    };
    EXPECT_EXIT(save_limited(), testing::ExitedWithCode(1), std::string("^") + c.message + "$");
    if (fs::is_regular_file(target)) {
      EXPECT_EQ(read_file(target), old_bytes);
    }
    std::vector<fs::path> left = listing(d.path);
    EXPECT_LE(left.size(), 1u) << "temporary file left behind";
  }
}

TEST_F(FontFileDeathTest, FolderWithoutWritePermission) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  write_text(dir / "out.pxt", "old");
  fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
  Font f = blank_font();
  EXPECT_EXIT(SAVE_PXT((dir / "out.pxt").c_str(), f.data()), testing::ExitedWithCode(1),
              "^Unable to create output file\n.*/out.pxt: Permission denied\n$");
  fs::permissions(dir.path, fs::perms::owner_all);
  EXPECT_EQ(read_file(dir / "out.pxt"), Bytes({'o', 'l', 'd'}));
  EXPECT_EQ(listing(dir.path).size(), 1u);

  // A read-only file in a writable folder is not replaced either.
  fs::permissions(dir / "out.pxt", fs::perms::owner_read);
  EXPECT_EXIT(SAVE_PXT((dir / "out.pxt").c_str(), f.data()), testing::ExitedWithCode(1),
              "^Unable to create output file\n.*/out.pxt: Permission denied\n$");
  EXPECT_EQ(read_file(dir / "out.pxt"), Bytes({'o', 'l', 'd'}));
}

TEST(FontDrop, CountsBlankRowsBelowA) {
  struct Case {
    const char* what;
    int a_row, at_row;  // lowest ink of 'A' and of '@' (-1: none)
    int expect;
  } cases[] = {
      {"ink in row 47", 47, -1, 0},
      {"ink in row 44", 44, -1, 3},
      {"ink in row 0", 0, -1, 47},
      {"blank A above @ with ink in row 45", -1, 45, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes buf(PXT_BUFFER_SIZE, 0);
    if (c.a_row >= 0) PXT_CELL(buf.data(), 'A')[c.a_row * 8 + 7] = 1;
    if (c.at_row >= 0) PXT_CELL(buf.data(), '@')[c.at_row * 8] = 0x80;
    EXPECT_EQ(CALC_DROP(buf.data()), c.expect);
  }
}

TEST(FontDrop, ScanStopsAtTheStartOfTheBuffer) {
  // All blank: the scan walks into the header and ends at its start, row by row.
  Bytes buf(PXT_BUFFER_SIZE, 0);
  const int rows_to_start = (PXT_HEAD_SIZE + ('A' - 32) * PXT_CELL_SIZE + 47 * 8) / 8 + 1;
  EXPECT_EQ(CALC_DROP(buf.data()), rows_to_start);
  // The heights of codes 120..127 end the header; a blank font stops on them.
  INIT_BLANK(buf.data());
  EXPECT_EQ(CALC_DROP(buf.data()), 34 * 48);
}
