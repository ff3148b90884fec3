// What the display shows: palette and colour table, and the pointer composited
// over the framebuffer without ever being drawn into it.
#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "tests/test_screen_fake.h"

using namespace screen_test;

using px::g;

namespace {

// Every call composes afresh into a new buffer, one colour index per byte with rows back to back,
// so a frame kept from an earlier call stays as it was and two can be compared.
std::vector<uint8_t> shown() {
  std::vector<uint8_t> out(size_t(px::SCREEN_W) * px::SCREEN_H);
  px::compose_indices(out.data());
  return out;
}

uint8_t shown_at(const std::vector<uint8_t>& frame, int x, int y) { return frame[size_t(y) * px::SCREEN_W + size_t(x)]; }

// The pitch counts pixels, not bytes. The fill value has 0x12 in its top byte where the expected
// colours have 0xFF, so a cell that compose_argb left alone can be told from a composed one.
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
  // The first sixteen words hold s and the last sixteen p, one word per row, with the top bit as
  // the leftmost pixel. 0x9FFF is 1001 1111 1111 1111, which clears columns 1 and 2, and 0x3000
  // sets columns 2 and 3.
  masks[0] = 0x9FFF;   // s: 1 0 0 1 1 1 ...
  masks[16] = 0x3000;  // p: 0 0 1 1 0 0 ...
  PX_MOUSEPTR(masks, hot_x, hot_y);
}

// Takes levels of 0 to 63 and widens each through px::level8, so 21 becomes 0x55 and 63 becomes
// 0xFF. The underscore in g_ keeps the parameter from hiding px::g.
constexpr uint32_t argb(int r, int g_, int b) {
  return 0xFF000000u | uint32_t(px::level8(r)) << 16 | uint32_t(px::level8(g_)) << 8 | uint32_t(px::level8(b));
}

}  // namespace

TEST_F(PxScreen, StandardColoursShowAsTheirLevels) {
  // Entry 6 breaks the pattern of its neighbours: its green is 0x55 and not 0xAA, which makes it
  // brown instead of dark yellow.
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
  // Each result is (5 AND s) XOR p, with the mask bit spread over all four colour bits. Column 1
  // gives 0, column 2 gives 0 XOR 15 = 15, and column 3 gives 5 XOR 15 = 10.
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
  // The image starts at x = 300 - 2 = 298, so column 2 falls on 300 and the black column 1 on 299.
  EXPECT_EQ(shown_at(frame, 300, 200), 15);
  EXPECT_EQ(shown_at(frame, 299, 200), 0);
  // The hot spot may lie outside the image; the image then sits beside the pointer.
  four_combinations_pointer(-5, 3);
  frame = shown();
  // With the hot spot at (-5, 3) the image starts at x = 300 + 5 = 305 and y = 200 - 3 = 197,
  // which puts column 2 at 307.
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
  // With s all zero and p all ones, every pointer pixel is 15 whatever lies beneath. The mode set
  // left the screen at 0, so counting 15s counts just the visible part of the pointer.
  for (int i = 0; i < 16; i++) solid[i] = 0, solid[16 + i] = 0xFFFF;   // all colour 15
  PX_MOUSEPTR(solid, 8, 8);
  struct Case { int x, y, visible; };
  // The image covers x - 8 to x + 7, and likewise for y. At 0 that leaves columns 0 to 7, which is
  // 8; at 639 it leaves 631 to 639, which is 9; at x = 3 it leaves 0 to 10, which is 11 columns of
  // 16 rows.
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
  // Each step points palette entry 15 at another slot of the colour table while the stored pixels
  // stay 15. The last step points it back at slot 15, which the colour table change after the loop
  // relies on.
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
  // A pixel value goes through the palette to a colour table slot. Entry 6 now leads to slot 15,
  // which was just set to blue, so it shows blue as well.
  PX_PALETTE(6, 15);
  EXPECT_EQ(px::shown_argb(6), argb(0, 0, 63));
}

TEST_F(PxScreen, ColourFrameKeepsToItsPitch) {
  PX_SETCOLOR(1);
  PX_RECT(0, 639, 0, 479);
  // Seven spare cells follow the 640 pixels of each row, so row y starts at y * 647 and its cells
  // 640 to 646 must keep the fill value.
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
  // A copy to or from a page that is not allocated does nothing, so without page 8 the copy into
  // the screen would leave the serial where it was.
  ASSERT_EQ(PX_ALLOCCMS(8), 0);
  // The operation is a plain function pointer, so its lambdas cannot capture; the bitmap reaches
  // them as an argument instead.
  struct Case { const char* what; void (*op)(const unsigned char*); bool frame, colours; };
  // The cases share one state and depend on their order: the pointer must be shown before it is
  // moved or reshaped, and hidden before it is hidden again. The current colour is still 0 on an
  // erased screen, so the first drawing cases also show that the serial moves even when the pixels
  // written keep their value.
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

namespace {

// Every framebuffer pixel that changed lies in one of the dirty rectangles.
int uncovered(const std::vector<uint8_t>& before, const std::array<px::Rect, px::DIRTY_RECTS>& rects, int n) {
  int missed = 0;
  for (int y = 0; y < px::SCREEN_H; y++)
    for (int x = 0; x < px::SCREEN_W; x++) {
      // Only pixels whose value differs are looked up, so one redrawn in the colour it already had
      // does not count as missed.
      if (before[size_t(y) * px::SCREEN_W + size_t(x)] == g.fb[size_t(y) * px::SCREEN_W + size_t(x)]) continue;
      bool in = false;
      for (int i = 0; i < n && !in; i++) {
        const px::Rect& r = rects[size_t(i)];
        in = x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
      }
      missed += !in;
    }
  return missed;
}

// Both corners belong to a rectangle, hence the + 1 on each side. Overlapping parts are counted
// once per rectangle, so the sum is never less than the area really covered.
long covered_area(const std::array<px::Rect, px::DIRTY_RECTS>& rects, int n) {
  long a = 0;
  for (int i = 0; i < n; i++) a += long(rects[size_t(i)].x1 - rects[size_t(i)].x0 + 1) * (rects[size_t(i)].y1 - rects[size_t(i)].y0 + 1);
  return a;
}

}  // namespace

// The backend sends only the dirty rectangles to the window, so every drawing
// operation must mark what it changed, and no more than a little around it.
TEST_F(PxScreen, DirtyRectanglesHoldEveryChangedPixel) {
  std::vector<unsigned char> map(3 * 8);
  for (size_t i = 0; i < map.size(); i++) map[i] = uint8_t(i * 53 + 1);
  const uint8_t row[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(PX_ALLOCCMS(8), 0);
  // Colour 9 differs from the 3 that fills the screen before each case, so copying this page in
  // changes every pixel.
  std::memset(g.pages[8].data, 9, size_t(px::SCREEN_W) * px::SCREEN_H);
  struct Case {
    const char* what;
    std::function<void()> op;
    long most_area;  // of the rectangles marked
  };
  // The areas are what is left after clipping. The rectangle over the edges keeps x 630 to 639 and
  // y 0 to 2, so 10 * 3; the dash runs from y 60 to 396, so 337; the bitmap is 3 bytes or 24
  // pixels wide, and starting at -9 leaves 15 columns.
  const Case cases[] = {
      {"rect", [] { PX_RECT(10, 13, 20, 23); }, 16},
      {"rect over the edges", [] { PX_RECT(630, 700, -5, 2); }, 10 * 3},
      {"point", [] { PX_POINT(5, 7); }, 1},
      {"point off the screen", [] { PX_POINT(-1, 7); }, 0},
      {"line", [] { PX_MOVE(600, 470); PX_DRAW(700, 490); }, 40 * 10},
      {"steep line", [] { PX_MOVE(3, 0); PX_DRAW(9, 479); }, 7 * 480},
      {"dash", [] { PX_MOVE(176, 60); PX_DASH(176, 396, 0xAAAA); }, 337},
      {"dash of one point", [] { PX_MOVE(50, 50); PX_DASH(50, 50, 0x8000); }, 1},
      {"drawmap", [&] { PX_MOVE(60, 107); PX_DRAWMAP(map.data(), 3, 8); }, 24 * 8},
      {"drawmap over the left edge", [&] { PX_MOVE(-9, 7); PX_DRAWMAP(map.data(), 3, 8); }, 15 * 8},
      {"row", [&] { PX_PUTROW(637, 479, row, 5); }, 3},
      {"erase", [] { PX_ERASE(); }, 640L * 480},
      {"copy into the screen", [] { PX_COPYPAGE(8, 0); }, 640L * 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PX_SETCOLOR(3);
    PX_RECT(0, 639, 0, 479);
    PX_SETCOLOR(12);
    std::array<px::Rect, px::DIRTY_RECTS> rects;
    // Filling the screen marked it dirty too. Those rectangles are taken and dropped here, so that
    // the next take returns only what the operation itself marked.
    px::take_dirty(rects);
    const std::vector<uint8_t> before(g.fb.begin(), g.fb.end());
    c.op();
    const int n = px::take_dirty(rects);
    EXPECT_EQ(uncovered(before, rects, n), 0);
    EXPECT_LE(covered_area(rects, n), c.most_area);
    EXPECT_EQ(px::take_dirty(rects), 0) << "taking them starts afresh";
  }
}

// More scattered changes than rectangles: they merge, and still hold every
// changed pixel; the pointer marks no rectangle (the backend adds its places).
TEST_F(PxScreen, DirtyRectanglesMergeWhenThereAreMany) {
  std::array<px::Rect, px::DIRTY_RECTS> rects;
  px::take_dirty(rects);
  const std::vector<uint8_t> before(g.fb.begin(), g.fb.end());
  PX_SETCOLOR(7);
  for (int i = 0; i < 40; i++) PX_POINT((i * 97) % 640, (i * 61) % 480);
  int n = px::take_dirty(rects);
  EXPECT_LE(n, px::DIRTY_RECTS);
  EXPECT_EQ(uncovered(before, rects, n), 0);
  // A painted grid cell and the readout far from it stay two small rectangles.
  PX_RECT(300, 303, 200, 203);
  PX_RECT(560, 600, 28, 40);
  n = px::take_dirty(rects);
  EXPECT_EQ(n, 2);
  // The cell is 4 by 4, and the readout covers x 560 to 600 and y 28 to 40, so 41 by 13. The sum
  // holds only if neither rectangle grew and the two were not merged.
  EXPECT_EQ(covered_area(rects, n), 16 + 41 * 13);
  PX_MOUSEVIS(1);
  PX_MOUSEMOV(100, 100);
  EXPECT_EQ(px::take_dirty(rects), 0);
  EXPECT_EQ(px::pointer_rect().x0, 100 - g.mouse.hot_x);
}

// Composing a rectangle gives exactly the full frame's pixels there, pointer
// included, and writes nothing outside it.
TEST_F(PxScreen, ComposingARectangleMatchesTheWholeFrame) {
  // Row y gets colour y mod 16, so neighbouring rows differ and a part composed one row too high
  // or too low does not match.
  for (int y = 0; y < px::SCREEN_H; y++) {
    PX_SETCOLOR(y);
    PX_RECT(0, 639, y, y);
  }
  four_combinations_pointer(2, 0);
  PX_MOUSEMOV(1, 300);  // the image hangs over the left edge
  PX_MOUSEVIS(1);
  const auto whole = shown();
  const px::Rect p = px::pointer_rect();
  EXPECT_EQ(p.x0, 0);
  // The image starts at 1 - 2 = -1 and ends at 14. The pointer rectangle is clipped to the screen,
  // so it runs from 0 to 14.
  EXPECT_EQ(p.x1, 14);
  EXPECT_EQ(p.y0, 300);
  EXPECT_EQ(p.y1, 315);
  // The first rectangle cuts through the pointer, the second is a single pixel under it, and the
  // third runs past the right edge and must be clipped there.
  for (const px::Rect r : {px::Rect{0, 295, 3, 305}, px::Rect{2, 300, 2, 300}, px::Rect{600, 0, 700, 10}}) {
    std::vector<uint8_t> part(whole.size(), 0xEE);
    px::compose_indices(part.data(), r);
    int bad = 0;
    for (int y = 0; y < px::SCREEN_H; y++)
      for (int x = 0; x < px::SCREEN_W; x++) {
        const bool in = x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
        // The part has the size of a whole frame and is addressed by screen position, not from the
        // rectangle's corner. 0xEE is no colour index, so a write outside the rectangle shows up.
        bad += shown_at(part, x, y) != (in ? shown_at(whole, x, y) : 0xEE);
      }
    EXPECT_EQ(bad, 0) << r.x0 << "," << r.y0;
  }
  PX_MOUSEVIS(0);
  EXPECT_TRUE(px::pointer_rect().empty());
}
