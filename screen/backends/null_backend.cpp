// A display that is always there, shows nothing and never waits: for tools and
// tests that draw into the library's framebuffer and read it back.
#include "screen/backends/backend.h"

namespace {

int yes() { return 1; }
int opened() { return 0; }
void nothing() {}
void no_ticks(int) {}
void no_warp(int, int) {}

}  // namespace

const PX_BACKEND PX_NULL_BACKEND = {"null", yes, yes, yes, opened, nothing, no_ticks, nothing, no_warp};
