// Placeholder display: does nothing until the real one lands.
#include "screen/backends/backend.h"

namespace {
int none() { return 0; }
void nothing() {}
void wait_nothing(int) {}
void warp_nothing(int, int) {}
}  // namespace

const PX_BACKEND PX_SCRIPT_BACKEND = {"script", none, none, none, none, nothing, wait_nothing, nothing, warp_nothing};
