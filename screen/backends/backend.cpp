// Which display stands behind the graphics library.
#include "screen/backends/backend.h"

#include <cstdlib>

#include "screen/backends/script.h"

namespace {

// A table installed by a test; it wins over the default while set.
const PX_BACKEND* installed = nullptr;
// The window a program with one names (the editor: SDL2); tools without one draw on the null display.
const PX_BACKEND* window = nullptr;

const PX_BACKEND& default_backend() {
  // Chosen once: the run keeps the display it started with.
  static const PX_BACKEND& chosen = [] () -> const PX_BACKEND& {
    const char* script = std::getenv("PXT_EDIT_SCRIPT");
    if (!script || !*script) return window ? *window : PX_NULL_BACKEND;
    px_script_start(script);  // a bad script ends the run here, before it starts
    return PX_SCRIPT_BACKEND;
  }();
  return chosen;
}

}  // namespace

const PX_BACKEND& px_backend() { return installed ? *installed : default_backend(); }

void px_set_backend(const PX_BACKEND* backend) { installed = backend; }

void px_set_window_backend(const PX_BACKEND* backend) { window = backend; }
