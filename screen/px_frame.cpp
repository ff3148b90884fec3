// What the display shows: the framebuffer with the mouse pointer composited in
// (only into the copy being shown, never into the framebuffer itself), as
// colour indices or as 32-bit colours through the palette and colour table.
#include <algorithm>
#include <bit>
#include <cstring>

#include "screen/px_state.h"

using px::g;

namespace {

constexpr int POINTER = 16;  // the pointer image is 16 by 16

// Calls f(x, y, index) for every on-screen pixel of the shown pointer, where
// index is what the display shows there: the screen mask ANDs, the pointer mask
// XORs, so s=1,p=0 keeps the pixel, s=0,p=0 gives 0, s=0,p=1 gives 15 and
// s=1,p=1 inverts the pixel's index.
// Only pixels inside r are visited.
template <typename F>
void for_each_pointer_pixel(F&& f, const px::Rect& r = {0, 0, px::SCREEN_W - 1, px::SCREEN_H - 1}) {
  const px::Mouse& m = g.mouse;
  if (!m.drv || !m.vis) return;
  const int left = m.x - m.hot_x, top = m.y - m.hot_y;
  for (int row = 0; row < POINTER; row++) {
    const int y = top + row;
    if (y < r.y0 || y > r.y1) continue;
    const unsigned screen_mask = m.masks[row], pointer_mask = m.masks[POINTER + row];
    for (int col = 0; col < POINTER; col++) {
      const int x = left + col;
      if (x < r.x0 || x > r.x1) continue;
      const unsigned bit = 0x8000u >> col;
      const unsigned under = g.fb[size_t(y) * px::SCREEN_W + size_t(x)] & 15u;
      const unsigned shown = (under & ((screen_mask & bit) ? 15u : 0u)) ^ ((pointer_mask & bit) ? 15u : 0u);
      f(x, y, shown);
    }
  }
}

// The colours of every pair of neighbouring indices (low nibble the left pixel),
// two 32-bit pixels in memory order; rebuilt only when palette or colour table change.
struct Luts {
  std::array<uint32_t, 16> one{};
  std::array<std::array<uint32_t, 2>, 256> pair{};
};

const Luts& colour_luts() {
  static Luts luts;
  static uint32_t built_for = 0;
  static bool built = false;
  if (!built || built_for != g.colour_serial) {
    for (int i = 0; i < 16; i++) luts.one[size_t(i)] = px::shown_argb(i);
    for (int i = 0; i < 256; i++) luts.pair[size_t(i)] = {luts.one[size_t(i & 15)], luts.one[size_t(i >> 4)]};
    built_for = g.colour_serial;
    built = true;
  }
  return luts;
}

// One row of indices to colours, eight pixels per step: with every index below
// 16, w | w >> 4 puts each even pixel and its right neighbour into one byte.
void convert_row(const uint8_t* src, uint32_t* dst, const Luts& luts) {
  static_assert(px::SCREEN_W % 8 == 0);
  for (int x = 0; x < px::SCREEN_W; x += 8) {
    uint64_t w;
    std::memcpy(&w, src + x, 8);
    w &= 0x0F0F0F0F0F0F0F0Full;
    if constexpr (std::endian::native == std::endian::little) {
      const uint64_t t = w | (w >> 4);
      for (int i = 0; i < 4; i++)
        std::memcpy(dst + x + 2 * i, luts.pair[size_t((t >> (16 * i)) & 0xFF)].data(), 8);
    } else {
      for (int i = 0; i < 8; i++) dst[x + i] = luts.one[src[x + i] & 15];
    }
  }
}

}  // namespace

namespace px {

uint32_t shown_argb(int index) {
  const auto& rgb = g.dac[g.palette[size_t(index & 15)]];
  return 0xFF000000u | uint32_t(level8(rgb[0] & 63)) << 16 | uint32_t(level8(rgb[1] & 63)) << 8 |
         uint32_t(level8(rgb[2] & 63));
}

void compose_indices(uint8_t* out) {
  if (!out) return;
  std::memcpy(out, g.fb.data(), g.fb.size());
  for_each_pointer_pixel([out](int x, int y, unsigned shown) {
    out[size_t(y) * SCREEN_W + size_t(x)] = uint8_t(shown);
  });
}

void compose_indices(uint8_t* out, const Rect& r) {
  if (!out) return;
  const Rect c{std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, SCREEN_W - 1), std::min(r.y1, SCREEN_H - 1)};
  if (c.empty()) return;
  for (int y = c.y0; y <= c.y1; y++) {
    const size_t at = size_t(y) * SCREEN_W + size_t(c.x0);
    std::memcpy(out + at, g.fb.data() + at, size_t(c.x1 - c.x0 + 1));
  }
  for_each_pointer_pixel([out](int x, int y, unsigned shown) { out[size_t(y) * SCREEN_W + size_t(x)] = uint8_t(shown); },
                         c);
}

Rect pointer_rect() {
  const Mouse& m = g.mouse;
  if (!m.drv || !m.vis) return {};
  const int left = m.x - m.hot_x, top = m.y - m.hot_y;
  const Rect r{std::max(left, 0), std::max(top, 0), std::min(left + POINTER - 1, SCREEN_W - 1),
               std::min(top + POINTER - 1, SCREEN_H - 1)};
  return r.empty() ? Rect{} : r;
}

void compose_argb(uint32_t* out, int pitch_pixels) {
  if (!out || pitch_pixels < SCREEN_W) return;
  const Luts& luts = colour_luts();
  for (int y = 0; y < SCREEN_H; y++)
    convert_row(&g.fb[size_t(y) * SCREEN_W], out + size_t(y) * size_t(pitch_pixels), luts);
  for_each_pointer_pixel([&](int x, int y, unsigned shown) {
    out[size_t(y) * size_t(pitch_pixels) + size_t(x)] = luts.one[shown];
  });
}

}  // namespace px
