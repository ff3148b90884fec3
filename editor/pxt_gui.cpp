// The bevelled window frame every panel of the editor is drawn in.
#include "editor/editor.h"
#include "screen/px.h"

void OPEN_WINDOW(int left, int upper, int x_dist, int y_dist, int border) {}
