// The right mouse button.
#include "editor/editor.h"
#include "screen/px.h"

void DO_HELP(int x, int y) {}
