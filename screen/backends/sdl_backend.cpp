// The real window: SDL2 shows the framebuffer and brings mouse, keyboard,
// window closing and the 18.2 Hz clock to the graphics library.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "screen/backends/backend.h"
#include "screen/px_state.h"

namespace {

using Clock = std::chrono::steady_clock;

// The PC clock: 1193182 / 65536 ticks per second, about 18.2.
constexpr double TICK_SECONDS = 65536.0 / 1193182.0;
// A polling loop presents at most this often (a display refresh); a waiting one presents every change.
constexpr auto POLL_PRESENT_GAP = std::chrono::milliseconds(16);
// An idle poll sleeps this long for an event, so a polling loop does not spin a core.
constexpr int IDLE_POLL_MS = 1;

int video_state = 0;            // 0 untried, 1 video ready, -1 no display
SDL_Window* window = nullptr;   // created by open, destroyed by close
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
uint32_t shown_frame = 0, shown_colours = 0;  // serials of the frame last presented
bool must_present = true;       // the window lost its picture (exposed, resized)
// The frame last presented: a redraw that changed no pixel (the same dot painted
// again, the pointer hidden and shown) is not presented again.
std::vector<uint32_t> shown_pixels, next_pixels;
Clock::time_point last_present{};
Clock::time_point epoch{};      // tick 0 of the clock
bool epoch_set = false;
// The motion event our own warp will cause, to be dropped when it arrives; a
// warp onto the spot the cursor already is causes none, hence the time limit.
constexpr auto WARP_ECHO_WAIT = std::chrono::milliseconds(250);
bool warp_pending = false;
int warp_x = 0, warp_y = 0;
Clock::time_point warp_time{};
// SDL turns SIGINT and SIGTERM into a quit event; SIGHUP (the terminal closed)
// ends the run the same way, through this flag.
volatile std::sig_atomic_t hangup = 0;

void on_hangup(int) { hangup = 1; }

int64_t ticks_now(Clock::time_point t) {
  if (!epoch_set) {
    epoch = t;
    epoch_set = true;
  }
  return int64_t(std::chrono::duration<double>(t - epoch).count() / TICK_SECONDS);
}

Clock::time_point tick_time(int64_t tick) {
  return epoch + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(tick) * TICK_SECONDS));
}

bool frame_changed() {
  return must_present || shown_frame != px::g.frame_serial || shown_colours != px::g.colour_serial;
}

void present() {
  if (!renderer || !texture) return;
  next_pixels.resize(size_t(px::SCREEN_W) * px::SCREEN_H);
  px::compose_argb(next_pixels.data(), px::SCREEN_W);
  // A colour change also recolours the border, so it always presents.
  const bool same = !must_present && shown_colours == px::g.colour_serial && next_pixels == shown_pixels;
  shown_frame = px::g.frame_serial;
  if (same) return;
  shown_pixels.swap(next_pixels);
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
    for (int y = 0; y < px::SCREEN_H; y++)
      std::memcpy(static_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch),
                  shown_pixels.data() + size_t(y) * px::SCREEN_W, px::SCREEN_W * sizeof(uint32_t));
    SDL_UnlockTexture(texture);
  }
  // The border around a letterboxed picture shows colour table entry 0.
  const auto& border = px::g.dac[0];
  SDL_SetRenderDrawColor(renderer, uint8_t(px::level8(border[0] & 63)), uint8_t(px::level8(border[1] & 63)),
                         uint8_t(px::level8(border[2] & 63)), 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
  shown_frame = px::g.frame_serial;
  shown_colours = px::g.colour_serial;
  must_present = false;
  last_present = Clock::now();
}

bool has_focus() {
  return window && (SDL_GetWindowFlags(window) & (SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS));
}

// Puts the OS cursor on screen pixel (x, y) of the picture.
void warp_os_cursor(int x, int y) {
  if (!renderer || !has_focus()) return;
  int wx = 0, wy = 0;
  // The middle of the (scaled) pixel, so the motion event maps back onto it.
  SDL_RenderLogicalToWindow(renderer, float(x) + 0.5f, float(y) + 0.5f, &wx, &wy);
  warp_pending = true;
  warp_x = x;
  warp_y = y;
  warp_time = Clock::now();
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
  if (sym == SDLK_ESCAPE) return px_key_typed(27, 0);
  if (enter) return px_key_typed(13, 0);
  if (sym == SDLK_TAB) return px_key_typed(9, 0);
  if (sym == SDLK_BACKSPACE) return px_key_typed(8, 0);
  if (const int scan = scan_code_of(k.keysym.scancode)) return px_key_typed(0, uint8_t(scan));
  // Ctrl+A .. Ctrl+Z give codes 1 .. 26, as on a PC keyboard; they bring no text.
  // The letter is the layout's; a layout without Latin letters goes by the key's place.
  if ((k.keysym.mod & KMOD_CTRL) && !(k.keysym.mod & (KMOD_ALT | KMOD_GUI))) {
    const SDL_Scancode at = k.keysym.scancode;
    if (sym >= SDLK_a && sym <= SDLK_z) return px_key_typed(uint8_t(sym - SDLK_a + 1), 0);
    if (sym > 127 && at >= SDL_SCANCODE_A && at <= SDL_SCANCODE_Z) return px_key_typed(uint8_t(at - SDL_SCANCODE_A + 1), 0);
  }
  if (!(k.keysym.mod & KMOD_NUM))
    if (const int scan = keypad_scan_code_of(k.keysym.scancode)) px_key_typed(0, uint8_t(scan));
}

// Characters come as UTF-8; the program's keys are the printable ASCII ones.
void text_typed(const char* text) {
  for (const char* p = text; *p; p++) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 32 && c < 127) px_key_typed(c, 0);
  }
}

void handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: px_close_requested(); break;
    case SDL_MOUSEMOTION:
      if (warp_pending && Clock::now() - warp_time > WARP_ECHO_WAIT) warp_pending = false;
      if (warp_pending && e.motion.x == warp_x && e.motion.y == warp_y) {
        warp_pending = false;  // the echo of our own warp
        break;
      }
      mouse_at(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (const int b = button_of(e.button.button); b >= 0) {
        mouse_at(e.button.x, e.button.y);
        px_button_changed(b, e.type == SDL_MOUSEBUTTONDOWN);
      }
      break;
    case SDL_KEYDOWN: key_down(e.key); break;
    case SDL_TEXTINPUT: text_typed(e.text.text); break;
    case SDL_RENDER_TARGETS_RESET: must_present = true; break;
    case SDL_RENDER_DEVICE_RESET:
      // The renderer lost its textures: make ours again.
      if (renderer) {
        if (texture) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    px::SCREEN_W, px::SCREEN_H);
      }
      must_present = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED)
        must_present = true;
      break;
    default: break;
  }
}

// Handles every event waiting; true when there was any.
bool drain_events() {
  if (video_state != 1) return false;
  bool any = false;
  if (hangup) {
    hangup = 0;
    px_close_requested();
    any = true;
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    handle(e);
    any = true;
  }
  return any;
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
    // A 640x480 indexed screen needs no GPU: the software renderer scales it
    // nearly for free and spares the process a GL driver (on Mesa, about 90 MiB
    // and 100 ms of start-up). SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION
    // in the environment still win.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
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
  if (SDL_GetRendererOutputSize(renderer, &pw, &ph) != 0 || ww <= 0 || pw <= ww) return;
  const double ratio = double(pw) / ww;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &usable) != 0) return;
  const int s = int(std::min(usable.w * ratio / px::SCREEN_W, usable.h * ratio / px::SCREEN_H));
  if (s * px::SCREEN_W <= pw) return;
  SDL_SetWindowSize(window, int(std::ceil(px::SCREEN_W * s / ratio)), int(std::ceil(px::SCREEN_H * s / ratio)));
  SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void close_display() {
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
  warp_pending = false;
}

int open_display() {
  if (window) return 0;
  if (!has_display()) return -1;
  const int scale = default_scale();
  window = SDL_CreateWindow("PXT_EDIT", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, px::SCREEN_W * scale,
                            px::SCREEN_H * scale, SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
  if (window) renderer = SDL_CreateRenderer(window, -1, 0);  // never vsync: the tick paces the program
  if (renderer) {
    fit_high_dpi();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest: pixels stay square blocks
    SDL_RenderSetLogicalSize(renderer, px::SCREEN_W, px::SCREEN_H);
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, px::SCREEN_W,
                                px::SCREEN_H);
  }
  if (!texture) {
    SDL_Log("PXT_EDIT: cannot open the window: %s", SDL_GetError());
    close_display();
    // Nobody could see or answer the program: end the run as a closed window does.
    px_close_requested();
    return -1;
  }
  SDL_ShowCursor(SDL_DISABLE);  // the driver draws the pointer itself
  SDL_StartTextInput();
  must_present = true;
  present();
  return 0;
}

// PX_WAITFOR: blocks until the n-th tick boundary from now, handling events as they come
// and presenting only what changed.
void wait_ticks(int n) {
  if (n <= 0) return;
  const Clock::time_point deadline = tick_time(ticks_now(Clock::now()) + n);
  for (;;) {
    drain_events();
    if (window && frame_changed()) present();
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return;
    const int ms = int(std::ceil(std::chrono::duration<double, std::milli>(left).count()));
    if (video_state == 1) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, ms)) handle(e);
    } else {
      std::this_thread::sleep_until(deadline);
    }
  }
}

// A mouse or keyboard query: take in what arrived; when nothing did, sleep a little.
void poll() {
  bool busy = drain_events();
  if (window && frame_changed() && Clock::now() - last_present >= POLL_PRESENT_GAP) {
    present();
    busy = true;
  }
  if (busy) return;
  if (video_state == 1) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, IDLE_POLL_MS)) handle(e);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(IDLE_POLL_MS));
  }
}

// PX_MOUSEMOV: the OS cursor goes where the program put the pointer.
void warp(int x, int y) { warp_os_cursor(x, y); }

// PX_SETTITLE: names the open window.
void set_title(const char* title) {
  if (window) SDL_SetWindowTitle(window, title);
}

}  // namespace

const PX_BACKEND PX_SDL_BACKEND = {"sdl", has_display, has_mouse, has_pages, open_display,
                                   close_display, wait_ticks, poll, warp, set_title};
