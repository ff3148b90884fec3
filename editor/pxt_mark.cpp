// Size markers: the dashed marker lines and the drags that move them.
#include "editor/editor.h"
#include "screen/px.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr int DASH = 0xAAAA;        // the pattern of every grid and marker line
constexpr int GRAB_PX = 3;          // a press this close to a line takes its marker
constexpr int KEEP = -1;            // selection leaves the turn counter as it was

// Colours of the markers (and of their status lines).
constexpr int CHR_COLOR = 10, MAX_COLOR = 14, DRP_COLOR = 12;

// Where CHR_MARKERS last drew the character markers: 7 x width and 7 x height.
int old_x_pos = -1;
int old_y_pos = -1;

// Width ruler: [markers hit][VERT_STATE]. Coinciding markers are taken in turn.
constexpr MARK_CHOICE VERT_TABLE[4][2] = {
    {{MARK_NONE, KEEP}, {MARK_NONE, KEEP}},
    {{MARK_CHR, KEEP}, {MARK_CHR, KEEP}},
    {{MARK_MAX, KEEP}, {MARK_MAX, KEEP}},
    {{MARK_CHR, 1}, {MARK_MAX, 0}},
};

// Height ruler: [markers hit][HORZ_STATE]; order character, maximum, drop.
// A press on character and maximum while HORZ_STATE is 2 (left so by a group
// with the drop) starts that pair's turns afresh, as from 0.
constexpr MARK_CHOICE HORZ_TABLE[8][3] = {
    {{MARK_NONE, KEEP}, {MARK_NONE, KEEP}, {MARK_NONE, KEEP}},
    {{MARK_CHR, 0}, {MARK_CHR, 0}, {MARK_CHR, 0}},
    {{MARK_MAX, 0}, {MARK_MAX, 0}, {MARK_MAX, 0}},
    {{MARK_CHR, 1}, {MARK_MAX, 0}, {MARK_CHR, 1}},
    {{MARK_DRP, 0}, {MARK_DRP, 0}, {MARK_DRP, 0}},
    {{MARK_CHR, 2}, {MARK_DRP, 0}, {MARK_DRP, 0}},
    {{MARK_MAX, 2}, {MARK_MAX, 2}, {MARK_DRP, 1}},
    {{MARK_CHR, 1}, {MARK_MAX, 2}, {MARK_DRP, 0}},
};

template <size_t HITS, size_t STATES>
MARK_CHOICE select(const MARK_CHOICE (&table)[HITS][STATES], int hit, int state) {
  if (hit < 0 || hit >= int(HITS)) hit = MARK_NONE;
  const int column = (state >= 0 && state < int(STATES)) ? state : 0;
  MARK_CHOICE c = table[hit][column];
  if (c.state == KEEP) c.state = state;
  return c;
}

bool near_line(int at, int line_px) { return line_px - GRAB_PX <= at && at <= line_px + GRAB_PX; }

// Grid colour of a line that carries no marker.
int v_grid_color(int line) { return line % 8 == 0 ? 6 : 7; }
constexpr int H_GRID_COLOR = 7;

// Vertical line v, horizontal line t, in colour; the current colour is kept.
void repaint_v(int line, int color) {
  const int old_color = PX_GETCOLOR();
  DRAW_V_DASH(GRID_PITCH * line, color);
  PX_SETCOLOR(old_color);
}
void repaint_h(int line, int color) {
  const int old_color = PX_GETCOLOR();
  DRAW_H_DASH(GRID_PITCH * (48 - line), color);
  PX_SETCOLOR(old_color);
}

// The character whose sizes the drags change; outside 32..127 nothing is.
PXT_HEAD* edited_head(unsigned char* header, int* index) {
  const int c = static_cast<unsigned char>(EDIT_CHAR);
  if (!header || c < 32 || c > 127) return nullptr;
  *index = c - 32;
  return reinterpret_cast<PXT_HEAD*>(header);
}

void end_drag() {
  PX_PALETTE(15, 15);
  PX_MOUSELIM(0, 639, 0, 479);
}

}  // namespace

MARK_CHOICE SELECT_VERT(int hit, int vert_state) { return select(VERT_TABLE, hit, vert_state); }
MARK_CHOICE SELECT_HORZ(int hit, int horz_state) { return select(HORZ_TABLE, hit, horz_state); }

void DRAW_V_DASH(int loc, int COLOR) {
  PX_SETCOLOR(COLOR);
  PX_MOVE(GRID_LEFT + loc, GRID_TOP);
  PX_DASH(GRID_LEFT + loc, GRID_BOTTOM, DASH);
}

void DRAW_H_DASH(int loc, int COLOR) {
  PX_SETCOLOR(COLOR);
  PX_MOVE(GRID_LEFT, GRID_BOTTOM - loc);
  PX_DASH(GRID_RIGHT, GRID_BOTTOM - loc, DASH);
}

void CHR_MARKERS(char c, unsigned char* header) {
  const int code = static_cast<unsigned char>(c);
  if (!header || code < 32 || code > 127) return;
  const auto* head = reinterpret_cast<const PXT_HEAD*>(header);
  const int width = GRID_PITCH * head->x_size[code - 32];
  const int height = GRID_PITCH * head->y_size[code - 32];
  // Give the lines the markers leave back to whatever else lies on them.
  if (old_x_pos != -1) {
    const int line = old_x_pos / GRID_PITCH;
    DRAW_V_DASH(old_x_pos, line == MAX_X ? MAX_COLOR : v_grid_color(line));
  }
  if (old_y_pos != -1) {
    const int rows = old_y_pos / GRID_PITCH;
    DRAW_H_DASH(old_y_pos, rows == MAX_Y ? MAX_COLOR : rows == EDIT_DROP ? DRP_COLOR : H_GRID_COLOR);
  }
  DRAW_V_DASH(width, CHR_COLOR);
  DRAW_H_DASH(height, CHR_COLOR);
  old_x_pos = width;
  old_y_pos = height;
}

void MAX_MARKERS() {
  DRAW_H_DASH(GRID_PITCH * (48 - TOP_LINE), MAX_COLOR);
  // A blank 'A' makes the loaded drop 48 rows or more; past 48 its line would
  // lie above the grid, over the frame and the file name, so it is not drawn.
  if (EDIT_DROP >= 0 && EDIT_DROP <= 48) DRAW_H_DASH(GRID_PITCH * EDIT_DROP, DRP_COLOR);
  DRAW_V_DASH(GRID_PITCH * MAX_X, MAX_COLOR);
}

void SETUP_VERT_CHR(int marker_pos, int y) {
  PX_PALETTE(15, CHR_COLOR);
  PX_SETCOLOR(CHR_COLOR);
  PX_MOUSELIM(GRID_LEFT, marker_pos, y, y);
  OTHER_MARKER = marker_pos;
  OTHER_COLOR = MAX_COLOR;
}

void SETUP_VERT_MAX(int marker_pos, int y) {
  PX_PALETTE(15, MAX_COLOR);
  PX_SETCOLOR(MAX_COLOR);
  PX_MOUSELIM(marker_pos, GRID_RIGHT, y, y);
  OTHER_MARKER = marker_pos;
  OTHER_COLOR = CHR_COLOR;
}

void SETUP_HORZ_CHR(int marker_pos, int x) {
  PX_PALETTE(15, CHR_COLOR);
  PX_SETCOLOR(CHR_COLOR);
  PX_MOUSELIM(x, x, marker_pos, GRID_BOTTOM);
}

void SETUP_HORZ_MAX(int marker_pos, int x) {
  PX_PALETTE(15, MAX_COLOR);
  PX_SETCOLOR(MAX_COLOR);
  PX_MOUSELIM(x, x, GRID_TOP, marker_pos);
}

void SETUP_HORZ_DRP(int marker_pos, int x) {
  PX_PALETTE(15, DRP_COLOR);
  PX_SETCOLOR(DRP_COLOR);
  PX_MOUSELIM(x, x, marker_pos, GRID_BOTTOM);
}

void DO_MARK_X(int x, int y, unsigned char* header) {
  int index = 0;
  PXT_HEAD* head = edited_head(header, &index);
  if (!head) return;
  const int chr_marker_pos = GRID_LEFT + GRID_PITCH * head->x_size[index];
  const int max_marker_pos = GRID_LEFT + GRID_PITCH * MAX_X;
  HORZ_STATE = 0;
  int old_pos = (x - GRID_LEFT) / GRID_PITCH;

  const int hit = (near_line(x, chr_marker_pos) ? MARK_CHR : 0) + (near_line(x, max_marker_pos) ? MARK_MAX : 0);
  const MARK_CHOICE choice = SELECT_VERT(hit, VERT_STATE);
  VERT_STATE = choice.state;
  if (choice.marker == MARK_NONE) return;
  const bool chr = choice.marker == MARK_CHR;
  if (chr)
    SETUP_VERT_CHR(max_marker_pos, y);
  else
    SETUP_VERT_MAX(chr_marker_pos, y);

  const int other_line = (OTHER_MARKER - GRID_LEFT) / GRID_PITCH;
  auto rest_color = [&](int line) { return line == other_line ? OTHER_COLOR : v_grid_color(line); };
  // The line the marker shows on. A press 2 or 3 pixels left of it lies in the
  // band of the line before, which the first step repaints instead; this one
  // is repainted as well, so no stale copy of the marker stays behind.
  int shown = ((chr ? chr_marker_pos : max_marker_pos) - GRID_LEFT) / GRID_PITCH;

  int buttons = 0;
  do {
    PX_MOUSEPOS(&x, &y, &buttons);
    // The line whose band, 1 pixel left of it to 5 right of it, holds x.
    const int pos = std::clamp((x - 175) / GRID_PITCH, 0, 64);
    if (pos != old_pos) {
      PX_MOUSEVIS(0);
      PX_MOVE(GRID_LEFT + GRID_PITCH * pos, GRID_TOP);
      PX_DASH(GRID_LEFT + GRID_PITCH * pos, GRID_BOTTOM, DASH);
      PX_MOUSEMOV(178 + GRID_PITCH * pos, y);
      repaint_v(old_pos, rest_color(old_pos));
      if (shown != old_pos && shown != pos) repaint_v(shown, rest_color(shown));
      old_pos = pos;
      shown = pos;
      if (chr) {
        head->x_size[index] = static_cast<uint8_t>(pos);
        CHR_STATUS(EDIT_CHAR, header);
      } else {
        MAX_X = pos;
        MAX_STATUS();
      }
      PX_MOUSEVIS(1);
    }
  } while (buttons & 1);
  end_drag();
}

void DO_MARK_Y(int x, int y, unsigned char* header) {
  int index = 0;
  PXT_HEAD* head = edited_head(header, &index);
  if (!head) return;
  // Lines (0 top .. 48 bottom) and their y positions as the drag begins.
  const int chr_line = 48 - head->y_size[index];
  const int max_line = 48 - MAX_Y;
  const int drp_line = 48 - EDIT_DROP;
  const int chr_marker_pos = GRID_TOP + GRID_PITCH * chr_line;
  const int max_marker_pos = GRID_TOP + GRID_PITCH * max_line;
  const int drp_marker_pos = GRID_TOP + GRID_PITCH * drp_line;
  VERT_STATE = 0;
  int old_pos = 48 - (GRID_BOTTOM - y) / GRID_PITCH;

  const int hit = (near_line(y, chr_marker_pos) ? MARK_CHR : 0) + (near_line(y, max_marker_pos) ? MARK_MAX : 0) +
                  (near_line(y, drp_marker_pos) ? MARK_DRP : 0);
  const MARK_CHOICE choice = SELECT_HORZ(hit, HORZ_STATE);
  HORZ_STATE = choice.state;
  if (choice.marker == MARK_NONE) return;
  int shown = 0;
  switch (choice.marker) {
    case MARK_CHR: SETUP_HORZ_CHR(max_marker_pos, x); shown = chr_line; break;
    case MARK_MAX: SETUP_HORZ_MAX(chr_marker_pos, x); shown = max_line; break;
    default:       SETUP_HORZ_DRP(max_marker_pos, x); shown = drp_line; break;
  }

  // Colour of a line the dragged marker leaves: that of another marker on it,
  // the later of the two tests winning when both hold.
  auto rest_color = [&](int line) {
    int color = H_GRID_COLOR;
    switch (choice.marker) {
      case MARK_CHR:
        if (line == max_line) color = MAX_COLOR;
        if (line == drp_line) color = DRP_COLOR;
        break;
      case MARK_MAX:
        if (line == chr_line) color = CHR_COLOR;
        if (line == drp_line) color = DRP_COLOR;
        break;
      default:
        if (line == max_line) color = MAX_COLOR;
        if (line == chr_line) color = CHR_COLOR;
        break;
    }
    return color;
  };

  int buttons = 0;
  do {
    PX_MOUSEPOS(&x, &y, &buttons);
    // The line whose band, 3 pixels above it to 3 below it, holds y.
    const int pos = std::clamp(48 - (399 - y) / GRID_PITCH, 0, 48);
    if (pos != old_pos) {
      PX_MOUSEVIS(0);
      PX_MOVE(GRID_LEFT, GRID_TOP + GRID_PITCH * pos);
      PX_DASH(GRID_RIGHT, GRID_TOP + GRID_PITCH * pos, DASH);
      PX_MOUSEMOV(x, GRID_TOP + GRID_PITCH * pos);
      const int old_color = PX_GETCOLOR();
      PX_SETCOLOR(H_GRID_COLOR);
      switch (choice.marker) {
        case MARK_CHR:
          head->y_size[index] = static_cast<uint8_t>(48 - pos);
          CHR_STATUS(EDIT_CHAR, header);
          break;
        case MARK_MAX:
          MAX_Y = 48 - pos;
          TOP_LINE = pos;
          MAX_STATUS();
          break;
        default:
          EDIT_DROP = 48 - pos;
          MAX_STATUS();
          break;
      }
      repaint_h(old_pos, rest_color(old_pos));
      if (shown != old_pos && shown != pos) repaint_h(shown, rest_color(shown));
      PX_SETCOLOR(old_color);
      old_pos = pos;
      shown = pos;
      PX_MOUSEVIS(1);
    }
  } while (buttons & 1);
  end_drag();
}
