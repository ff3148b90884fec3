// The program's artwork drawn through its own decoders from the built
// library: where each picture lands, that the states differ, that the chart
// backgrounds leave white characters and the yellow prompt readable. With
// PXT_ART_DIR set, screenshots of the panel (every button state), the view
// chart and the pick chart are left in that folder.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "editor/editor.h"
#include "font/pxt.h"
#include "resources/pxr.h"
#include "screen/backends/backend.h"
#include "screen/px.h"
#include "screen/px_state.h"
#include "tests/harness.h"

namespace {

using Bytes = std::vector<uint8_t>;


constexpr int SENTINEL = 13;   // a colour the artwork never uses

struct Button {
  const char* name;
  int x, y;   // as in butt_array
};
constexpr Button BUTTONS[] = {{"open", 7, 24}, {"view", 7, 47}, {"prev", 7, 70}, {"clip", 7, 93},
                              {"save", 52, 24}, {"pick", 52, 47}, {"next", 52, 70}, {"exit", 52, 93}};
constexpr const char* STATES[] = {"s_", "u_", "d_"};

class PxrArt : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* was = std::getenv("PXT_EDIT_PXR");
    saved_pxr = was ? std::optional<std::string>(was) : std::nullopt;
    setenv("PXT_EDIT_PXR", build_path("PXT_EDIT.PXR").c_str(), 1);
    px_set_backend(&PX_NULL_BACKEND);
    PX_SETMODE(18);
    PX_PALETTE(6, 15);   // as at start-up: colour 6 shows white
  }
  void TearDown() override {
    PX_SETMODE(3);
    px_set_backend(nullptr);
    if (saved_pxr) setenv("PXT_EDIT_PXR", saved_pxr->c_str(), 1);
    else unsetenv("PXT_EDIT_PXR");
  }
  std::optional<std::string> saved_pxr;

  static int show(const std::string& name, int x, int y) {
    int h = PXR_OPEN("PXT_EDIT.PXR");
    EXPECT_NE(h, 0);
    if (!h) return -99;
    PX_MOVE(x, y);
    int rv = PXR_DISPLAY(name.c_str(), 0, h);
    PXR_CLOSE(h);
    return rv;
  }

  static void fill(int c) {
    PX_SETCOLOR(c);
    PX_RECT(0, 639, 0, 479);
  }

  static Bytes screen() {
    Bytes s(size_t(px::SCREEN_W) * px::SCREEN_H);
    px::compose_indices(s.data());
    return s;
  }

  // Bounding box of the pixels that are not the sentinel, and whether every
  // pixel inside it was drawn.
  struct Box {
    int minx = 9999, maxx = -1, miny = 9999, maxy = -1;
    bool solid = true;
  };
  static Box drawn_box(const Bytes& s) {
    Box b;
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x++)
        if (s[size_t(y) * 640 + x] != SENTINEL) {
          b.minx = std::min(b.minx, x), b.maxx = std::max(b.maxx, x);
          b.miny = std::min(b.miny, y), b.maxy = std::max(b.maxy, y);
        }
    for (int y = b.miny; y <= b.maxy; y++)
      for (int x = b.minx; x <= b.maxx; x++) b.solid = b.solid && s[size_t(y) * 640 + x] != SENTINEL;
    return b;
  }

  static void save_shot(const std::string& file) {
    const char* dir = std::getenv("PXT_ART_DIR");
    if (!dir || !*dir) return;
    Bytes s = screen();
    uint8_t cmap[16 * 3];
    for (int i = 0; i < 16; i++) {
      uint32_t c = px::shown_argb(i);
      cmap[i * 3] = uint8_t(c >> 16), cmap[i * 3 + 1] = uint8_t(c >> 8), cmap[i * 3 + 2] = uint8_t(c);
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = 640;
    img.height = 480;
    img.format = PNG_FORMAT_RGB_COLORMAP;
    img.colormap_entries = 16;
    std::string path = std::string(dir) + "/" + file;
    EXPECT_TRUE(png_image_write_to_file(&img, path.c_str(), 0, s.data(), 640, cmap)) << img.message;
  }

  // The user-interface font from the library, defined as the editor does it.
  static Bytes& ui_font() {
    static Bytes font;
    if (font.empty()) {
      int h = PXR_OPEN("PXT_EDIT.PXR");
      long n = h ? PXR_FILESIZE("clasic08.pxt", h) : -1;
      if (n > 0) {
        font.assign(size_t(n), 0);
        if (PXR_READNEXT(font.data(), font.size(), h) != 0 || PXT_DEFINE(font.data(), font.size()) == 0) font.clear();
      }
      if (h) PXR_CLOSE(h);
    }
    return font;
  }

  // A working font buffer holding the user-interface font's glyphs, to fill the charts.
  static Bytes chart_font() {
    Bytes buf(PXT_BUFFER_SIZE, 0);
    int h = PXR_OPEN("PXT_EDIT.PXR");
    long n = h ? PXR_FILESIZE("clasic08.pxt", h) : -1;
    Bytes f(n > 0 ? size_t(n) : 0);
    if (n > 0) {
      EXPECT_EQ(PXR_READNEXT(f.data(), f.size(), h), 0);
    }
    if (h) PXR_CLOSE(h);
    if (f.size() < 194) return buf;
    size_t rec = size_t(f[0]) * f[1];
    for (int i = 0; i < 96; i++) {
      int w = f[size_t(2 + i)], ht = f[size_t(98 + i)], r = w / 8 + 1;
      buf[size_t(2 + i)] = uint8_t(w);
      buf[size_t(98 + i)] = uint8_t(ht);
      for (int j = 0; j < ht && j < 48; j++)
        for (int k = 0; k < r && k < 8; k++)
          buf[194 + size_t(i) * 384 + size_t(48 - ht + j) * 8 + size_t(k)] = f[194 + i * rec + size_t(j * r + k)];
    }
    return buf;
  }

  static void prompt(const char* text) {
    ASSERT_FALSE(ui_font().empty());
    PX_SETCOLOR(14);
    PX_MOVE(512, 456);
    PXT_JUSTIFY(0, 0);
    PXT_PRINT(text, int(std::strlen(text)));
  }
};

TEST_F(PxrArt, PanelCoversTheWindowInteriorAndItsBottomBevelRow) {
  fill(SENTINEL);
  ASSERT_EQ(show("ctrl_2.ppr", 38, 396), 0);
  Bytes s = screen();
  Box b = drawn_box(s);
  EXPECT_EQ(b.minx, 38);
  EXPECT_EQ(b.maxx, 137);
  EXPECT_EQ(b.miny, 296);
  EXPECT_EQ(b.maxy, 396);
  EXPECT_TRUE(b.solid);
  for (int x = 38; x <= 137; x++) EXPECT_EQ(s[396 * 640 + size_t(x)], 3) << x;   // the dark bevel row
}

TEST_F(PxrArt, ButtonsCoverTheirHitRectanglesAndStatesDiffer) {
  std::vector<Bytes> ready;
  for (const Button& btn : BUTTONS) {
    std::vector<Bytes> states;
    for (const char* st : STATES) {
      std::string name = std::string(st) + btn.name + ".ppr";
      SCOPED_TRACE(name);
      fill(SENTINEL);
      ASSERT_EQ(show(name, btn.x + 38, btn.y + 297), 0);
      Bytes s = screen();
      Box b = drawn_box(s);
      // The hit rectangle and the one row below it, nothing else.
      EXPECT_EQ(b.minx, btn.x + 38);
      EXPECT_EQ(b.maxx, btn.x + 78);
      EXPECT_EQ(b.miny, btn.y + 276);
      EXPECT_EQ(b.maxy, btn.y + 297);
      EXPECT_TRUE(b.solid);
      states.push_back(s);
    }
    EXPECT_NE(states[0], states[1]) << btn.name << ": pressed looks like ready";
    EXPECT_NE(states[1], states[2]) << btn.name << ": disabled looks like ready";
    EXPECT_NE(states[0], states[2]) << btn.name << ": pressed looks like disabled";
    // Compare the faces where they would stand, for telling the eight apart.
    Bytes face;
    for (int y = btn.y + 276; y <= btn.y + 297; y++)
      for (int x = btn.x + 38; x <= btn.x + 78; x++) face.push_back(states[1][size_t(y) * 640 + size_t(x)]);
    for (const Bytes& other : ready) EXPECT_NE(face, other) << btn.name << " looks like another button";
    ready.push_back(face);
  }
}

// White characters (colour 6, and 15 for good measure) and the yellow prompt
// (14) must stand out anywhere: no background pixel is one of those colours.
TEST_F(PxrArt, ChartBackgroundsKeepTheStandardColoursAndContrast) {
  for (const char* name : {"view.pcx", "template.pcx"}) {
    SCOPED_TRACE(name);
    fill(SENTINEL);
    PX_COLORTABLE(3, 1, 2, 3);   // a changed colour table, which the picture must set back
    ASSERT_EQ(show(name, 0, 0), 0);
    for (int i = 0; i < 16; i++) {
      static const uint8_t levels[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                            {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                            {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                            {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
      for (int k = 0; k < 3; k++) EXPECT_EQ(px::g.dac[size_t(i)][size_t(k)], levels[i][k]) << i;
    }
    Bytes s = screen();
    int bad = 0;
    for (uint8_t c : s) bad += c == 6 || c == 14 || c == 15 || c == SENTINEL;
    EXPECT_EQ(bad, 0);
  }
}

// Screenshots to judge the artwork by (written only with PXT_ART_DIR set).
TEST_F(PxrArt, Screenshots) {
  if (!std::getenv("PXT_ART_DIR")) GTEST_SKIP() << "set PXT_ART_DIR to keep screenshots";
  // Three copies of the panel: as at start-up, every button pressed, every one disabled.
  fill(1);
  for (int copy = 0; copy < 3; copy++) {
    int dx = copy * 200;
    OPEN_WINDOW(38 + dx, 296, 99, 99, 2);
    PX_SETCOLOR(8);
    PX_RECT(38 + dx, 137 + dx, 296, 395);
    show("ctrl_2.ppr", 38 + dx, 396);
    for (const Button& btn : BUTTONS) {
      std::string name = std::string(copy == 1 ? "s_" : "d_") + btn.name + ".ppr";
      if (copy == 0) {
        bool off = std::string(btn.name) == "open" || std::string(btn.name) == "save" || std::string(btn.name) == "clip";
        name = std::string(off ? "d_" : "u_") + btn.name + ".ppr";
      }
      show(name, btn.x + 38 + dx, btn.y + 297);
    }
  }
  ASSERT_FALSE(ui_font().empty());
  PXT_JUSTIFY(-1, 1);
  PX_SETCOLOR(15);
  const char* labels[] = {"start-up", "pressed", "disabled"};
  for (int copy = 0; copy < 3; copy++) {
    PX_MOVE(40 + copy * 200, 270);
    PXT_PRINT(labels[copy], int(std::strlen(labels[copy])));
  }
  save_shot("panel.png");

  Bytes chart = chart_font();
  INIT_GRID();   // fills VIEW_LOC, the chart cells' corners
  PX_ERASE();
  show("view.pcx", 0, 0);
  VIEW_CHARS(chart.data());
  prompt("Press any key to continue");
  save_shot("view.png");

  PX_ERASE();
  show("template.pcx", 0, 0);
  VIEW_CHARS(chart.data());
  prompt("Select the character to edit");
  save_shot("template.png");
}

}  // namespace
