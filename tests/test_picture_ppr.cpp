// PPR pictures drawn through PXR_DISPLAY: run geometry, packed groups, data that
// ends early, clipping, large entries read in several chunks, result codes.
#include "tests/test_pxr_fixture.h"

namespace {

class PprPicture : public PictureTest {};

struct PprCase {
  const char* what;
  int type, width;
  Bytes data;
  int x, y;                          // the cursor: the picture's lower-left corner
  int x0, x1, y0, y1;                // the area compared
  std::vector<std::string> rows;     // top row first
  int drawn;                         // pixels not 0 on the whole screen
};

TEST_F(PprPicture, RunsFillRowsFromTheBottomUp) {
  const PprCase cases[] = {
      {"width 4, (1,6) (2,2)", 2, 4, {1, 6, 2, 2}, 10, 20, 10, 13, 19, 20, {"1122", "1111"}, 8},
      {"group 0x2A, lengths 3 and 0", 3, 8, {0x2A, 3, 0}, 0, 9, 0, 7, 8, 9, {"00000000", "22200000"}, 3},
      {"zero runs do not move the pen", 2, 4, {1, 0, 2, 2, 3, 0, 4, 1}, 5, 5, 5, 8, 5, 5, {"2240"}, 3},
      {"exact fit ends the row", 2, 3, {1, 3, 2, 1}, 0, 1, 0, 2, 0, 1, {"200", "111"}, 4},
      {"one run over three rows", 2, 2, {5, 5}, 100, 50, 100, 101, 48, 50, {"50", "55", "55"}, 5},
      {"colour keeps its low four bits", 2, 4, {0x1F, 2, 0xF3, 2}, 0, 0, 0, 3, 0, 0, {"FF33"}, 4},
      {"packed, last group of two bytes", 3, 4, {0x12, 2, 2, 0x30, 1}, 0, 1, 0, 3, 0, 1, {"3000", "1122"}, 5},
      {"type 2 ending inside a record", 2, 8, {1, 2, 3}, 0, 0, 0, 7, 0, 0, {"11000000"}, 2},
      {"type 3 ending after a colour byte", 3, 8, {0x12, 1, 1, 0x4F}, 0, 0, 0, 7, 0, 0, {"12000000"}, 2},
      {"width 0 draws nothing", 2, 0, {1, 6}, 0, 0, 0, 3, 0, 0, {"0000"}, 0},
      {"right edge clipped", 2, 20, {7, 40}, 630, 5, 628, 639, 4, 5, {"007777777777", "007777777777"}, 20},
      {"left of the screen clipped", 2, 4, {1, 4, 2, 4}, -2, 10, 0, 3, 9, 10, {"2200", "1100"}, 4},
      {"rows above the top clipped", 2, 4, {1, 4, 2, 4, 3, 4}, 0, 0, 0, 3, 0, 0, {"1111"}, 4},
      {"rows below the bottom clipped", 2, 4, {1, 4, 2, 4}, 0, 480, 0, 3, 479, 479, {"2222"}, 4},
      {"widest picture", 2, 65535, {9, 255, 9, 255, 9, 255}, 600, 0, 630, 639, 0, 0, {"9999999999"}, 40},
  };
  for (const PprCase& c : cases) {
    SCOPED_TRACE(c.what);
    PX_SETMODE(18);
    PX_SETCOLOR(13);
    EXPECT_EQ(show(pxr_entry("PIC.PPR", c.type, c.data, c.width), "pic.ppr", c.x, c.y), 0);
    EXPECT_EQ(area(c.x0, c.x1, c.y0, c.y1), c.rows);
    EXPECT_EQ(count_not(0), c.drawn);
    // Colour and cursor are as they were.
    EXPECT_EQ(PX_GETCOLOR(), 13);
    EXPECT_EQ(PX_GETXPOS(), c.x);
    EXPECT_EQ(PX_GETYPOS(), c.y);
  }
}

// The entry's length, not the file, bounds the picture: bytes of the next
// entry are not runs, and a length past the end of the file draws what is there.
TEST_F(PprPicture, EntryLengthBoundsTheData) {
  const Bytes next = pxr_entry("NEXT", 2, {6, 200});
  const struct {
    const char* what;
    Bytes lib;
    int drawn;
  } cases[] = {
      {"length 2 of 4 bytes", concat({pxr_entry("PIC", 2, {1, 2, 2, 2}, 8, 2), next}), 2},
      {"length 0", concat({pxr_entry("PIC", 2, {1, 2}, 8, 0), next}), 0},
      {"followed by another entry", concat({pxr_entry("PIC", 2, {1, 3}, 8), next}), 3},
      {"length past the end", pxr_entry("PIC", 2, {1, 3, 2, 3}, 8, 1000), 6},
      {"huge length past the end", pxr_entry("PIC", 3, {0x12, 3, 3}, 8, 0xFFFFFFFFu), 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PX_SETMODE(18);
    EXPECT_EQ(show(c.lib, "PIC", 0, 100), 0);
    EXPECT_EQ(count_not(0), c.drawn);
  }
}

// Pictures larger than one work buffer are read in chunks; the pen carries on.
TEST_F(PprPicture, LargeEntriesReadInChunks) {
  for (int type : {2, 3}) {
    SCOPED_TRACE(type);
    PX_SETMODE(18);
    Bytes data;
    const int runs = 48000;   // one pixel each: 96000 or 72000 bytes
    for (int k = 0; k < runs; k++) {
      const int c = 1 + k % 15;
      if (type == 2) {
        data.push_back(uint8_t(c));
        data.push_back(1);
      } else if (k % 2 == 0) {
        data.push_back(uint8_t(c << 4 | (1 + (k + 1) % 15)));
        data.push_back(1);
        data.push_back(1);
      }
    }
    ASSERT_GT(data.size(), 65520u);
    ASSERT_EQ(show(pxr_entry("BIG", type, data, 640), "big", 0, 479), 0);
    int wrong = 0;
    for (int k = 0; k < runs; k++) wrong += PX_GETPIXEL(k % 640, 479 - k / 640) != 1 + k % 15;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(count_not(0), runs);
  }
}

TEST_F(PprPicture, ResultCodes) {
  const Bytes lib = concat({pxr_entry("T0", 0, {1, 4}, 4), pxr_entry("T4", 4, {1, 4}, 4),
                            pxr_entry("T255", 255, {1, 4}, 4), pxr_entry("OK", 2, {1, 4}, 4)});
  const struct {
    const char* name;
    int result, drawn;
  } cases[] = {{"t0", -3, 0}, {"t4", -3, 0}, {"t255", -3, 0}, {"nothing", -2, 0}, {"ok", 0, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PX_SETMODE(18);
    EXPECT_EQ(show(lib, c.name, 0, 0), c.result);
    EXPECT_EQ(count_not(0), c.drawn);
  }
}

}  // namespace
