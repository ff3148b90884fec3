// Click handlers and painting.
#include "editor/editor.h"
#include "screen/px.h"

void MOUSE_DOWN(int x, int y, unsigned char* buffer) {}
void DO_EDIT(int x, int y) {}
void DO_CTRL(int x, int y, unsigned char* buffer) {}
