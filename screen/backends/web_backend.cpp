// The browser display: the framebuffer goes through the palette into the page's
// canvas, and the page's pointer and key events and its clock come back. Built
// with Asyncify, so a wait gives the browser its thread back and an idle editor
// sleeps until the next event. The page's side is Module.web (web/pxt_web.js).
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "screen/backends/backend.h"
#include "screen/backends/web.h"
#include "screen/px_state.h"

namespace {

// The PC clock: 1193182 / 65536 ticks per second, about 18.2.
constexpr double TICK_MS = 65536.0 * 1000.0 / 1193182.0;
// A polling loop presents at most this often (a display refresh).
constexpr double POLL_PRESENT_GAP_MS = 16;
// A polling loop (this many queries without a wait) sleeps until the next event
// in each further query, at most this long, so it does not spin a core.
constexpr int POLLS_BEFORE_SLEEP = 16;
constexpr int IDLE_POLL_MS = 16;
// After this many passes of a waiting loop that asked for input, got none and
// drew nothing, a wait sleeps until the next event (at most this long).
constexpr int IDLE_PASSES = 3;
constexpr int IDLE_BLOCK_MS = 1000;

enum Event { NONE = 0, MOVE = 1, BUTTON = 2, KEY = 3, CLOSE = 4, REDRAW = 5, CHAR = 6, WHEEL = 7 };

bool open = false;
bool must_present = true;
uint32_t shown_frame = 0, shown_colours = 0;
px::Rect shown_pointer;
double last_present = 0;
double epoch = 0;
bool epoch_set = false;
int polls_since_wait = 0;
uint32_t frame_at_wait = 0;
// The hook also runs at the first wait, once the font is loaded.
uint64_t events_handled = 0, events_at_wait = 0, events_at_hook = UINT64_MAX;
uint32_t frame_at_hook = 0;
int idle_passes = 0;
void (*step_hook)() = nullptr;
// What the canvas shows, as indices and as its RGBA pixels (the page's ImageData
// looks straight at the latter).
std::array<uint8_t, px::SCREEN_W * px::SCREEN_H> shown{};
std::array<uint32_t, px::SCREEN_W * px::SCREEN_H> rgba{};

// clang-format off
EM_JS(int, web_take, (int* a, int* b), {
  const q = Module.web.events;
  if (!q.length) { Module.web.empties++; return 0; }
  const e = q.shift();
  HEAP32[a >> 2] = e[1];
  HEAP32[b >> 2] = e[2];
  return e[0];
});

// Sleeps until an event comes or ms pass; the browser runs meanwhile.
EM_ASYNC_JS(void, web_sleep, (int ms), {
  Module.web.slept = true;
  await new Promise((resolve) => {
    let timer = 0;
    const done = () => { clearTimeout(timer); Module.web.wake = null; resolve(); };
    if (Module.web.events.length) return done();
    timer = setTimeout(done, ms);
    Module.web.wake = done;
  });
});

// Rectangle x, y, w, h of the RGBA frame at pixels goes onto the canvas.
EM_JS(void, web_put, (const uint32_t* pixels, int x, int y, int w, int h), {
  Module.web.put(HEAPU8, pixels, x, y, w, h);
});

EM_JS(void, web_border, (int r, int g, int b), { Module.web.border(r, g, b); });

EM_ASYNC_JS(int, web_open, (), {
  Module.web.slept = true;
  return await Module.web.open();
});

EM_JS(void, web_close, (), { Module.web.close(); });

EM_JS(void, web_title, (const char* title), { Module.web.title(UTF8ToString(title)); });
// clang-format on

bool frame_changed() {
  return must_present || shown_frame != px::g.frame_serial || shown_colours != px::g.colour_serial;
}

// Converts rectangle r of the composed frame to RGBA; false when no pixel of it changed.
bool convert(const px::Rect& r, bool whole, const std::array<uint32_t, 16>& colour) {
  static std::array<uint8_t, px::SCREEN_W * px::SCREEN_H> next{};
  px::compose_indices(next.data(), r);
  bool changed = whole;
  for (int y = r.y0; y <= r.y1; y++)
    for (int x = r.x0; x <= r.x1; x++) {
      const size_t at = size_t(y) * px::SCREEN_W + size_t(x);
      if (!whole && next[at] == shown[at]) continue;
      shown[at] = next[at];
      rgba[at] = colour[next[at] & 15];
      changed = true;
    }
  return changed;
}

// Shows what changed since the last present: the dirty rectangles and the
// pointer's old and new places; a new palette or a fresh canvas sends it all.
void present() {
  if (!open) return;
  const bool whole = must_present || shown_colours != px::g.colour_serial;
  std::array<px::Rect, px::PRESENT_RECTS> rects;
  const int n = px::rects_to_present(rects, &shown_pointer, whole);
  shown_frame = px::g.frame_serial;
  std::array<uint32_t, 16> colour{};
  for (int i = 0; i < 16; i++) {
    const uint32_t argb = px::shown_argb(i);  // ImageData is R, G, B, A in memory order
    colour[size_t(i)] = 0xFF000000u | ((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF);
  }
  if (whole) {
    const auto& b = px::g.dac[0];
    web_border(px::level8(b[0] & 63), px::level8(b[1] & 63), px::level8(b[2] & 63));
  }
  for (int i = 0; i < n; i++) {
    const px::Rect& r = rects[size_t(i)];
    if (convert(r, whole, colour)) web_put(rgba.data(), r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1);
  }
  shown_colours = px::g.colour_serial;
  must_present = false;
  last_present = emscripten_get_now();
}

void handle(int type, int a, int b) {
  events_handled++;
  switch (type) {
    case MOVE: px_mouse_moved(a, b); break;
    case BUTTON: px_button_changed(a & 3, b); break;
    case KEY: px_key_typed(uint8_t(a), uint8_t(b)); break;
    case CHAR: px_char_typed(uint32_t(a)); break;
    case WHEEL: px_wheel_moved(a); break;
    case CLOSE: px_close_requested(); break;
    case REDRAW: must_present = true; break;
    default: break;
  }
}

bool drain_events() {
  bool any = false;
  int a = 0, b = 0;
  while (const int type = web_take(&a, &b)) {
    handle(type, a, b);
    any = true;
  }
  return any;
}

int64_t ticks_at(double ms) { return int64_t((ms - epoch) / TICK_MS); }
double tick_time(int64_t tick) { return epoch + double(tick) * TICK_MS; }

int has_display() { return 1; }
int has_mouse() { return 1; }
int has_pages() { return 1; }

int open_display() {
  if (open) return 0;
  if (web_open() != 0) {
    px_close_requested();  // the page took the canvas back: the run ends as a closed window's
    return -1;
  }
  open = true;
  must_present = true;
  shown_pointer = {};
  epoch_set = false;
  return 0;
}

void close_display() {
  if (!open) return;
  open = false;
  web_close();
}

// PX_WAITFOR: returns at the n-th tick boundary from now, taking events as they
// come and presenting what changed.
void wait_ticks(int n) {
  if (n <= 0) return;
  // A step may end after the wait that took its last event (a drag's release
  // is seen in the drag's own wait, the font is folded back after it): what
  // was drawn since counts as well.
  if (step_hook && (events_handled != events_at_hook || px::g.frame_serial != frame_at_hook)) {
    events_at_hook = events_handled;
    frame_at_hook = px::g.frame_serial;
    step_hook();
  }
  double deadline = 0;
  if (!epoch_set) {
    // The first boundary falls on the first wait, so the first pass is not a tick late.
    epoch = emscripten_get_now() - TICK_MS;
    epoch_set = true;
    deadline = tick_time(n);
  } else {
    deadline = tick_time(ticks_at(emscripten_get_now()) + n);
  }
  const bool quiet = polls_since_wait > 0 && events_handled == events_at_wait && px::g.frame_serial == frame_at_wait;
  idle_passes = quiet ? idle_passes + 1 : 0;
  bool slept = false;
  for (;;) {
    drain_events();
    const double now = emscripten_get_now();
    if (now >= deadline) break;
    if (frame_changed()) present();
    if (idle_passes >= IDLE_PASSES && !slept && !frame_changed()) {
      const uint64_t before = events_handled;
      web_sleep(IDLE_BLOCK_MS);
      if (drain_events() || events_handled != before) idle_passes = 0;
      deadline = std::max(deadline, tick_time(ticks_at(emscripten_get_now()) + 1));
      slept = true;
      continue;
    }
    web_sleep(std::max(1, int(std::ceil(deadline - now))));
  }
  polls_since_wait = 0;
  events_at_wait = events_handled;
  frame_at_wait = px::g.frame_serial;
}

void poll() {
  polls_since_wait++;
  bool busy = drain_events();
  if (frame_changed() && emscripten_get_now() - last_present >= POLL_PRESENT_GAP_MS) {
    present();
    busy = true;
  }
  if (busy || polls_since_wait <= POLLS_BEFORE_SLEEP) return;
  web_sleep(IDLE_POLL_MS);
}

// The browser keeps its own cursor where the hand put it; the drawn pointer is the program's.
void warp(int, int) {}

void set_title(const char* title) { web_title(title); }

}  // namespace

const PX_BACKEND PX_WEB_BACKEND = {"web", has_display, has_mouse, has_pages, open_display,
                                   close_display, wait_ticks, poll, warp, set_title};

void px_web_set_step_hook(void (*hook)()) { step_hook = hook; }
