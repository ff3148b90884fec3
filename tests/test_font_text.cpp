// The text renderer: defining fonts, the string rules, placement and the drop,
// read back from the screen with PX_GETPIXEL.
#include "font/pxt.h"
#include "screen/backends/backend.h"
#include "screen/px.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A font image as a file holds it: header, then 96 records of row_bytes x rows.
struct Image {
  int record;
  Bytes b;
  Image(int row_bytes, int rows)
      : record(row_bytes * rows), b(PXT_HEAD_SIZE + size_t(PXT_CHARS) * row_bytes * rows, 0) {
    b[0] = uint8_t(row_bytes);
    b[1] = uint8_t(rows);
  }
  unsigned char* rec(int c) { return b.data() + PXT_HEAD_SIZE + (c - 32) * record; }
  // A solid block w wide (at most 8) and h high.
  void block(int c, int w, int h) { glyph(c, w, std::vector<Bytes>(h, Bytes{uint8_t(0xFF00 >> w)})); }
  // Rows top first, each of w/8 + 1 bytes.
  void glyph(int c, int w, const std::vector<Bytes>& rows) {
    b[2 + c - 32] = uint8_t(w);
    b[98 + c - 32] = uint8_t(rows.size());
    unsigned char* p = rec(c);
    for (const Bytes& row : rows) p = std::copy(row.begin(), row.end(), p);
  }
  int define() { return PXT_DEFINE(b.data(), b.size()); }
};

// The standard test font: A 5x7, B 3x4, C 4x2, j 2x6 with 2 rows below the base
// line, and | of width 0 with one inked row; A has no blank bottom row, so the
// drop is 0.
Image letters() {
  Image im(2, 8);
  im.block('A', 5, 7);
  im.block('B', 3, 4);
  im.block('C', 4, 2);
  im.block('j', 2, 6);
  im.glyph('|', 0, {{0x80}});
  return im;
}

struct Box {
  int minx = INT_MAX, maxx = INT_MIN, miny = INT_MAX, maxy = INT_MIN;
  int count = 0;
  bool operator==(const Box&) const = default;
};

// Where pixels of the colour lie on the screen.
Box drawn(int colour) {
  Box b;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++)
      if (PX_GETPIXEL(x, y) == colour) {
        b.minx = std::min(b.minx, x);
        b.maxx = std::max(b.maxx, x);
        b.miny = std::min(b.miny, y);
        b.maxy = std::max(b.maxy, y);
        b.count++;
      }
  return b;
}

void print(const std::string& s) { PXT_PRINT(s.data(), int(s.size())); }

class FontText : public ::testing::Test {
 protected:
  void SetUp() override {
    px_set_backend(&PX_NULL_BACKEND);
    PX_SETMODE(18);
    PX_SETCOLOR(5);
    PXT_RESET_FONTS();
  }
  void TearDown() override {
    PXT_RESET_FONTS();
    PX_SETMODE(3);
    px_set_backend(nullptr);
  }
};

}  // namespace

TEST_F(FontText, SlotsAreTakenInOrderUntilAllAreUsed) {
  std::vector<Image> fonts;
  for (int k = 1; k <= 33; k++) {
    fonts.push_back(Image(1, 1));
    fonts.back().glyph('A', k, {});  // each font's A as wide as its number
  }
  for (int k = 1; k <= 32; k++) EXPECT_EQ(fonts[k - 1].define(), k);
  EXPECT_EQ(PXT_WIDTH("A", 1), 32);
  const Bytes before = fonts[32].b;
  EXPECT_EQ(fonts[32].define(), 0);
  EXPECT_EQ(fonts[32].b, before);
  EXPECT_EQ(PXT_WIDTH("A", 1), 32) << "the current font changed";
}

TEST_F(FontText, ImagesThatDoNotHoldTheirHeaderAreRefused) {
  struct Case {
    const char* what;
    size_t cut;                      // bytes taken off the end
    void (*spoil)(Image&);
  } cases[] = {
      {"one byte short", 1, [](Image&) {}},
      {"header only", 96 * 16, [](Image&) {}},
      {"shorter than a header", 96 * 16 + 1, [](Image&) {}},
      {"record size 0", 0, [](Image& im) { im.b[1] = 0; }},
      {"rows overrun the record", 0, [](Image& im) { im.block('~', 8, 9); }},  // 9 rows of 2 bytes > 16
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image im = letters();
    c.spoil(im);
    const Bytes before = im.b;
    EXPECT_EQ(PXT_DEFINE(im.b.data(), im.b.size() - c.cut), 0);
    EXPECT_EQ(im.b, before);
    EXPECT_EQ(PXT_WIDTH("A", 1), 0) << "a refused image became the current font";
  }
  Image good = letters();
  EXPECT_EQ(good.define(), 1) << "a refusal took a slot";
}

TEST_F(FontText, DefineReversesTheRowsOfEveryCharacter) {
  Image im(8, 48);
  struct Case {
    int code, w, h;
  } cases[] = {{'a', 7, 0}, {'b', 7, 1}, {'c', 7, 2}, {'d', 15, 3}, {'e', 63, 48}, {'f', 64, 5}};
  for (const Case& c : cases) {
    const int r = c.w / 8 + 1;
    std::vector<Bytes> rows;
    for (int j = 0; j < c.h; j++) {
      Bytes row(static_cast<size_t>(r), 0);
      for (int k = 0; k < r; k++) row[k] = uint8_t(j * 16 + k + 1);
      rows.push_back(row);
    }
    im.glyph(c.code, c.w, rows);
    // A marker past the character's rows that must stay where it is.
    if (r * c.h < im.record) im.rec(c.code)[r * c.h] = 0xEE;
  }
  ASSERT_GT(im.define(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << char(c.code));
    const int r = c.w / 8 + 1;
    for (int j = 0; j < c.h; j++)
      for (int k = 0; k < r; k++) EXPECT_EQ(im.rec(c.code)[j * r + k], uint8_t((c.h - 1 - j) * 16 + k + 1));
    if (r * c.h < im.record) {
      EXPECT_EQ(im.rec(c.code)[r * c.h], 0xEE);
    }
  }
}

TEST_F(FontText, DropIsTheBlankRowsAtTheBottomOfA) {
  struct Case {
    const char* what;
    int w;
    std::vector<Bytes> rows;  // of A, top first
    int drop;
  } cases[] = {
      {"ink in the bottom row", 7, {{0x80}, {0x80}}, 0},
      {"two blank bottom rows", 7, {{0x80}, {0x80}, {0}, {0}}, 2},
      {"ink only in the right byte of the lowest drawn row", 9, {{0x80, 0}, {0, 0x01}, {0, 0}}, 1},
      {"no pixel at all", 7, {{0}, {0}, {0}}, 0},
      {"no rows", 7, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PXT_RESET_FONTS();
    Image im(2, 8);
    im.glyph('A', c.w, c.rows);
    im.rec('B')[0] = 0xFF;  // ink just past A's record, never part of its count
    ASSERT_GT(im.define(), 0);
    EXPECT_EQ(PXT_DROP(), c.drop);
  }
}

TEST_F(FontText, LeftJustifiedTextSitsOnTheCursorRowAndMovesTheCursor) {
  Image im = letters();
  ASSERT_GT(im.define(), 0);
  PX_MOVE(100, 50);
  print("AB");
  EXPECT_EQ(drawn(5), (Box{100, 107, 44, 50, 5 * 7 + 3 * 4}));
  EXPECT_EQ(PX_GETXPOS(), 108);
  EXPECT_EQ(PX_GETYPOS(), 50);
  // A further print continues the line.
  print("C");
  EXPECT_EQ(PX_GETPIXEL(108, 50), 5);
  EXPECT_EQ(PX_GETPIXEL(111, 49), 5);
  EXPECT_EQ(PX_GETXPOS(), 112);
}

TEST_F(FontText, EscapeSwitchesTheColourAndOtherBytesAreIgnored) {
  Image im = letters();
  ASSERT_GT(im.define(), 0);
  const std::string s = std::string("AB") + char(127) + char(4) + "C";
  EXPECT_EQ(PXT_WIDTH(s.data(), int(s.size())), 5 + 3 + 4);
  PX_MOVE(10, 20);
  print(s);
  EXPECT_EQ(drawn(5), (Box{10, 17, 14, 20, 35 + 12}));
  EXPECT_EQ(drawn(4), (Box{18, 21, 19, 20, 8}));
  EXPECT_EQ(PX_GETCOLOR(), 4);

  struct Case {
    const char* what;
    std::string s;
    int width, height;
  } cases[] = {
      {"NUL and control bytes", std::string("\0\x01\x1f", 3), 0, 0},
      {"bytes from 128 up", "\x80\xc8\xff", 0, 0},
      {"ignored bytes between letters", std::string("A\0\x90" "B", 4), 8, 7},
      {"escape with its colour byte", std::string("\x7f" "A", 2), 0, 0},  // 'A' is the colour
      {"escape as the last byte", "B\x7f", 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PXT_WIDTH(c.s.data(), int(c.s.size())), c.width);
    EXPECT_EQ(PXT_HEIGHT(c.s.data(), int(c.s.size())), c.height);
  }

  // Nothing drawn and no move for a string of ignored bytes; a trailing escape
  // leaves the colour alone.
  PX_SETMODE(18);
  PX_SETCOLOR(5);
  PX_MOVE(300, 300);
  print(std::string("\0\x80\xff", 3));
  EXPECT_EQ(drawn(5).count, 0);
  EXPECT_EQ(PX_GETXPOS(), 300);
  print("B\x7f");
  EXPECT_EQ(PX_GETCOLOR(), 5);
  EXPECT_EQ(drawn(5).count, 12);
}

TEST_F(FontText, JustificationPlacesTheTextAroundTheCursor) {
  // "AB" is 8 wide; A is 7 high, j reaches 2 below the line in a font of drop 2.
  struct Case {
    const char* what;
    int h, v;
    std::string s;
    Box box;
    int x_after;
  } cases[] = {
      {"left, base line", -1, -1, "AB", {200, 207, 94, 100, 47}, 208},
      {"255 is -1 too", 255, 511, "AB", {200, 207, 94, 100, 47}, 208},
      {"right: last column on the cursor", 1, -1, "AB", {193, 200, 94, 100, 47}, 201},
      {"centred: (W-1)/2 to the left", 0, -1, "AB", {197, 204, 94, 100, 47}, 205},
      {"top of the tallest on the cursor row", -1, 1, "AB", {200, 207, 100, 106, 47}, 208},
      {"above the base line centred", -1, 0, "AB", {200, 207, 97, 103, 47}, 208},
      {"(255, 1) is (-1, 1)", 255, 1, "AB", {200, 207, 100, 106, 47}, 208},
      // Width 0: W - 1 is -1, and half of it rounded down is -1, not 0.
      {"right, zero width", 1, -1, "|", {201, 201, 100, 100, 1}, 201},
      {"centred, zero width", 0, -1, "|", {201, 201, 100, 100, 1}, 201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PX_SETMODE(18);
    PX_SETCOLOR(5);
    PXT_RESET_FONTS();
    Image im = letters();
    ASSERT_GT(im.define(), 0);
    PXT_JUSTIFY(c.h, c.v);
    PX_MOVE(200, 100);
    print(c.s);
    EXPECT_EQ(drawn(5), c.box);
    EXPECT_EQ(PX_GETXPOS(), c.x_after);
    EXPECT_EQ(PX_GETYPOS(), 100);
  }
}

TEST_F(FontText, DescendersReachTheDropBelowTheCursorRow) {
  // A with two blank bottom rows: drop 2; j drawn from its bottom row 2 below.
  Image im(2, 8);
  im.glyph('A', 5, {{0xF8}, {0xF8}, {0xF8}, {0}, {0}});
  im.block('j', 2, 6);
  ASSERT_GT(im.define(), 0);
  ASSERT_EQ(PXT_DROP(), 2);
  PX_MOVE(50, 60);
  print("Aj");
  EXPECT_EQ(drawn(5), (Box{50, 56, 57, 62, 15 + 12}));
  EXPECT_EQ(PX_GETPIXEL(50, 60), 5);  // A's lowest ink on the cursor row
  EXPECT_EQ(PX_GETPIXEL(50, 61), 0);
  EXPECT_EQ(PX_GETPIXEL(55, 62), 5);  // j's bottom row the drop below it
}

TEST_F(FontText, TextNoTallerThanTheDropIsShiftedRoundingDown) {
  // Drop 2; i is 1 wide and 2 high, so H - drop - 1 is -1.
  Image im(1, 8);
  im.glyph('A', 5, {{0xF8}, {0}, {0}});
  im.glyph('i', 1, {{0x80}, {0x80}});
  ASSERT_GT(im.define(), 0);
  ASSERT_EQ(PXT_DROP(), 2);
  struct Case {
    int v, top;  // top row of i, the cursor on row 100
  } cases[] = {{-1, 101}, {0, 100}, {1, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vertical " << c.v);
    PX_SETMODE(18);
    PX_SETCOLOR(5);
    PXT_JUSTIFY(-1, c.v);
    PX_MOVE(300, 100);
    print("i");
    EXPECT_EQ(drawn(5), (Box{300, 300, c.top, c.top + 1, 2}));
    EXPECT_EQ(PX_GETYPOS(), 100);
  }
}

TEST_F(FontText, WholeBytesAreDrawnBeyondTheAdvance) {
  Image im(2, 1);
  im.glyph('a', 3, {{0xFF}});  // 3 wide, 8 bits set
  ASSERT_GT(im.define(), 0);
  PX_MOVE(0, 10);
  print("a");
  EXPECT_EQ(drawn(5), (Box{0, 7, 10, 10, 8}));
  EXPECT_EQ(PX_GETXPOS(), 3);
}

TEST_F(FontText, NothingHappensWithoutAFontOrWithoutBytes) {
  PX_MOVE(10, 10);
  EXPECT_EQ(PXT_WIDTH("AB", 2), 0);
  EXPECT_EQ(PXT_HEIGHT("AB", 2), 0);
  print("AB");
  EXPECT_EQ(PX_GETXPOS(), 10);
  Image im = letters();
  ASSERT_GT(im.define(), 0);
  for (int n : {0, -1, INT_MIN}) {
    EXPECT_EQ(PXT_WIDTH("AB", n), 0);
    EXPECT_EQ(PXT_HEIGHT("AB", n), 0);
    PXT_PRINT("AB", n);
  }
  EXPECT_EQ(drawn(5).count, 0);
  EXPECT_EQ(PX_GETXPOS(), 10);
  // Centred or right-justified text with nothing printable stays put.
  for (int h : {0, 1}) {
    PXT_JUSTIFY(h, 1);
    print("\x01\x02");
    EXPECT_EQ(PX_GETXPOS(), 10);
  }
}

TEST_F(FontText, PrintLooksAtTheFirst128BytesOnly) {
  Image im(1, 1);
  im.glyph('.', 1, {{0x80}});
  ASSERT_GT(im.define(), 0);
  std::string s(300, '.');
  PX_MOVE(0, 5);
  print(s);
  EXPECT_EQ(PX_GETXPOS(), 128);
  EXPECT_EQ(drawn(5), (Box{0, 127, 5, 5, 128}));
  EXPECT_EQ(PXT_WIDTH(s.data(), int(s.size())), 300) << "measuring reads the whole string";
}

TEST_F(FontText, ChangedSizesAfterDefinitionAreNotDrawnFromOutsideTheRecord) {
  Image im(1, 2);
  im.glyph('a', 1, {{0x80}, {0x80}});
  ASSERT_GT(im.define(), 0);
  im.b[98 + 'a' - 32] = 200;  // the caller changed the image under the renderer
  PX_MOVE(0, 10);
  print("a");
  EXPECT_EQ(PX_GETXPOS(), 1);
}

// A pushed font prints as a defined one would, takes no slot, and popping it
// gives back the font that was current, its drop too.
TEST_F(FontText, APushedFontPrintsLikeADefinedOneAndPopsBackToTheCurrent) {
  Image ui = letters();
  ASSERT_EQ(ui.define(), 1);
  Image other(1, 4);
  other.glyph('A', 6, {{0xFC}, {0xFC}, {0xFC}, {0}});  // one blank row at the bottom: drop 1
  Image same = other;

  ASSERT_EQ(PXT_PUSH_FONT(other.b.data(), other.b.size()), 1);
  EXPECT_EQ(PXT_WIDTH("A", 1), 6);
  EXPECT_EQ(PXT_DROP(), 1);
  PX_MOVE(100, 100);
  print("A");
  const Box pushed = drawn(5);
  EXPECT_EQ(PXT_PUSH_FONT(same.b.data(), same.b.size()), 0) << "one font at a time";
  PXT_POP_FONT();
  EXPECT_EQ(PXT_WIDTH("A", 1), 5) << "the font defined before is current again";
  EXPECT_EQ(PXT_DROP(), 0);
  PXT_POP_FONT();  // nothing pushed: nothing changes
  EXPECT_EQ(PXT_WIDTH("A", 1), 5);

  // The same image defined draws the same pixels, and the push took no slot.
  PX_SETCOLOR(0);
  PX_RECT(0, 639, 0, 479);
  PX_SETCOLOR(5);
  EXPECT_EQ(same.define(), 2);
  PX_MOVE(100, 100);
  print("A");
  EXPECT_EQ(drawn(5), pushed);
  EXPECT_EQ(pushed.count, 18);

  // A refused image changes nothing.
  Image bad = letters();
  bad.b[1] = 0;
  EXPECT_EQ(PXT_PUSH_FONT(bad.b.data(), bad.b.size()), 0);
  EXPECT_EQ(PXT_WIDTH("A", 1), 6);
}
