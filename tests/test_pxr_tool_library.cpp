// The built PXT_EDIT.PXR: every entry the program asks for, of the kind and
// size the screen geometry needs, and a user-interface font that fits the panels.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "tests/harness.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Found {
  int type = -1;
  int width = 0;
  Bytes data;
};

// The entries of the built library by stored name (first of each name).
std::map<std::string, Found> built_entries() {
  std::map<std::string, Found> out;
  Bytes lib = read_file(build_path("PXT_EDIT.PXR"));
  size_t pos = 0;
  while (pos + 128 <= lib.size()) {
    const uint8_t* h = &lib[pos];
    std::string name(reinterpret_cast<const char*>(h), strnlen(reinterpret_cast<const char*>(h), 14));
    uint32_t len = h[16] | h[17] << 8 | h[18] << 16 | uint32_t(h[19]) << 24;
    if (len > lib.size() - pos - 128) {
      ADD_FAILURE() << "entry " << name << " runs past the end";
      break;
    }
    Found f{h[14], h[20] | h[21] << 8, Bytes(lib.begin() + long(pos + 128), lib.begin() + long(pos + 128 + len))};
    out.emplace(name, std::move(f));
    pos += 128 + len;
  }
  EXPECT_EQ(pos, lib.size()) << "trailing bytes after the last entry";
  return out;
}

// A PPR picture decoded as its decoder does it: rows bottom first, runs carried over.
std::vector<Bytes> ppr_rows(const Found& f) {
  std::vector<std::pair<int, int>> runs;
  if (f.type == 2) {
    for (size_t i = 0; i + 1 < f.data.size(); i += 2) runs.push_back({f.data[i] & 15, f.data[i + 1]});
  } else {
    for (size_t i = 0; i + 1 < f.data.size(); i += 3) {
      runs.push_back({f.data[i] >> 4, f.data[i + 1]});
      if (i + 2 < f.data.size()) runs.push_back({f.data[i] & 15, f.data[i + 2]});
    }
  }
  std::vector<Bytes> rows;   // rows[0] is the bottom row
  for (auto [c, n] : runs) {
    for (int k = 0; k < n; k++) {
      if (rows.empty() || rows.back().size() == size_t(f.width)) rows.emplace_back();
      rows.back().push_back(uint8_t(c));
    }
  }
  return rows;
}

TEST(PxrLibrary, HoldsEveryEntryTheProgramAsksFor) {
  auto entries = built_entries();
  ASSERT_FALSE(entries.empty()) << "build/PXT_EDIT.PXR is missing or empty";
  ASSERT_TRUE(entries.count("CLASIC08.PXT"));

  // The panel covers the window interior (100 wide, y 296..395) and the
  // window's first bottom bevel row (y 396), which it keeps dark cyan.
  ASSERT_TRUE(entries.count("CTRL_2.PPR"));
  const Found& panel = entries["CTRL_2.PPR"];
  EXPECT_TRUE(panel.type == 2 || panel.type == 3);
  EXPECT_EQ(panel.width, 100);
  auto rows = ppr_rows(panel);
  ASSERT_EQ(rows.size(), 101u);
  EXPECT_EQ(rows.back().size(), 100u);
  EXPECT_EQ(rows[0], Bytes(100, 3));

  // Each button picture is 41 wide and 22 tall, so it covers its hit rectangle.
  for (const char* b : {"OPEN", "VIEW", "PREV", "CLIP", "SAVE", "PICK", "NEXT", "EXIT"}) {
    for (const char* s : {"S_", "U_", "D_"}) {
      std::string name = std::string(s) + b + ".PPR";
      SCOPED_TRACE(name);
      ASSERT_TRUE(entries.count(name));
      const Found& f = entries[name];
      EXPECT_TRUE(f.type == 2 || f.type == 3);
      EXPECT_EQ(f.width, 41);
      auto r = ppr_rows(f);
      ASSERT_EQ(r.size(), 22u);
      EXPECT_EQ(r.back().size(), 41u);
    }
  }

  // Full-screen pictures: 4-plane PCX, 640 by 480, the standard palette.
  for (const char* name : {"VIEW.PCX", "TEMPLATE.PCX"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(entries.count(name));
    const Found& f = entries[name];
    EXPECT_EQ(f.type, 1);
    ASSERT_GE(f.data.size(), 128u);
    const uint8_t* h = f.data.data();
    EXPECT_EQ(h[0], 10);
    EXPECT_EQ(h[65], 4);
    EXPECT_EQ((h[8] | h[9] << 8) - (h[4] | h[5] << 8) + 1, 640);
    EXPECT_EQ((h[10] | h[11] << 8) - (h[6] | h[7] << 8) + 1, 480);
    static const int levels[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                      {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                      {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 48; i++) EXPECT_EQ(h[16 + i] / 4, levels[i / 3][i % 3]) << "palette byte " << i;
  }
}

// --- the user-interface font --------------------------------------------------

struct Font {
  Bytes f;
  int width(int c) const { return f[size_t(2 + c - 32)]; }
  int height(int c) const { return f[size_t(98 + c - 32)]; }
  int row_bytes(int c) const { return width(c) / 8 + 1; }
  // Pixel (x, y) of character c, y 0 the top row of its bitmap.
  bool ink(int c, int x, int y) const {
    size_t rec = size_t(f[0]) * f[1];
    size_t at = 194 + size_t(c - 32) * rec + size_t(y) * row_bytes(c) + size_t(x / 8);
    return f[at] & (0x80 >> (x % 8));
  }
  bool row_blank(int c, int y) const {
    for (int x = 0; x < row_bytes(c) * 8; x++)
      if (ink(c, x, y)) return false;
    return true;
  }
  int text_width(const std::string& s) const {
    int w = 0;
    for (char ch : s) w += width(ch);
    return w;
  }
};

TEST(PxrLibrary, UserInterfaceFontFitsThePanels) {
  auto entries = built_entries();
  ASSERT_TRUE(entries.count("CLASIC08.PXT"));
  Font font{entries["CLASIC08.PXT"].data};
  ASSERT_GE(font.f.size(), 194u);
  ASSERT_EQ(font.f[1], 8);
  ASSERT_EQ(font.f.size(), 194 + 96 * size_t(font.f[0]) * font.f[1]);
  for (int c = 32; c <= 126; c++) {
    SCOPED_TRACE(c);
    EXPECT_GE(font.width(c), 1);
    EXPECT_LE(font.width(c), 8);
    EXPECT_EQ(font.height(c), 8);   // all bitmaps line up at the bottom
    // The renderer draws whole bytes: nothing may show right of the advance.
    for (int y = 0; y < font.height(c); y++)
      for (int x = font.width(c); x < font.row_bytes(c) * 8; x++) EXPECT_FALSE(font.ink(c, x, y)) << x << "," << y;
    if (c != ' ') {
      bool any = false;
      for (int y = 0; y < 8; y++) any |= !font.row_blank(c, y);
      EXPECT_TRUE(any) << "printable character without ink";
    }
  }
  // The drop (blank rows under A) is small, and the descenders use it.
  int drop = 0;
  while (drop < 8 && font.row_blank('A', 7 - drop)) drop++;
  EXPECT_GE(drop, 1);
  EXPECT_LE(drop, 2);
  for (char c : std::string("gjpqy")) EXPECT_FALSE(font.row_blank(c, 7)) << c;

  // Texts that have to fit: the pointer readout from x 560 inside the screen,
  // and the prompts inside the 256-pixel box of the four empty chart cells.
  EXPECT_LE(560 + font.text_width("X Loc: 63"), 640);
  EXPECT_LE(560 + font.text_width("Y Loc: <>"), 640);
  EXPECT_LT(font.text_width("Select the character to edit"), 240);
  EXPECT_LT(font.text_width("Press any key to continue"), 240);
  // The status panel's window (interior from x 52, text width + 4 across, a
  // 2-pixel frame and its 4-pixel shadow band) ends left of the grid's frame at x 173.
  EXPECT_LT(52 + font.text_width("MaxX:   64") + 4 + 6, 173);
}

}  // namespace
