// The control panel's picture buttons.
#include "editor/editor.h"
#include "resources/pxr.h"
#include "screen/px.h"

#include <cstring>
#include <iterator>

// Two columns of four, left 0..3 and right 4..7, top to bottom; x and y are
// counted from the panel's left and top edges (38, 296).
const BUTTON butt_array[8] = {
    {7, 24, "s_open.ppr", "u_open.ppr", "d_open.ppr"},
    {7, 47, "s_view.ppr", "u_view.ppr", "d_view.ppr"},
    {7, 70, "s_prev.ppr", "u_prev.ppr", "d_prev.ppr"},
    {7, 93, "s_clip.ppr", "u_clip.ppr", "d_clip.ppr"},
    {52, 24, "s_save.ppr", "u_save.ppr", "d_save.ppr"},
    {52, 47, "s_pick.ppr", "u_pick.ppr", "d_pick.ppr"},
    {52, 70, "s_next.ppr", "u_next.ppr", "d_next.ppr"},
    {52, 93, "s_exit.ppr", "u_exit.ppr", "d_exit.ppr"},
};

namespace {
constexpr int PANEL_LEFT = 38, PANEL_TOP = 296;
bool is_button(int name) { return name >= 0 && name < int(std::size(butt_array)); }
}  // namespace

int TEST_BUTTON(int name, int x, int y) {
  if (!is_button(name)) return 0;
  const BUTTON& b = butt_array[name];
  // A 41 by 21 rectangle whose bottom row is b.y below the panel's top.
  return (b.x + PANEL_LEFT <= x && x <= b.x + 78 && b.y + 276 <= y && y <= b.y + PANEL_TOP) ? 1 : 0;
}

void DISP_BUTT(int name, int cmd) {
  if (!is_button(name) || cmd < 0 || cmd > 2) return;
  const BUTTON& b = butt_array[name];
  const int handle = PXR_OPEN("PXT_EDIT.PXR");
  if (handle == 0) ERROR(LIBRARY_MISSING("Unable to open library PXT_EDIT.PXR.\n"));
  // The picture stands on the row just below the hit rectangle.
  PX_MOVE(b.x + PANEL_LEFT, b.y + PANEL_TOP + 1);
  char name_buf[13] = {};
  const char* picture = cmd == 0 ? b.s_name : cmd == 1 ? b.u_name : b.d_name;
  std::strncpy(name_buf, picture, sizeof name_buf - 1);
  const int rv = PXR_DISPLAY(name_buf, 0, handle);
  PXR_CLOSE(handle);
  if (rv == -1) ERROR("Invalid file handle in disp_butt.\n");
  if (rv == -2) ERROR("Filename requested not in PXT_EDIT.PXR.\n");
}
