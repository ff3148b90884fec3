// pxr render: draws library pictures through the program's own decoders and
// writes the screen as a PNG, to see artwork as the editor will show it.
#include <cstdio>

int pxr_render_main(int, char**) {
  std::fprintf(stderr, "pxr: render is not available in this build\n");
  return 1;
}
