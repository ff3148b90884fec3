#include "screen/px_state.h"

namespace px {

State g;  // the one instance of the library's state

namespace {

// The 16 standard colours a mode set loads into colour table entries 0..15 (levels 0..63).
constexpr std::array<std::array<uint8_t, 3>, 16> STANDARD_COLOURS = {{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

}  // namespace

void reset_for_mode(int mode) {
  g.video_mode = mode;
  g.fb.fill(0);
  g.x_pos = 0;
  g.y_pos = 0;
  g.colorindex = 0;
  g.clip_minx = 0;
  g.clip_maxx = SCREEN_W - 1;
  g.clip_miny = 0;
  g.clip_maxy = SCREEN_H - 1;
  for (int i = 0; i < 16; i++) {
    g.palette[i] = uint8_t(i);
    g.dac[i] = STANDARD_COLOURS[i];
  }
  // The driver forgets the mode: every mouse operation waits for PX_MOUSEINI.
  g.mouse.drv = 0;
  g.mouse.vis = 0;
  reset_pages(mode);
  g.colour_serial++;
  touch();
}

}  // namespace px
