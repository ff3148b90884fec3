// The fuzzers draw into the library's framebuffer on the null display.
#pragma once
#include "screen/backends/backend.h"
#include "screen/px.h"

// Mode 18 on the null display, set up once per process.
inline void NULL_SCREEN() {
  static const bool ready = [] {
    px_set_backend(&PX_NULL_BACKEND);
    PX_SETMODE(18);
    return true;
  }();
  (void)ready;
}
