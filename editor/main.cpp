// The program's entry point; the editor itself starts in MAIN.
#include "editor/editor.h"
#include "screen/backends/backend.h"

int main(int argc, char** argv) {
  px_set_window_backend(&PX_SDL_BACKEND);
  return MAIN(argc, argv);
}
