// Grid, actual-size window and control panel frames, status panels, chart.
#include "editor/editor.h"
#include "screen/px.h"

PIXEL GRID[49][65];
PIXEL VIEW_LOC[100];

void INIT_GRID() {}
void DISP_GRID() {}
void DISP_CHAR(int x, int y) {}
void OPEN_STATUS() {}
int MOUSE_STATUS(int x, int y) { return 2; }
void CHR_STATUS(char c, unsigned char* header) {}
void MAX_STATUS() {}
void DISP_CTRL() {}
void VIEW_CHARS(unsigned char* buffer) {}
