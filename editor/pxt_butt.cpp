// The control panel's picture buttons.
#include "editor/editor.h"
#include "resources/pxr.h"
#include "screen/px.h"

const BUTTON butt_array[8] = {};

int TEST_BUTTON(int name, int x, int y) { return 0; }
void DISP_BUTT(int name, int cmd) {}
