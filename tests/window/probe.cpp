// Drives the real SDL2 window of the graphics library with xdotool on an X
// display (run it through with_xvfb.sh) and checks what the driver reports.
//   window_probe          the checks; exit 0 when all pass
//   window_probe --cpu    measures the processor time of waiting and polling loops
//   window_probe --none   run without any display: the graphics mode must be refused
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "screen/px.h"
#include "screen/backends/backend.h"

namespace {

using Clock = std::chrono::steady_clock;

int failures = 0;

void check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) failures++;
}

// Runs a shell command; returns its standard output (empty on failure).
std::string capture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

bool run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// Lets the library take in events, a tick at a time, until cond holds or time runs out.
bool wait_until(const std::function<bool()>& cond, int ms = 4000) {
  const auto stop = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < stop) {
    if (cond()) return true;
    PX_WAITFOR(1);
  }
  return cond();
}

// Value of NAME=value in xdotool's --shell output.
int shell_value(const std::string& text, const std::string& name) {
  const size_t at = text.find(name + "=");
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size() + 1);
}

// Where the picture sits on the X screen: window origin, whole scale, letterbox offset.
struct Place {
  long window = 0;
  int x = 0, y = 0, scale = 1, ox = 0, oy = 0;
  int root_x(int sx) const { return x + ox + sx * scale + scale / 2; }
  int root_y(int sy) const { return y + oy + sy * scale + scale / 2; }
  int screen_x(int rx) const { return (rx - x - ox) / scale; }
  int screen_y(int ry) const { return (ry - y - oy) / scale; }
};

Place find_window(long known = 0) {
  Place p;
  p.window = known;
  if (!p.window) wait_until([&] {
    p.window = std::atol(capture("timeout 2 xdotool search --onlyvisible --name '^PXT_EDIT$' | head -1").c_str());
    return p.window != 0;
  }, 10000);
  const std::string g = capture("xdotool getwindowgeometry --shell " + std::to_string(p.window));
  p.x = shell_value(g, "X");
  p.y = shell_value(g, "Y");
  const int w = shell_value(g, "WIDTH"), h = shell_value(g, "HEIGHT");
  p.scale = std::max(1, std::min(w / 640, h / 480));
  p.ox = (w - 640 * p.scale) / 2;
  p.oy = (h - 480 * p.scale) / 2;
  std::printf("window %ld at (%d, %d), %dx%d, scale %d\n", p.window, p.x, p.y, w, h, p.scale);
  return p;
}

bool focus(const Place& p) {
  const std::string id = std::to_string(p.window);
  for (int attempt = 0; attempt < 10; attempt++) {
    // Without a window manager there is nothing to activate; plain focus does then.
    if (!run("timeout 3 xdotool windowactivate --sync " + id)) run("timeout 3 xdotool windowfocus --sync " + id);
    PX_WAITFOR(1);
    if (std::atol(capture("xdotool getwindowfocus").c_str()) == p.window) return true;
  }
  return false;
}

void move_to(const Place& p, int sx, int sy) {
  run("xdotool mousemove " + std::to_string(p.root_x(sx)) + " " + std::to_string(p.root_y(sy)));
}

bool pointer_at(int x, int y) {
  int mx = -1, my = -1, b = -1;
  PX_MOUSEPOS(&mx, &my, &b);
  return mx == x && my == y;
}

std::string where() {
  int mx = -1, my = -1, b = -1;
  PX_MOUSEPOS(&mx, &my, &b);
  char text[64];
  std::snprintf(text, sizeof text, "(%d, %d) buttons %d", mx, my, b);
  return text;
}

// Where the OS cursor is, in screen pixels of the picture.
std::pair<int, int> os_cursor(const Place& p) {
  const std::string s = capture("xdotool getmouselocation --shell");
  return {p.screen_x(shell_value(s, "X")), p.screen_y(shell_value(s, "Y"))};
}

void drain_mouse() {
  int c, x, y;
  for (int n : {1, 2, 3, -1, -2, -3}) PX_MOUSEBUT(n, &c, &x, &y);
}

void drain_keys() {
  unsigned char k = 1, a = 1;
  for (int i = 0; i < 100 && (k || a); i++) PX_INTKEY(&k, &a);
}

// Presses (n > 0) or releases (n < 0) of one button summed until count arrive.
struct Count {
  int count = 0, x = 0, y = 0;
};
Count collect(int n, int want) {
  Count total;
  wait_until([&] {
    int c = 0, x = 0, y = 0;
    PX_MOUSEBUT(n, &c, &x, &y);
    if (c) total = {total.count + c, x, y};
    return total.count >= want;
  });
  return total;
}

void check_moves(const Place& p) {
  struct Case {
    int x, y;
  };
  for (const Case c : {Case{100, 50}, Case{0, 0}, Case{639, 479}, Case{320, 240}, Case{517, 3}}) {
    move_to(p, c.x, c.y);
    const bool ok = wait_until([&] { return pointer_at(c.x, c.y); });
    check(ok, "move to (" + std::to_string(c.x) + ", " + std::to_string(c.y) + "): driver at " + where());
  }
}

void check_clicks(const Place& p) {
  struct Case {
    int button, x, y;
  };
  for (const Case c : {Case{1, 200, 120}, Case{2, 300, 200}, Case{1, 631, 477}}) {
    drain_mouse();
    move_to(p, c.x, c.y);
    wait_until([&] { return pointer_at(c.x, c.y); });
    run("xdotool click " + std::string(c.button == 1 ? "1" : "3"));
    const Count press = collect(c.button, 1), release = collect(-c.button, 1);
    PX_WAITFOR(2);
    int more = 0, x, y;
    PX_MOUSEBUT(c.button, &more, &x, &y);
    const std::string at = " at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
    check(press.count == 1 && more == 0 && press.x == c.x && press.y == c.y,
          "button " + std::to_string(c.button) + " click" + at + ": " + std::to_string(press.count + more) +
              " press at (" + std::to_string(press.x) + ", " + std::to_string(press.y) + ")");
    check(release.count == 1 && release.x == c.x && release.y == c.y,
          "button " + std::to_string(c.button) + " release" + at);
  }
  // A held button reads as down until it comes up.
  run("xdotool mousedown 1");
  check(wait_until([] { int x, y, b; PX_MOUSEPOS(&x, &y, &b); return b == 1; }), "left button held reads down");
  run("xdotool mouseup 1");
  check(wait_until([] { int x, y, b; PX_MOUSEPOS(&x, &y, &b); return b == 0; }), "left button up reads up");
  drain_mouse();
}

void check_limits(const Place& p) {
  PX_MOUSELIM(176, 624, 60, 396);
  struct Case {
    int to_x, to_y, x, y;
  };
  for (const Case c : {Case{10, 10, 176, 60}, Case{630, 450, 624, 396}, Case{300, 470, 300, 396}}) {
    move_to(p, c.to_x, c.to_y);
    const bool ok = wait_until([&] { return pointer_at(c.x, c.y); });
    check(ok, "limits hold a move to (" + std::to_string(c.to_x) + ", " + std::to_string(c.to_y) + ") at " + where());
    // The OS cursor is put back onto the limit, so moving back responds at once.
    const bool followed = wait_until([&] { return os_cursor(p) == std::pair{c.x, c.y}; }, 2000);
    const auto [ox, oy] = os_cursor(p);
    check(followed, "OS cursor follows the clamp: (" + std::to_string(ox) + ", " + std::to_string(oy) + ")");
  }

  PX_MOUSEMOV(400, 300);
  check(pointer_at(400, 300), "PX_MOUSEMOV(400, 300): driver at " + where());
  const bool warped = wait_until([&] { return os_cursor(p) == std::pair{400, 300}; }, 2000);
  check(warped, "PX_MOUSEMOV moves the OS cursor");
  PX_WAITFOR(3);
  check(pointer_at(400, 300), "the warp's own motion leaves the pointer in place: " + where());
  run("xdotool mousemove_relative -- " + std::to_string(10 * p.scale) + " " + std::to_string(6 * p.scale));
  check(wait_until([] { return pointer_at(410, 306); }), "a move after the warp is taken at once: " + where());

  PX_MOUSEMOV(700, 10);
  check(pointer_at(624, 60), "PX_MOUSEMOV outside the limits stops at them: " + where());
  PX_MOUSELIM(0, 639, 0, 479);
  move_to(p, 20, 20);
  check(wait_until([] { return pointer_at(20, 20); }), "whole screen again: " + where());
}

// A resized window letterboxes the picture at the largest whole scale that fits.
void check_resized(const Place& before) {
  run("xdotool windowsize --sync " + std::to_string(before.window) + " 1000 900");
  PX_WAITFOR(3);
  const Place p = find_window(before.window);
  check(p.scale == 1 && p.ox == 180 && p.oy == 210, "1000x900 window: scale 1, picture at (180, 210)");
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{639, 479}, std::pair{333, 222}}) {
    move_to(p, x, y);
    check(wait_until([&] { return pointer_at(x, y); }),
          "letterboxed move to (" + std::to_string(x) + ", " + std::to_string(y) + "): driver at " + where());
  }
  // A move onto the border stops at the picture's edge.
  run("xdotool mousemove " + std::to_string(p.x + 5) + " " + std::to_string(p.y + 5));
  check(wait_until([] { return pointer_at(0, 0); }), "move onto the border: driver at " + where());
}

void check_keys() {
  struct Case {
    const char* name;
    unsigned char key, aux;
  };
  const Case cases[] = {
      {"a", 'a', 0},       {"shift+z", 'Z', 0}, {"space", ' ', 0},  {"Escape", 27, 0},
      {"Return", 13, 0},   {"Tab", 9, 0},       {"BackSpace", 8, 0}, {"F1", 0, 0x3B},
      {"F10", 0, 0x44},    {"F12", 0, 0x86},    {"Up", 0, 0x48},     {"Left", 0, 0x4B},
      {"Next", 0, 0x51},   {"Delete", 0, 0x53},
      // The keypad's cursor keys with Num Lock off, as on a PC keyboard.
      {"KP_Up", 0, 0x48},  {"KP_Home", 0, 0x47}, {"KP_Delete", 0, 0x53},
  };
  for (const Case& c : cases) {
    drain_keys();
    run(std::string("xdotool key ") + c.name);
    unsigned char k = 0, a = 0;
    wait_until([&] { PX_INTKEY(&k, &a); return k || a; });
    PX_WAITFOR(2);
    unsigned char k2 = 0, a2 = 0;
    PX_INTKEY(&k2, &a2);
    check(k == c.key && a == c.aux && !k2 && !a2,
          std::string("key ") + c.name + ": key " + std::to_string(k) + " aux " + std::to_string(a) +
              (k2 || a2 ? " and one more" : ""));
  }
}

void check_fullscreen(const Place& p) {
  drain_keys();
  run("xdotool key alt+Return");
  PX_WAITFOR(6);
  unsigned char k = 0, a = 0;
  PX_INTKEY(&k, &a);
  check(!k && !a, "Alt+Enter is no key");
  run("xdotool key alt+Return");
  PX_WAITFOR(6);
  PX_INTKEY(&k, &a);
  check(!k && !a, "Alt+Enter again is no key");
}

// The clock ticks 1193182 / 65536 times a second: 19 waits end 18 to 19 tick
// periods (0.99 to 1.04 s) later. The bounds are loose, so a busy machine
// cannot fail this; a clock at another rate (vsync, milliseconds) does.
void check_tick_rate() {
  PX_WAITFOR(1);
  const auto t0 = Clock::now();
  for (int i = 0; i < 19; i++) PX_WAITFOR(1);
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  check(s > 0.95 && s < 3.0, "19 ticks take about 1.04 s: " + std::to_string(s) + " s");
}

void check_close() {
  std::raise(SIGTERM);
  check(wait_until([] { return PX_CLOSED() == 1; }), "SIGTERM asks the run to stop");
}

bool open_window() {
  if (PX_TESTMODE(18, 1) != 1) {
    std::printf("FAIL no display to open a window on (DISPLAY=%s)\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    return false;
  }
  PX_MOUSEINI();
  PX_SETMODE(18);
  if (PX_MOUSEINI() < 0) {
    std::printf("FAIL no mouse\n");
    return false;
  }
  PX_SETCOLOR(1);
  PX_RECT(0, 639, 0, 479);
  PX_MOUSEVIS(1);
  PX_WAITFOR(1);
  return true;
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor time per wall-clock time of a loop run for the given seconds.
void measure(const char* what, double seconds, const std::function<void()>& body) {
  const double c0 = cpu_seconds();
  const auto t0 = Clock::now();
  long rounds = 0;
  while (std::chrono::duration<double>(Clock::now() - t0).count() < seconds) {
    body();
    rounds++;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("%-44s CPU %5.1f%%  %8.0f rounds/s\n", what, 100.0 * (cpu_seconds() - c0) / wall, rounds / wall);
}

int cpu_report() {
  if (!open_window()) return 1;
  std::printf("processor time of the SDL2 window (Xvfb), 3 s each:\n");
  measure("idle, PX_WAITFOR(1) loop", 3, [] { PX_WAITFOR(1); });
  measure("idle, PX_MOUSEPOS polling loop", 3, [] { int x, y, b; PX_MOUSEPOS(&x, &y, &b); });
  int c = 0;
  measure("PX_WAITFOR(1) loop, screen changes each tick", 3, [&] { PX_SETCOLOR(++c & 15); PX_RECT(0, 639, 0, 479); PX_WAITFOR(1); });
  measure("polling loop, screen changes each poll", 3, [&] {
    int x, y, b;
    PX_SETCOLOR(++c & 15);
    PX_RECT(0, 99, 0, 99);
    PX_MOUSEPOS(&x, &y, &b);
  });
  PX_SETMODE(3);
  return 0;
}

}  // namespace

// SDL falls back to display drivers that show nothing; those must not count.
int no_display() {
  const int mode = PX_TESTMODE(18, 1);
  std::printf("%s PX_TESTMODE(18, 1) without a display: %d\n", mode == 0 ? "ok  " : "FAIL", mode);
  return mode == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  px_set_window_backend(&PX_SDL_BACKEND);
  if (argc > 1 && std::strcmp(argv[1], "--cpu") == 0) return cpu_report();
  if (argc > 1 && std::strcmp(argv[1], "--none") == 0) return no_display();
  if (!open_window()) return 1;
  const Place p = find_window();
  check(p.window != 0, "the window is on the display");
  if (!p.window) return 1;
  check(p.scale == 2, "scale 2 on a 1280x1024 desktop (got " + std::to_string(p.scale) + ")");
  const bool focused = focus(p);
  check(focused, "the window has the keyboard focus");
  check_moves(p);
  check_clicks(p);
  check_limits(p);
  check_resized(p);
  if (focused) check_keys();
  check_fullscreen(p);
  check_tick_rate();
  check_close();
  PX_SETMODE(3);
  check(capture("xdotool search --name '^PXT_EDIT$'").empty(), "back to text mode closes the window");
  std::printf("%s: %d failed\n", failures ? "FAILED" : "PASSED", failures);
  return failures ? 1 : 0;
}
