// The bevelled window frame every panel of the editor is drawn in.
#include "editor/editor.h"
#include "screen/px.h"

void OPEN_WINDOW(int left, int upper, int x_dist, int y_dist, int border) {
  const int old_color = PX_GETCOLOR();
  // The black fill reaches 3 x border past the interior: the shadow bands right and below.
  const int size = 3 * border;
  PX_SETCOLOR(0);
  PX_RECT(left, left + x_dist + size, upper, upper + y_dist + size);
  PX_SETCOLOR(11);  // light bevel: top, then left
  for (int i = 1; i <= border; i++) {
    PX_MOVE(left - i, upper - i);
    PX_DRAWREL(x_dist + 2 * i, 0);
  }
  for (int i = 1; i <= border; i++) {
    PX_MOVE(left - i, upper - i);
    PX_DRAWREL(0, y_dist + 2 * i);
  }
  PX_SETCOLOR(3);  // dark bevel: bottom, then right, over the light corners
  for (int i = 1; i <= border; i++) {
    PX_MOVE(left - i, upper + y_dist + i);
    PX_DRAWREL(x_dist + 2 * i, 0);
  }
  for (int i = 1; i <= border; i++) {
    PX_MOVE(left + x_dist + i, upper - i);
    PX_DRAWREL(0, y_dist + 2 * i);
  }
  PX_SETCOLOR(old_color);
}
