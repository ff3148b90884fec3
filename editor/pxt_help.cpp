// The right mouse button.
#include "editor/editor.h"
#include "screen/px.h"

void DO_HELP(int x, int y) {
  // Gives palette entry 15 back its white, should a marker drag have left it recoloured.
  PX_PALETTE(15, 15);
}
