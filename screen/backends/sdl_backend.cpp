// The real window: SDL2 shows the framebuffer and brings mouse, keyboard,
// window closing and the 18.2 Hz clock to the graphics library.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "icon_ink.h"
#include "screen/backends/backend.h"
#include "screen/icon.h"
#include "screen/px_state.h"
#include "screen/px_utf8.h"

namespace {

using Clock = std::chrono::steady_clock;

// The PC clock: 1193182 / 65536 ticks per second, about 18.2.
constexpr double TICK_SECONDS = 65536.0 / 1193182.0;
// A polling loop presents at most this often (a display refresh); a waiting one presents every change.
constexpr auto POLL_PRESENT_GAP = std::chrono::milliseconds(16);
// A polling loop (this many queries without a wait) sleeps this long for an
// event in each further query, so it does not spin a core; the few queries of
// a loop that waits between them never sleep.
constexpr int POLLS_BEFORE_SLEEP = 16;
constexpr int IDLE_POLL_MS = 1;
// SDL's event queue is filled from the X connection (a pump) at most this often.
constexpr auto PUMP_GAP = std::chrono::milliseconds(1);
// After this many passes of a waiting loop that asked for input, got none and
// drew nothing, a wait blocks until the next event, so an idle editor sleeps;
// at most this long, so anything outside SDL (a stop flag) is still seen.
constexpr int IDLE_PASSES = 3;
constexpr int IDLE_BLOCK_MS = 1000;

int video_state = 0;            // 0 untried, 1 video ready, -1 no display
SDL_Window* window = nullptr;   // created by open, destroyed by close
// Drawn into when the window's surface is not 32 bits a pixel, then blitted
// onto it (SDL converts); else unused.
SDL_Surface* shadow = nullptr;
uint32_t shown_colours = 0;     // colour serial of the frame last presented
uint32_t shown_frame = 0;       // frame serial of the frame last presented
bool must_present = true;       // the window lost its picture (exposed, resized) or shows none yet
// What the window shows, as colour indices with the pointer composited in: a
// redraw that changed no pixel (the same dot painted again, the pointer hidden
// and shown) is not presented again. next_shown holds the frame being composed.
std::array<uint8_t, px::SCREEN_W * px::SCREEN_H> shown{}, next_shown{};
px::Rect shown_pointer;         // where the pointer was when last presented
const SDL_Surface* shown_surface = nullptr;  // the window surface last presented into (SDL owns it)
int shown_w = 0, shown_h = 0;
Clock::time_point last_present{};
Clock::time_point last_pump{};
Clock::time_point epoch{};      // tick 0 of the clock
bool epoch_set = false;
int polls_since_wait = 0;       // queries since the last wait ended
// Taken at the end of each wait, to tell an idle pass of a waiting loop.
uint32_t frame_at_wait = 0;
uint64_t events_handled = 0, events_at_wait = 0;
int idle_passes = 0;
// The motion events our own warps will cause, to be dropped when they arrive;
// a warp onto the spot the cursor already is causes none, hence the time limit.
// Several are kept: the echo of one warp may arrive after the next warp.
constexpr auto WARP_ECHO_WAIT = std::chrono::milliseconds(250);
struct Warp {
  int x = 0, y = 0;
  Clock::time_point at{};
  bool pending = false;
};
std::array<Warp, 4> warps;
size_t next_warp = 0;

// True when (x, y) is the echo of a warp not yet seen; that warp is then done.
bool warp_echo(int x, int y) {
  const Clock::time_point now = Clock::now();
  for (Warp& w : warps) {
    if (w.pending && now - w.at > WARP_ECHO_WAIT) w.pending = false;
    if (w.pending && w.x == x && w.y == y) {
      w.pending = false;
      return true;
    }
  }
  return false;
}
// SDL turns SIGINT and SIGTERM into a quit event; SIGHUP (the terminal closed)
// ends the run the same way, through this flag.
volatile std::sig_atomic_t hangup = 0;

void on_hangup(int) { hangup = 1; }

int64_t ticks_now(Clock::time_point t) {
  return int64_t(std::chrono::duration<double>(t - epoch).count() / TICK_SECONDS);
}

Clock::time_point tick_time(int64_t tick) {
  return epoch + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(tick) * TICK_SECONDS));
}

bool frame_changed() {
  return must_present || shown_frame != px::g.frame_serial || shown_colours != px::g.colour_serial;
}

// Where the picture lies in the window surface: a whole scale of at least 1,
// centred (letterboxed), in surface pixels; the offsets are negative when the
// window is smaller than the picture, which is then cut on every side.
struct Placement {
  int scale = 1, ox = 0, oy = 0, w = 0, h = 0;  // w, h: the surface
};

Placement place(int w, int h) {
  Placement p;
  p.w = w;
  p.h = h;
  p.scale = std::max(1, std::min(w / px::SCREEN_W, h / px::SCREEN_H));
  p.ox = (w - px::SCREEN_W * p.scale) / 2;
  p.oy = (h - px::SCREEN_H * p.scale) / 2;
  return p;
}

// The placement in the window's surface, and the window's size in points
// (what events and warps use; more pixels than points on a high-DPI screen).
Placement window_placement(int* points_w = nullptr, int* points_h = nullptr) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  const SDL_Surface* s = SDL_GetWindowSurface(window);
  const int pw = s ? s->w : w, ph = s ? s->h : h;
  if (points_w) *points_w = std::max(w, 1);
  if (points_h) *points_h = std::max(h, 1);
  return place(pw, ph);
}

// Picture pixel under window point (x, y); outside the picture it lies beyond
// the edges, and the driver clamps it.
std::pair<int, int> picture_point(int x, int y) {
  int w = 1, h = 1;
  const Placement p = window_placement(&w, &h);
  const auto floor_div = [](int64_t a, int64_t b) { return int((a >= 0 ? a : a - b + 1) / b); };
  return {floor_div(int64_t(x) * p.w / w - p.ox, p.scale), floor_div(int64_t(y) * p.h / h - p.oy, p.scale)};
}

// The 16 colours as pixel values of the surface being drawn; rebuilt with the palette.
std::array<uint32_t, 16> colour_values(const SDL_PixelFormat* f) {
  std::array<uint32_t, 16> v{};
  for (int i = 0; i < 16; i++) {
    const uint32_t argb = px::shown_argb(i);
    v[size_t(i)] = SDL_MapRGB(f, uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb));
  }
  return v;
}

// Draws picture rectangle r of the shown frame into the 32-bit surface s at the
// placement's scale (each pixel a scale x scale block), clipped to the surface.
// The window rectangle drawn, empty when none of it shows.
SDL_Rect draw_scaled(SDL_Surface* s, const Placement& p, const px::Rect& r, const std::array<uint32_t, 16>& colour) {
  const int k = p.scale;
  const int dx0 = std::max(p.ox + r.x0 * k, 0), dx1 = std::min(p.ox + (r.x1 + 1) * k, s->w);
  const int dy0 = std::max(p.oy + r.y0 * k, 0), dy1 = std::min(p.oy + (r.y1 + 1) * k, s->h);
  if (dx0 >= dx1 || dy0 >= dy1) return SDL_Rect{0, 0, 0, 0};
  static std::vector<uint32_t> line;  // one scaled row of the picture
  const int cols = r.x1 - r.x0 + 1;
  if (line.size() < size_t(cols) * size_t(k)) line.resize(size_t(cols) * size_t(k));
  const int first = dx0 - (p.ox + r.x0 * k);  // scaled columns cut off on the left
  auto* base = static_cast<uint8_t*>(s->pixels);
  for (int y = r.y0; y <= r.y1; y++) {
    const int top = p.oy + y * k;
    if (top + k <= dy0 || top >= dy1) continue;
    const uint8_t* in = &shown[size_t(y) * px::SCREEN_W + size_t(r.x0)];
    uint32_t* out = line.data();
    if (k == 1) {
      for (int x = 0; x < cols; x++) out[x] = colour[in[x] & 15];
    } else if (k == 2) {
      for (int x = 0; x < cols; x++) out[2 * x] = out[2 * x + 1] = colour[in[x] & 15];
    } else {
      for (int x = 0; x < cols; x++) std::fill_n(out + size_t(x) * size_t(k), k, colour[in[x] & 15]);
    }
    for (int row = std::max(top, dy0); row < std::min(top + k, dy1); row++)
      std::memcpy(base + size_t(row) * size_t(s->pitch) + size_t(dx0) * 4, line.data() + first,
                  size_t(dx1 - dx0) * 4);
  }
  return SDL_Rect{dx0, dy0, dx1 - dx0, dy1 - dy0};
}

// The window surface bands around the picture, in the colour of colour table entry 0.
int fill_borders(SDL_Surface* s, const Placement& p, SDL_Rect* out) {
  const auto& border = px::g.dac[0];
  const uint32_t c = SDL_MapRGB(s->format, uint8_t(px::level8(border[0] & 63)), uint8_t(px::level8(border[1] & 63)),
                                uint8_t(px::level8(border[2] & 63)));
  const int pw = px::SCREEN_W * p.scale, ph = px::SCREEN_H * p.scale;
  const SDL_Rect bands[4] = {{0, 0, p.w, p.oy},
                             {0, p.oy + ph, p.w, p.h - (p.oy + ph)},
                             {0, p.oy, p.ox, ph},
                             {p.ox + pw, p.oy, p.w - (p.ox + pw), ph}};
  int n = 0;
  for (const SDL_Rect& b : bands) {
    if (b.w <= 0 || b.h <= 0) continue;
    SDL_FillRect(s, &b, c);
    out[n++] = b;
  }
  return n;
}

// True when rows y0..y1, columns x0..x1 of the composed frame differ from the shown one.
bool differs(const px::Rect& r) {
  for (int y = r.y0; y <= r.y1; y++) {
    const size_t at = size_t(y) * px::SCREEN_W + size_t(r.x0);
    if (std::memcmp(&next_shown[at], &shown[at], size_t(r.x1 - r.x0 + 1)) != 0) return true;
  }
  return false;
}

void keep(const px::Rect& r) {
  for (int y = r.y0; y <= r.y1; y++) {
    const size_t at = size_t(y) * px::SCREEN_W + size_t(r.x0);
    std::memcpy(&shown[at], &next_shown[at], size_t(r.x1 - r.x0 + 1));
  }
}

// Shows what changed since the last present: the framebuffer's dirty
// rectangles and the pointer's old and new places, each composed, compared with
// what the window shows, scaled into the window surface and sent on its own.
// A new colour, a lost picture or a new window size send the whole window.
void present() {
  if (!window) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return;
  const Placement p = place(surface->w, surface->h);
  const bool direct = surface->format->BytesPerPixel == 4;
  if (!direct && (!shadow || shadow->w != surface->w || shadow->h != surface->h)) {
    if (shadow) SDL_FreeSurface(shadow);
    shadow = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
    if (!shadow) return;
    must_present = true;
  }
  SDL_Surface* canvas = direct ? surface : shadow;
  // A new surface (resized, full screen) holds nothing of ours.
  if (surface != shown_surface || surface->w != shown_w || surface->h != shown_h) must_present = true;
  shown_surface = surface, shown_w = surface->w, shown_h = surface->h;
  const bool whole = must_present || shown_colours != px::g.colour_serial;

  std::array<px::Rect, px::PRESENT_RECTS> rects;
  const int n = px::rects_to_present(rects, &shown_pointer, whole);
  shown_frame = px::g.frame_serial;

  std::array<SDL_Rect, px::DIRTY_RECTS + 6> sent;
  int sent_n = 0;
  if (SDL_MUSTLOCK(canvas) && SDL_LockSurface(canvas) != 0) {
    must_present = true;  // the rectangles taken are lost: all of it next time
    return;
  }
  const std::array<uint32_t, 16> colour = colour_values(canvas->format);
  if (whole) sent_n = fill_borders(canvas, p, sent.data());
  for (int i = 0; i < n; i++) {
    const px::Rect& r = rects[size_t(i)];
    px::compose_indices(next_shown.data(), r);
    if (!whole && !differs(r)) continue;
    keep(r);
    const SDL_Rect d = draw_scaled(canvas, p, r, colour);
    if (d.w > 0) sent[size_t(sent_n++)] = d;
  }
  if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);
  shown_colours = px::g.colour_serial;
  must_present = false;
  if (sent_n == 0) return;
  if (!direct)
    for (int i = 0; i < sent_n; i++) SDL_BlitSurface(shadow, &sent[size_t(i)], surface, &sent[size_t(i)]);
  SDL_UpdateWindowSurfaceRects(window, sent.data(), sent_n);
  last_present = Clock::now();
}

bool has_focus() {
  return window && (SDL_GetWindowFlags(window) & (SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS));
}

// Puts the OS cursor on screen pixel (x, y) of the picture.
void warp_os_cursor(int x, int y) {
  if (!window || !has_focus()) return;
  int w = 1, h = 1;
  const Placement p = window_placement(&w, &h);
  // The middle of the (scaled) pixel, so the motion event maps back onto it.
  const int wx = int((int64_t(p.ox) + int64_t(x) * p.scale + p.scale / 2) * w / std::max(p.w, 1));
  const int wy = int((int64_t(p.oy) + int64_t(y) * p.scale + p.scale / 2) * h / std::max(p.h, 1));
  warps[next_warp] = {x, y, Clock::now(), true};
  next_warp = (next_warp + 1) % warps.size();
  SDL_WarpMouseInWindow(window, wx, wy);
}

// The mouse is at picture pixel (x, y): the driver clamps, and the OS cursor follows the clamp.
void mouse_at(int x, int y) {
  px_mouse_moved(x, y);
  const px::Mouse& m = px::g.mouse;
  if (m.x != x || m.y != y) warp_os_cursor(m.x, m.y);
}

int button_of(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

// PC scan codes of the keys that have no character.
int scan_code_of(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) return 0x3B + (s - SDL_SCANCODE_F1);
  switch (s) {
    case SDL_SCANCODE_F11: return 0x85;
    case SDL_SCANCODE_F12: return 0x86;
    case SDL_SCANCODE_UP: return 0x48;
    case SDL_SCANCODE_DOWN: return 0x50;
    case SDL_SCANCODE_LEFT: return 0x4B;
    case SDL_SCANCODE_RIGHT: return 0x4D;
    case SDL_SCANCODE_HOME: return 0x47;
    case SDL_SCANCODE_END: return 0x4F;
    case SDL_SCANCODE_PAGEUP: return 0x49;
    case SDL_SCANCODE_PAGEDOWN: return 0x51;
    case SDL_SCANCODE_INSERT: return 0x52;
    case SDL_SCANCODE_DELETE: return 0x53;
    default: return 0;
  }
}

// The keypad's cursor and editing keys, which are those keys while Num Lock is
// off (with it on, their digits arrive as text).
int keypad_scan_code_of(SDL_Scancode s) {
  switch (s) {
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    default: return 0;
  }
}

void key_down(const SDL_KeyboardEvent& k) {
  const SDL_Keycode sym = k.keysym.sym;
  const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
  if (enter && (k.keysym.mod & KMOD_ALT)) {
    if (k.repeat || !window) return;
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    must_present = true;
    return;
  }
  const bool held = k.repeat != 0;  // the program may tell a held key from presses
  if (sym == SDLK_ESCAPE) return px_key_typed(27, 0, held);
  if (enter) return px_key_typed(13, 0, held);
  if (sym == SDLK_TAB) return px_key_typed(9, 0, held);
  if (sym == SDLK_BACKSPACE) return px_key_typed(8, 0, held);
  // Ctrl+PgUp and Ctrl+PgDn have scan codes of their own on a PC keyboard.
  const bool ctrl_only = (k.keysym.mod & KMOD_CTRL) && !(k.keysym.mod & (KMOD_ALT | KMOD_GUI | KMOD_SHIFT));
  if (ctrl_only && k.keysym.scancode == SDL_SCANCODE_PAGEUP) return px_key_typed(0, 0x84, held);
  if (ctrl_only && k.keysym.scancode == SDL_SCANCODE_PAGEDOWN) return px_key_typed(0, 0x76, held);
  if (const int scan = scan_code_of(k.keysym.scancode)) return px_key_typed(0, uint8_t(scan), held);
  // Ctrl+A .. Ctrl+Z give codes 1 .. 26, as on a PC keyboard; they bring no text.
  // The letter is the layout's; a layout without Latin letters goes by the key's place.
  if ((k.keysym.mod & KMOD_CTRL) && !(k.keysym.mod & (KMOD_ALT | KMOD_GUI))) {
    const SDL_Scancode at = k.keysym.scancode;
    if (sym >= SDLK_a && sym <= SDLK_z) return px_key_typed(uint8_t(sym - SDLK_a + 1), 0, held);
    if (sym > 127 && at >= SDL_SCANCODE_A && at <= SDL_SCANCODE_Z) return px_key_typed(uint8_t(at - SDL_SCANCODE_A + 1), 0, held);
  }
  if (!(k.keysym.mod & KMOD_NUM))
    if (const int scan = keypad_scan_code_of(k.keysym.scancode)) px_key_typed(0, uint8_t(scan), held);
}

// Characters come as UTF-8: printable ASCII as the program's keys, the rest
// (a layout's é or ж) as characters only PX_INTCHAR tells.
void text_typed(const char* text) {
  const std::string_view s = text;
  for (size_t at = 0; at < s.size();)
    if (const long cp = PX_UTF8_NEXT(s, &at); cp > 0) px_char_typed(uint32_t(cp));
}

void handle(const SDL_Event& e) {
  events_handled++;
  // Once the run is asked to end (a closed window, SIGINT, SIGTERM, SIGHUP), no
  // further input is taken, however many events came in the same batch.
  if (px::g.closed && e.type != SDL_WINDOWEVENT) return;
  switch (e.type) {
    case SDL_QUIT: px_close_requested(); break;
    case SDL_MOUSEMOTION: {
      const auto [x, y] = picture_point(e.motion.x, e.motion.y);
      if (!warp_echo(x, y)) mouse_at(x, y);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (const int b = button_of(e.button.button); b >= 0) {
        const auto [x, y] = picture_point(e.button.x, e.button.y);
        mouse_at(x, y);
        px_button_changed(b, e.type == SDL_MOUSEBUTTONDOWN);
      }
      break;
    case SDL_KEYDOWN: key_down(e.key); break;
    case SDL_TEXTINPUT: text_typed(e.text.text); break;
    case SDL_MOUSEWHEEL: {
      // SDL's y is positive away from the user, unless the desktop flips it.
      const int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (y != 0) px_wheel_moved(-y);
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED)
        must_present = true;
      break;
    default: break;
  }
}

// Handles every event waiting; true when there was any. SDL's queue is filled
// from the X connection (a pump) at most once a millisecond, and then once for
// all events, not once per event as SDL_PollEvent does.
bool drain_events() {
  if (video_state != 1) return false;
  const Clock::time_point now = Clock::now();
  if (now - last_pump >= PUMP_GAP) {
    SDL_PumpEvents();
    last_pump = now;
  }
  bool any = false;
  if (hangup) {
    hangup = 0;
    px_close_requested();
    any = true;
  }
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    handle(e);
    any = true;
  }
  return any;
}

// Sleeps up to ms for an event and handles it; SDL pumps while it waits.
bool wait_event(int ms) {
  SDL_Event e;
  const bool got = SDL_WaitEventTimeout(&e, ms) != 0;
  last_pump = Clock::now();
  if (got) handle(e);
  return got;
}

// SDL falls back to drivers that show nothing when no display is there; those
// count only when the user asked for them by name in SDL_VIDEODRIVER.
bool shows_something() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  if (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0) return true;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked && SDL_strcasestr(asked, driver);
}

// Hands SDL's reason for the refusal to the library. An init that worked but
// found only a driver that shows nothing leaves no error of SDL's, so that case
// is named here; the missing display variables are the usual cause of both.
void refused_because(bool init_worked) {
  std::string why = init_worked ? std::string() : std::string(SDL_GetError());
  if (why.empty()) {
    const char* driver = init_worked ? SDL_GetCurrentVideoDriver() : nullptr;
    why = driver ? std::string("no display; only the \"") + driver + "\" video driver, which shows no window"
                 : std::string("no display");
  }
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) why += "; neither DISPLAY nor WAYLAND_DISPLAY is set";
  px_display_refused(why.c_str());
}

int has_display() {
  if (video_state == 0) {
    // Without a runtime directory there is no Wayland session, and trying one
    // only prints a library's complaint; SDL_VIDEODRIVER still wins over this.
    if (!std::getenv("XDG_RUNTIME_DIR") && !std::getenv("WAYLAND_DISPLAY"))
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,KMSDRM", SDL_HINT_DEFAULT);
    // A 640x480 indexed screen needs no GPU: the backend scales it itself into
    // the window's own surface, which spares the process a GL driver (on Mesa,
    // about 90 MiB and 100 ms of start-up). SDL_FRAMEBUFFER_ACCELERATION in the
    // environment still wins.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    const bool init_worked = SDL_Init(SDL_INIT_VIDEO) == 0;
    if (init_worked && SDL_GetNumVideoDisplays() > 0 && shows_something()) {
      video_state = 1;
      std::atexit(SDL_Quit);
      struct sigaction sa {};
      sa.sa_handler = on_hangup;
      sigemptyset(&sa.sa_mask);
      sigaction(SIGHUP, &sa, nullptr);
    } else {
      refused_because(init_worked);
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      video_state = -1;
    }
  }
  return video_state == 1 ? 1 : 0;
}

int has_mouse() { return 1; }
int has_pages() { return 1; }

// The largest whole scale at which the picture fits the desktop's usable area
// (in the desktop's own units, so a HiDPI screen scales it on to its pixels).
int default_scale() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int s = std::min(usable.w / px::SCREEN_W, usable.h / px::SCREEN_H);
  return std::max(s, 1);
}

// On a HiDPI screen a window unit holds several pixels: grow the window until
// its pixels hold the largest whole scale that fits the usable area.
void fit_high_dpi() {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  SDL_GetWindowSizeInPixels(window, &pw, &ph);
  if (ww <= 0 || pw <= ww) return;
  const double ratio = double(pw) / ww;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &usable) != 0) return;
  const int s = int(std::min(usable.w * ratio / px::SCREEN_W, usable.h * ratio / px::SCREEN_H));
  if (s * px::SCREEN_W <= pw) return;
  SDL_SetWindowSize(window, int(std::ceil(px::SCREEN_W * s / ratio)), int(std::ceil(px::SCREEN_H * s / ratio)));
  SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// The icon a window list shows: the installed icon's drawing, at 64 pixels.
void set_window_icon() {
  constexpr int ICON_SIZE = 64;
  std::vector<uint8_t> rgb = ICON_PICTURE({std::begin(ICON_INK), std::end(ICON_INK)}, ICON_SIZE);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), ICON_SIZE, ICON_SIZE, 24, ICON_SIZE * 3,
                                                         SDL_PIXELFORMAT_RGB24);
  if (!icon) return;  // a window without its icon still works
  SDL_SetWindowIcon(window, icon);  // SDL keeps a copy
  SDL_FreeSurface(icon);
}

void close_display() {
  if (shadow) SDL_FreeSurface(shadow);
  if (window) SDL_DestroyWindow(window);
  shadow = nullptr;
  window = nullptr;
  shown_surface = nullptr;
  warps = {};
}

int open_display() {
  if (window) return 0;
  if (!has_display()) return -1;
  const int scale = default_scale();
  window = SDL_CreateWindow("PXT_EDIT", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, px::SCREEN_W * scale,
                            px::SCREEN_H * scale, SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
  if (window && SDL_GetWindowSurface(window)) fit_high_dpi();
  if (!window || !SDL_GetWindowSurface(window)) {
    SDL_Log("PXT_EDIT: cannot open the window: %s", SDL_GetError());
    close_display();
    // Nobody could see or answer the program: end the run as a closed window does.
    px_close_requested();
    return -1;
  }
  set_window_icon();
  SDL_ShowCursor(SDL_DISABLE);  // the driver draws the pointer itself
  SDL_StartTextInput();
  // Nothing is presented until the program has drawn and waits: the window
  // never shows the black screen of the mode set.
  must_present = true;
  shown_pointer = {};
  epoch_set = false;
  return 0;
}

// PX_WAITFOR: blocks until the n-th tick boundary from now, handling events as
// they come and presenting only what changed.
void wait_ticks(int n) {
  if (n <= 0) return;
  Clock::time_point deadline;
  if (!epoch_set) {
    // The clock's phase at start-up is arbitrary: the first boundary falls on
    // the first wait, so the program's first pass is not a tick late.
    epoch = Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(TICK_SECONDS));
    epoch_set = true;
    deadline = tick_time(n);
  } else {
    deadline = tick_time(ticks_now(Clock::now()) + n);
  }
  // A pass that asked for input, got none and drew nothing.
  const bool quiet = polls_since_wait > 0 && events_handled == events_at_wait && px::g.frame_serial == frame_at_wait;
  idle_passes = quiet ? idle_passes + 1 : 0;
  bool slept = false;  // blocked once already: the wait now ends at its boundary
  for (;;) {
    drain_events();
    if (Clock::now() >= deadline) break;  // a frame not yet waited on is not presented
    if (window && frame_changed()) present();
    if (video_state != 1) {
      std::this_thread::sleep_until(deadline);
      continue;
    }
    if (idle_passes >= IDLE_PASSES && !slept && !frame_changed()) {
      // Passes that see nothing new change nothing: sleep until something
      // happens, and end the wait at the boundary after it.
      if (wait_event(IDLE_BLOCK_MS)) idle_passes = 0;
      deadline = std::max(deadline, tick_time(ticks_now(Clock::now()) + 1));
      slept = true;
      continue;
    }
    const auto left = deadline - Clock::now();
    const int ms = std::max(1, int(std::ceil(std::chrono::duration<double, std::milli>(left).count())));
    wait_event(ms);
  }
  polls_since_wait = 0;
  events_at_wait = events_handled;
  frame_at_wait = px::g.frame_serial;
}

// A mouse or keyboard query: take in what arrived. Only a polling loop (many
// queries without a wait) sleeps a little when nothing did.
void poll() {
  polls_since_wait++;
  const Clock::time_point now = Clock::now();
  bool busy = drain_events();
  if (window && frame_changed() && now - last_present >= POLL_PRESENT_GAP) {
    present();
    busy = true;
  }
  if (busy || polls_since_wait <= POLLS_BEFORE_SLEEP) return;
  if (video_state == 1) {
    wait_event(IDLE_POLL_MS);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(IDLE_POLL_MS));
  }
}

// PX_MOUSEMOV: the OS cursor goes where the program put the pointer.
void warp(int x, int y) { warp_os_cursor(x, y); }

// PX_TICKS: the monotonic clock in ticks; 0 until the first wait sets its phase.
int64_t ticks() { return epoch_set ? ticks_now(Clock::now()) : 0; }

// PX_SETTITLE: names the open window.
void set_title(const char* title) {
  if (window) SDL_SetWindowTitle(window, title);
}

}  // namespace

const PX_BACKEND PX_SDL_BACKEND = {"sdl", has_display, has_mouse, has_pages, open_display,
                                   close_display, wait_ticks, poll, warp, set_title, ticks};
