// Modes, palette, colour table, current colour and erasing the screen.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "screen/backends/backend.h"
#include "screen/px.h"
#include "screen/px_state.h"

using px::g;

namespace {

constexpr int HIGHEST_MODE = 29;
constexpr int MOST_PAGES = 64;

// The BIOS text modes this library knows: 40 and 80 columns, colour and mono.
constexpr bool is_text_mode(int mode) {
  return mode == 0 || mode == 1 || mode == 2 || mode == 3 || mode == 7;
}

// The window system's own words for the last refusal, kept for the program's message.
std::string refusal;

}  // namespace

void px_display_refused(const char* reason) { refusal = reason ? reason : ""; }

const char* PX_TESTMODE_WHY() { return refusal.c_str(); }

int PX_TESTMODE(int mode, int pages) {
  if (mode < 0 || mode > HIGHEST_MODE || pages > MOST_PAGES) return 0;
  if (mode == px::GRAPHICS_MODE) return pages <= 1 && px_backend().has_display() ? 1 : 0;
  // The text screen the run starts in is always there.
  return is_text_mode(mode) && pages <= 1 ? 1 : 0;
}

int PX_GETMODE() { return g.video_mode; }

void PX_SETMODE(int mode) {
  if (mode < 0 || mode > HIGHEST_MODE) return;
  px::reset_for_mode(mode);
  if (mode == px::GRAPHICS_MODE)
    px_backend().open();
  else
    px_backend().close();
}

void PX_RESET() {
  if (!is_text_mode(g.video_mode)) return;
  // A redirected output file must not collect terminal control codes.
  if (!isatty(fileno(stdout))) return;
  std::fputs("\x1b[2J", stdout);
  std::fflush(stdout);
}

void PX_SETTITLE(const char* title) {
  if (title && px_backend().set_title) px_backend().set_title(title);
}

void PX_PALETTE(int number, int color) {
  if (number < 0 || number > 15) return;
  g.palette[size_t(number)] = uint8_t(color);
  g.colour_serial++;
  px::touch();
}

void PX_COLORTABLE(int entry, int red, int green, int blue) {
  if (entry < 0 || entry >= int(g.dac.size())) return;
  g.dac[size_t(entry)] = {uint8_t(red & 63), uint8_t(green & 63), uint8_t(blue & 63)};
  g.colour_serial++;
  px::touch();
}

void PX_SETCOLOR(int color) { g.colorindex = color & 0xFF; }

int PX_GETCOLOR() { return g.colorindex; }

void PX_ERASE() {
  g.fb.fill(0);
  px::touch();
}
