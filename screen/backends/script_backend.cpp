// The scripted headless display: no window, a virtual clock, input from the
// script's timeline and screenshots to PNG.
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "screen/backends/backend.h"
#include "screen/backends/png_write.h"
#include "screen/backends/script.h"
#include "screen/px_printable.h"
#include "screen/px_state.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A script larger than this is surely not one; refuse it rather than fill memory.
constexpr size_t MOST_SCRIPT_BYTES = 64 << 20;

pxs::Script script;          // the loaded timeline
size_t next_event = 0;       // first event not yet delivered
int64_t now = 0;             // the program's virtual clock, in 1/64 ticks
bool end_reported = false;   // the close at the end of the script was delivered
volatile std::sig_atomic_t stop_signal = 0;  // SIGINT, SIGTERM or SIGHUP arrived
bool stop_reported = false;

void on_stop_signal(int) { stop_signal = 1; }

void take_screenshot(const pxs::Event& e) {
  const std::string& name = script.shots[size_t(e.a)];
  static std::array<uint8_t, px::SCREEN_W * px::SCREEN_H> shown;  // too big for the stack
  px::compose_indices(shown.data());
  std::array<std::array<uint8_t, 3>, 16> plte;
  for (int i = 0; i < 16; i++) {
    const uint32_t c = px::shown_argb(i);
    plte[size_t(i)] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
  }
  if (px_write_png(name.c_str(), shown, px::SCREEN_W, px::SCREEN_H, plte) != 0)
    std::fprintf(stderr, "%s:%d: cannot write screenshot %s: %s\n", script.file.c_str(), e.line,
                 PX_PRINTABLE(name, 80).c_str(), std::strerror(errno));
}

void deliver(const pxs::Event& e) {
  switch (e.op) {
    case pxs::Op::MOVE: px_mouse_moved(e.a, e.b); break;
    case pxs::Op::PRESS: px_button_changed(e.a, 1); break;
    case pxs::Op::RELEASE: px_button_changed(e.a, 0); break;
    case pxs::Op::KEY: px_key_typed(uint8_t(e.a), uint8_t(e.b)); break;
    case pxs::Op::CHAR: px_char_typed(uint32_t(e.a)); break;
    case pxs::Op::WHEEL: px_wheel_moved(e.a); break;
    case pxs::Op::SCREENSHOT: take_screenshot(e); break;
  }
}

// The program's clock reaches moment t: everything due by then happens, in order.
void advance_to(int64_t t) {
  now = t;
  // A stop signal ends the run before any further input is taken, as in the
  // window: nothing due from then on reaches the program but its screenshots.
  while (next_event < script.events.size() && script.events[next_event].at <= now) {
    if (stop_signal && !stop_reported) {
      stop_reported = true;
      px_close_requested();
    }
    const pxs::Event& e = script.events[next_event++];
    if (!stop_reported || e.op == pxs::Op::SCREENSHOT) deliver(e);
  }
  if (stop_signal && !stop_reported) {
    stop_reported = true;
    px_close_requested();
  }
  if (!end_reported && now > script.end) {
    end_reported = true;
    px_close_requested();
  }
  if (now >= script.end + pxs::GRACE_TICKS * pxs::STEPS_PER_TICK) {
    std::fprintf(stderr, "PXT_EDIT: stopped: still running %lld ticks after the end of the script %s\n",
                 static_cast<long long>(pxs::GRACE_TICKS), script.file.c_str());
    std::fflush(stdout);
    std::exit(3);
  }
}

int has_display() { return script.nodisplay ? 0 : 1; }
int has_mouse() { return script.nomouse ? 0 : 1; }
int has_pages() { return script.nopages ? 0 : 1; }
int open_display() { return 0; }
void close_display() {}

// PX_WAITFOR: returns at the n-th tick boundary from now.
void wait_ticks(int n) {
  if (n <= 0) return;
  const int64_t boundary = (now / pxs::STEPS_PER_TICK + 1) * pxs::STEPS_PER_TICK;
  advance_to(boundary + int64_t(n - 1) * pxs::STEPS_PER_TICK);
}

// Every mouse or keyboard query lets 1/64 tick pass.
void poll() { advance_to(now + 1); }

// The driver keeps the pointer itself; a script's mouse has nothing to follow.
void warp(int, int) {}

// No window to name: each title goes as a line to the file PXT_EDIT_TITLES
// names, when it is set, so a script's run can be checked for them.
void set_title(const char* title) {
  const char* log = std::getenv("PXT_EDIT_TITLES");
  if (!log || !*log) return;
  if (FILE* f = std::fopen(log, "a")) {
    std::fprintf(f, "%s\n", title);
    std::fclose(f);
  }
}

// The virtual clock in whole ticks.
int64_t ticks() { return now / pxs::STEPS_PER_TICK; }

}  // namespace

const PX_BACKEND PX_SCRIPT_BACKEND = {"script", has_display, has_mouse, has_pages, open_display,
                                      close_display, wait_ticks, poll, warp, set_title, ticks};

int px_script_load(const char* path) {
  script = pxs::Script{};
  script.file = path ? path : "";
  next_event = 0;
  now = 0;
  end_reported = false;
  stop_reported = false;
  // A script is a regular file (or a link to one), or a pipe (PXT_EDIT_SCRIPT=/dev/stdin
  // after |). It is opened without blocking, so a named pipe that nobody writes
  // to cannot hang the start: its reads then end at once, with nothing.
  const int fd = open(script.file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "%s: cannot read the script: %s\n", script.file.c_str(), std::strerror(errno));
    return 2;
  }
  struct stat st {};
  const bool pipe = fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
  if (!pipe && !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "%s: cannot read the script: not a regular file or a pipe\n", script.file.c_str());
    close(fd);
    return 2;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string text;
  std::array<char, 1 << 16> piece;
  for (;;) {
    const ssize_t n = read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::fprintf(stderr, "%s: cannot read the script: %s\n", script.file.c_str(), std::strerror(errno));
      close(fd);
      return 2;
    }
    if (n == 0) break;
    text.append(piece.data(), size_t(n));
    if (text.size() > MOST_SCRIPT_BYTES) {
      std::fprintf(stderr, "%s: cannot read the script: larger than 64 MiB\n", script.file.c_str());
      close(fd);
      return 2;
    }
  }
  close(fd);
  if (pipe && text.empty()) {
    std::fprintf(stderr, "%s: cannot read the script: the pipe gave nothing (no writer)\n", script.file.c_str());
    return 2;
  }
  std::string error;
  const std::string name = script.file;
  if (!pxs::parse_script(name, text, script, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    script = pxs::Script{};
    script.file = name;
    return 2;
  }
  return 0;
}

void px_script_start(const char* path) {
  if (px_script_load(path) != 0) std::exit(2);
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);  // the terminal closed: the font is written, as on SIGTERM
}

int64_t px_script_clock() { return now; }
