// What the display shows: the framebuffer with the mouse pointer composited in
// (only into the copy being shown, never into the framebuffer itself), as
// colour indices or as 32-bit colours through the palette and colour table.
#include <cstring>

#include "screen/px_state.h"

using px::g;

namespace {

constexpr int POINTER = 16;  // the pointer image is 16 by 16

// Calls f(x, y, index) for every on-screen pixel of the shown pointer, where
// index is what the display shows there: the screen mask ANDs, the pointer mask
// XORs, so s=1,p=0 keeps the pixel, s=0,p=0 gives 0, s=0,p=1 gives 15 and
// s=1,p=1 inverts the pixel's index.
template <typename F>
void for_each_pointer_pixel(F&& f) {
  const px::Mouse& m = g.mouse;
  if (!m.drv || !m.vis) return;
  const int left = m.x - m.hot_x, top = m.y - m.hot_y;
  for (int row = 0; row < POINTER; row++) {
    const int y = top + row;
    if (y < 0 || y >= px::SCREEN_H) continue;
    const unsigned screen_mask = m.masks[row], pointer_mask = m.masks[POINTER + row];
    for (int col = 0; col < POINTER; col++) {
      const int x = left + col;
      if (x < 0 || x >= px::SCREEN_W) continue;
      const unsigned bit = 0x8000u >> col;
      const unsigned under = g.fb[size_t(y) * px::SCREEN_W + size_t(x)] & 15u;
      const unsigned shown = (under & ((screen_mask & bit) ? 15u : 0u)) ^ ((pointer_mask & bit) ? 15u : 0u);
      f(x, y, shown);
    }
  }
}

// The 16 colours the indices show, rebuilt only when palette or colour table change.
const std::array<uint32_t, 16>& colour_lut() {
  static std::array<uint32_t, 16> lut{};
  static uint32_t built_for = 0;
  static bool built = false;
  if (!built || built_for != g.colour_serial) {
    for (int i = 0; i < 16; i++) lut[size_t(i)] = px::shown_argb(i);
    built_for = g.colour_serial;
    built = true;
  }
  return lut;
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

void compose_argb(uint32_t* out, int pitch_pixels) {
  if (!out || pitch_pixels < SCREEN_W) return;
  const auto& lut = colour_lut();
  const uint8_t* src = g.fb.data();
  for (int y = 0; y < SCREEN_H; y++) {
    uint32_t* dst = out + size_t(y) * size_t(pitch_pixels);
    const uint8_t* row = src + size_t(y) * SCREEN_W;
    for (int x = 0; x < SCREEN_W; x++) dst[x] = lut[row[x] & 15];
  }
  for_each_pointer_pixel([&](int x, int y, unsigned shown) {
    out[size_t(y) * size_t(pitch_pixels) + size_t(x)] = lut[shown];
  });
}

}  // namespace px
