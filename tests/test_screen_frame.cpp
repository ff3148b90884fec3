// What the display shows: palette and colour table, and the pointer composited
// over the framebuffer without ever being drawn into it.
#include <vector>

#include "tests/test_screen_fake.h"

using namespace screen_test;

using px::g;

namespace {

std::vector<uint8_t> shown() {
  std::vector<uint8_t> out(size_t(px::SCREEN_W) * px::SCREEN_H);
  px::compose_indices(out.data());
  return out;
}

uint8_t shown_at(const std::vector<uint8_t>& frame, int x, int y) { return frame[size_t(y) * px::SCREEN_W + size_t(x)]; }

std::vector<uint32_t> shown_colours(int pitch = px::SCREEN_W) {
  std::vector<uint32_t> out(size_t(pitch) * px::SCREEN_H, 0x12345678u);
  px::compose_argb(out.data(), pitch);
  return out;
}

// A pointer of one row whose first four pixels are the four mask combinations;
// every other pixel of the image is transparent (s=1, p=0).
void four_combinations_pointer(int hot_x, int hot_y) {
  uint16_t masks[32];
  for (auto& m : masks) m = 0;
  for (int row = 0; row < 16; row++) masks[row] = 0xFFFF;
  masks[0] = 0x9FFF;   // s: 1 0 0 1 1 1 ...
  masks[16] = 0x3000;  // p: 0 0 1 1 0 0 ...
  PX_MOUSEPTR(masks, hot_x, hot_y);
}

constexpr uint32_t argb(int r, int g_, int b) {
  return 0xFF000000u | uint32_t(px::level8(r)) << 16 | uint32_t(px::level8(g_)) << 8 | uint32_t(px::level8(b));
}

}  // namespace

TEST_F(PxScreen, StandardColoursShowAsTheirLevels) {
  const uint32_t want[16] = {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA,
                             0xFFAA5500, 0xFFAAAAAA, 0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
                             0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};
  for (int i = 0; i < 16; i++) EXPECT_EQ(px::shown_argb(i), want[i]) << i;
}

TEST_F(PxScreen, PointerMasksAndWithTheScreenThenXor) {
  PX_SETCOLOR(5);
  PX_RECT(0, 639, 0, 479);
  four_combinations_pointer(0, 0);
  PX_MOUSEMOV(100, 100);
  PX_MOUSEVIS(1);
  const auto frame = shown();
  struct Case { int col; uint8_t want; const char* what; };
  const Case cases[] = {{0, 5, "s=1 p=0 keeps"}, {1, 0, "s=0 p=0 black"}, {2, 15, "s=0 p=1 colour 15"},
                        {3, 10, "s=1 p=1 inverts"}, {4, 5, "rest transparent"}};
  for (const Case& c : cases) EXPECT_EQ(shown_at(frame, 100 + c.col, 100), c.want) << c.what;
  // The framebuffer itself never holds the pointer.
  for (int col = 0; col < 4; col++) EXPECT_EQ(PX_GETPIXEL(100 + col, 100), 5);
  EXPECT_EQ(frame, shown() /* composing twice changes nothing */);
}

TEST_F(PxScreen, HotSpotSitsAtThePointerPosition) {
  four_combinations_pointer(2, 0);   // image column 2 (colour 15) is the hot spot
  PX_MOUSEMOV(300, 200);
  PX_MOUSEVIS(1);
  auto frame = shown();
  EXPECT_EQ(shown_at(frame, 300, 200), 15);
  EXPECT_EQ(shown_at(frame, 299, 200), 0);
  // The hot spot may lie outside the image; the image then sits beside the pointer.
  four_combinations_pointer(-5, 3);
  frame = shown();
  EXPECT_EQ(shown_at(frame, 307, 197), 15);
}

TEST_F(PxScreen, HiddenPointerShowsTheFramebufferAsIs) {
  PX_SETCOLOR(3);
  PX_RECT(0, 639, 0, 479);
  PX_MOUSEVIS(1);
  PX_MOUSEVIS(0);
  EXPECT_EQ(shown(), std::vector<uint8_t>(g.fb.begin(), g.fb.end()));
}

TEST_F(PxScreen, PointerIsClippedAtTheScreenEdges) {
  PX_MOUSEVIS(1);
  uint16_t solid[32];
  for (int i = 0; i < 16; i++) solid[i] = 0, solid[16 + i] = 0xFFFF;   // all colour 15
  PX_MOUSEPTR(solid, 8, 8);
  struct Case { int x, y, visible; };
  const Case cases[] = {{320, 240, 256}, {0, 0, 8 * 8}, {639, 479, 9 * 9}, {639, 0, 9 * 8}, {3, 240, 11 * 16}};
  for (const Case& c : cases) {
    PX_MOUSEMOV(c.x, c.y);
    int n = 0;
    for (uint8_t v : shown()) n += v == 15;
    EXPECT_EQ(n, c.visible) << c.x << "," << c.y;
    const auto colours = shown_colours();
    int white = 0;
    for (uint32_t v : colours) white += v == 0xFFFFFFFFu;
    EXPECT_EQ(white, c.visible) << c.x << "," << c.y;
  }
}

TEST_F(PxScreen, PaletteRecoloursPixelsAndThePointerAtOnce) {
  PX_SETCOLOR(15);
  PX_RECT(0, 9, 0, 9);
  four_combinations_pointer(0, 0);
  PX_MOUSEMOV(200, 200);
  PX_MOUSEVIS(1);
  const uint32_t white = 0xFFFFFFFF, light_green = argb(21, 63, 21);
  struct Step { int entry, colour; uint32_t want; };
  const Step steps[] = {{15, 10, light_green}, {15, 14, argb(63, 63, 21)}, {15, 15, white}};
  for (const Step& s : steps) {
    const uint32_t serial = g.frame_serial;
    PX_PALETTE(s.entry, s.colour);
    EXPECT_NE(g.frame_serial, serial);
    const auto colours = shown_colours();
    EXPECT_EQ(colours[5 * px::SCREEN_W + 5], s.want) << "drawn pixel";
    EXPECT_EQ(colours[200 * px::SCREEN_W + 202], s.want) << "white of the pointer";
    EXPECT_EQ(px::shown_argb(15), s.want);
  }
  // A picture's own colours reach what is shown, too.
  PX_COLORTABLE(15, 0, 0, 63);
  EXPECT_EQ(shown_colours()[5 * px::SCREEN_W + 5], argb(0, 0, 63));
  PX_PALETTE(6, 15);
  EXPECT_EQ(px::shown_argb(6), argb(0, 0, 63));
}

TEST_F(PxScreen, ColourFrameKeepsToItsPitch) {
  PX_SETCOLOR(1);
  PX_RECT(0, 639, 0, 479);
  const int pitch = px::SCREEN_W + 7;
  const auto colours = shown_colours(pitch);
  for (int y : {0, 239, 479}) {
    EXPECT_EQ(colours[size_t(y) * pitch + 639], 0xFF0000AAu);
    EXPECT_EQ(colours[size_t(y) * pitch + 640], 0x12345678u) << "padding of row " << y;
  }
}

// The backends present only when the serials move, so every change of what
// the display shows must move them, and a query must not.
TEST_F(PxScreen, ChangesOfWhatIsShownMarkTheFrame) {
  static const uint16_t arrow[32] = {};
  std::vector<unsigned char> map(8, 0xFF);
  ASSERT_EQ(PX_ALLOCCMS(8), 0);
  struct Case { const char* what; void (*op)(const unsigned char*); bool frame, colours; };
  const Case cases[] = {
      {"rect", [](const unsigned char*) { PX_RECT(1, 2, 1, 2); }, true, false},
      {"point", [](const unsigned char*) { PX_POINT(3, 3); }, true, false},
      {"draw", [](const unsigned char*) { PX_MOVE(0, 0); PX_DRAW(5, 0); }, true, false},
      {"dash", [](const unsigned char*) { PX_MOVE(0, 0); PX_DASH(0, 5, 0xAAAA); }, true, false},
      {"drawmap", [](const unsigned char* m) { PX_MOVE(0, 10); PX_DRAWMAP(m, 1, 8); }, true, false},
      {"erase", [](const unsigned char*) { PX_ERASE(); }, true, false},
      {"copy into the screen", [](const unsigned char*) { PX_COPYPAGE(8, 0); }, true, false},
      {"palette", [](const unsigned char*) { PX_PALETTE(6, 15); }, true, true},
      {"colour table", [](const unsigned char*) { PX_COLORTABLE(1, 2, 3, 4); }, true, true},
      {"show pointer", [](const unsigned char*) { PX_MOUSEVIS(1); }, true, false},
      {"move shown pointer", [](const unsigned char*) { PX_MOUSEMOV(10, 10); }, true, false},
      {"mouse moved", [](const unsigned char*) { px_mouse_moved(20, 20); }, true, false},
      {"shape of shown pointer", [](const unsigned char*) { PX_MOUSEPTR(arrow, 1, 1); }, true, false},
      {"hide pointer", [](const unsigned char*) { PX_MOUSEVIS(0); }, true, false},
      {"hide it again", [](const unsigned char*) { PX_MOUSEVIS(0); }, false, false},
      {"mouse moved while hidden", [](const unsigned char*) { px_mouse_moved(30, 30); }, false, false},
      {"copy off the screen", [](const unsigned char*) { PX_COPYPAGE(0, 8); }, false, false},
      {"read a pixel", [](const unsigned char*) { (void)PX_GETPIXEL(1, 1); }, false, false},
      {"draw off the screen", [](const unsigned char*) { PX_POINT(-1, -1); PX_RECT(700, 800, 0, 5); }, false, false},
  };
  for (const Case& c : cases) {
    const uint32_t frame = g.frame_serial, colours = g.colour_serial;
    c.op(map.data());
    EXPECT_EQ(g.frame_serial != frame, c.frame) << c.what;
    EXPECT_EQ(g.colour_serial != colours, c.colours) << c.what;
  }
}
