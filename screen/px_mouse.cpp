// The emulated mouse driver, the keystroke queue and the tick wait.
// The PX_ operations are the program's calls into the driver; the px_ entry
// points at the bottom are how a backend reports what the outside world did.
#include <algorithm>
#include <cstring>

#include "screen/backends/backend.h"
#include "screen/px.h"
#include "screen/px_state.h"

using px::g;

namespace {

constexpr int BUTTONS = 3;

// The classic arrow, hot spot at its tip (0, 0): screen mask, then pointer mask.
constexpr uint16_t DEFAULT_ARROW[32] = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
    0x003F, 0x001F, 0x01FF, 0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC3F,
    0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
    0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000,
};

// A hot spot far outside the 16 by 16 image would put the image off any screen.
constexpr int HOT_LIMIT = 127;

void store(int* p, int v) {
  if (p) *p = v;
}

// What the display shows changes with the pointer only while it is shown.
void pointer_changed() {
  if (g.mouse.drv && g.mouse.vis) px::touch_pointer();
}

// Keeps the pointer inside the limits; true when it had to move.
bool hold_in_limits() {
  px::Mouse& m = g.mouse;
  const int x = std::clamp(m.x, m.minx, m.maxx), y = std::clamp(m.y, m.miny, m.maxy);
  const bool moved = x != m.x || y != m.y;
  m.x = x;
  m.y = y;
  return moved;
}

}  // namespace

int PX_MOUSEINI() {
  px::Mouse& m = g.mouse;
  if (!px_backend().has_mouse()) {
    m.present = 0;
    m.drv = 0;
    return -1;
  }
  const int held = m.buttons;  // buttons physically down stay down
  m = px::Mouse{};
  m.present = 1;
  m.drv = 1;
  m.buttons = held;
  m.x = px::SCREEN_W / 2;
  m.y = px::SCREEN_H / 2;
  std::memcpy(m.masks, DEFAULT_ARROW, sizeof m.masks);
  px::touch_pointer();
  return BUTTONS;
}

void PX_MOUSEVIS(int state) {
  if (!g.mouse.drv) return;
  const int vis = state & 1;
  if (vis == g.mouse.vis) return;  // calls do not nest
  g.mouse.vis = vis;
  px::touch_pointer();
}

void PX_MOUSEPOS(int* x, int* y, int* buttons) {
  px_backend().poll();
  const px::Mouse& m = g.mouse;
  store(x, m.drv ? m.x : 0);
  store(y, m.drv ? m.y : 0);
  store(buttons, m.drv ? m.buttons : 0);
}

void PX_MOUSEBUT(int n, int* count, int* x, int* y) {
  px_backend().poll();
  px::Mouse& m = g.mouse;
  if (!m.drv || n == 0 || n < -BUTTONS || n > BUTTONS) {
    store(count, 0), store(x, 0), store(y, 0);
    return;
  }
  const int b = (n < 0 ? -n : n) - 1;
  int* c = n > 0 ? m.press_count : m.release_count;
  int* px_ = n > 0 ? m.press_x : m.release_x;
  int* py_ = n > 0 ? m.press_y : m.release_y;
  store(count, c[b]);
  store(x, c[b] ? px_[b] : 0);
  store(y, c[b] ? py_[b] : 0);
  c[b] = 0;
  px_[b] = 0;
  py_[b] = 0;
}

void PX_MOUSEMOV(int x, int y) {
  px::Mouse& m = g.mouse;
  if (!m.drv) return;
  // A point outside the limits goes to the nearest point inside them.
  m.x = std::clamp(x, m.minx, m.maxx);
  m.y = std::clamp(y, m.miny, m.maxy);
  px_backend().warp(m.x, m.y);
  pointer_changed();
}

void PX_MOUSELIM(int minx, int maxx, int miny, int maxy) {
  px::Mouse& m = g.mouse;
  if (!m.drv) return;
  if (minx > maxx) std::swap(minx, maxx);
  if (miny > maxy) std::swap(miny, maxy);
  // The pointer never leaves the screen, whatever the limits asked for.
  m.minx = std::clamp(minx, 0, px::SCREEN_W - 1);
  m.maxx = std::clamp(maxx, 0, px::SCREEN_W - 1);
  m.miny = std::clamp(miny, 0, px::SCREEN_H - 1);
  m.maxy = std::clamp(maxy, 0, px::SCREEN_H - 1);
  if (hold_in_limits()) {
    px_backend().warp(m.x, m.y);
    pointer_changed();
  }
}

void PX_MOUSEPTR(const uint16_t masks[32], int hot_x, int hot_y) {
  px::Mouse& m = g.mouse;
  if (!m.drv || !masks) return;
  std::memcpy(m.masks, masks, sizeof m.masks);
  m.hot_x = std::clamp(hot_x, -HOT_LIMIT, HOT_LIMIT);
  m.hot_y = std::clamp(hot_y, -HOT_LIMIT, HOT_LIMIT);
  pointer_changed();
}

void PX_INTKEY(unsigned char* key, unsigned char* aux) {
  px_backend().poll();
  px::Key k{0, 0, 0};
  if (g.key_count > 0) {
    k = g.keys[size_t(g.key_head)];
    g.key_head = (g.key_head + 1) % px::KEY_QUEUE;
    g.key_count--;
  }
  g.key_repeat = k.repeat;
  if (key) *key = k.key;
  if (aux) *aux = k.aux;
  g.last_char = k.code;
}

uint32_t PX_INTCHAR() { return g.last_char; }

int PX_MOUSEWHEEL() {
  // No poll of its own: the steps are what the last poll brought, so reading
  // them adds no moment to the script display's clock.
  const int steps = g.mouse.wheel;
  g.mouse.wheel = 0;
  return steps;
}

void PX_WAITFOR(int ticks) {
  if (ticks <= 0) return;
  px_backend().wait_ticks(ticks);
}

int PX_CLOSED() { return g.closed; }

int PX_KEYREPEAT() { return g.key_repeat; }

int64_t PX_TICKS() {
  const PX_BACKEND& b = px_backend();
  return b.ticks ? b.ticks() : 0;
}

// The backend's side.

void px_mouse_moved(int x, int y) {
  px::Mouse& m = g.mouse;
  const int old_x = m.x, old_y = m.y;
  m.x = x;
  m.y = y;
  hold_in_limits();
  if (m.x != old_x || m.y != old_y) pointer_changed();
}

void px_button_changed(int button, int down) {
  if (button < 0 || button >= BUTTONS) return;
  px::Mouse& m = g.mouse;
  const int bit = 1 << button;
  const bool was_down = (m.buttons & bit) != 0;
  if (down && !was_down) {
    m.buttons |= bit;
    m.press_count[button]++;
    m.press_x[button] = m.x;
    m.press_y[button] = m.y;
  } else if (!down && was_down) {
    m.buttons &= ~bit;
    m.release_count[button]++;
    m.release_x[button] = m.x;
    m.release_y[button] = m.y;
  }
}

void px_key_typed(uint8_t key, uint8_t aux, bool repeat) {
  if (g.key_count >= px::KEY_QUEUE) return;  // a full queue drops, as the BIOS beeps
  const uint32_t code = key >= 32 && key < 127 ? key : 0;
  g.keys[size_t((g.key_head + g.key_count) % px::KEY_QUEUE)] = {key, aux, uint8_t(repeat ? 1 : 0), code};
  g.key_count++;
}

void px_char_typed(uint32_t code) {
  if (code >= 32 && code < 127) return px_key_typed(uint8_t(code), 0);
  if (code < 160 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return;  // no character to edit
  if (g.key_count >= px::KEY_QUEUE) return;
  g.keys[size_t((g.key_head + g.key_count) % px::KEY_QUEUE)] = {0, 0, 0, code};
  g.key_count++;
}

void px_wheel_moved(int steps) {
  // Bounded, so a flood of wheel events cannot overflow the count.
  g.mouse.wheel = std::clamp(g.mouse.wheel + steps, -1000, 1000);
}

void px_close_requested() {
  g.closed = 1;
  for (int b = 0; b < BUTTONS; b++) px_button_changed(b, 0);
}
