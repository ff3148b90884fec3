// A display behind the graphics library: a small table of functions.
#pragma once
#include <cstdint>

struct PX_BACKEND {
  const char* name;
  int  (*has_display)();        // a window (or the script's display) can be opened
  int  (*has_mouse)();
  int  (*has_pages)();          // memory for off-screen pages can be had
  int  (*open)();               // show the display; 0 on success
  void (*close)();              // back to the text screen
  void (*wait_ticks)(int n);    // return at the n-th tick boundary from now, presenting and feeding input
  void (*poll)();               // a mouse or keyboard query: let input in without waiting long
  void (*warp)(int x, int y);   // the program moved the pointer (PX_MOUSEMOV)
  void (*set_title)(const char* title) = nullptr;  // the window's title (PX_SETTITLE); none: ignored
  int64_t (*ticks)() = nullptr;  // clock ticks since the first wait (PX_TICKS); none: 0
};

// The backend in force: the script display when PXT_EDIT_SCRIPT names a file,
// else the window set by px_set_window_backend (the editor's SDL2 window), else
// the null display. Chosen once, at the first call.
const PX_BACKEND& px_backend();

extern const PX_BACKEND PX_SDL_BACKEND;
extern const PX_BACKEND PX_SCRIPT_BACKEND;
extern const PX_BACKEND PX_NULL_BACKEND;   // shows nothing, never waits (tools, tests)

// Tests install a table of their own; nullptr goes back to the default choice.
void px_set_backend(const PX_BACKEND* backend);
// The window of a program that has one, set before the first drawing (the
// editor's main sets PX_SDL_BACKEND, so the layers under it link no SDL2).
void px_set_window_backend(const PX_BACKEND* backend);
