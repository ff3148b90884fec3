// The keys the system leaves without a meaning, given to the editing tools:
// the help screen, the preview strip, continuous strokes, the glyph transforms
// and ending without writing. What is on shows in the window's title.
#include "editor/editor.h"
#include "screen/px.h"

#include <cstdint>
#include <string>

int STROKES_ON = 0;
int QUIT_FLAG = 0;

namespace {

constexpr unsigned char CTRL_N = 14, CTRL_Q = 17, CTRL_R = 18, CTRL_U = 21, CTRL_X = 24;
// PC scan codes of the extended keys, which come as key 0.
constexpr unsigned char SCAN_F1 = 0x3B, SCAN_F2 = 0x3C, SCAN_F3 = 0x3D;
constexpr unsigned char SCAN_UP = 0x48, SCAN_LEFT = 0x4B, SCAN_RIGHT = 0x4D, SCAN_DOWN = 0x50, SCAN_DEL = 0x53;
// Clock ticks within which a second Ctrl+Q ends the run: 36 of 1/18.2 s is
// just under two seconds.
constexpr int64_t QUIT_TICKS = 36;

const char* output = "a.out";
bool quit_armed = false;  // a second Ctrl+Q would end the run
int64_t quit_at = 0;      // the tick of the first Ctrl+Q

bool quit_expired() { return PX_TICKS() - quit_at > QUIT_TICKS; }

void show_state() {
  std::string note;
  auto add = [&note](const char* what) { note += (note.empty() ? "" : ", ") + std::string(what); };
  if (PREVIEW_ON) add("preview");
  if (STROKES_ON) add("continuous strokes");
  if (quit_armed) add("Ctrl+Q again: end without writing");
  SET_TITLE_NOTE(note);
}

void disarm_quit() {
  if (!quit_armed) return;
  quit_armed = false;
  show_state();
}

// The transforms change the character being edited as one step each.
void shift(unsigned char* buffer, int dx, int dy) {
  CHAR_CELL g = READ_CHAR(buffer);
  if (CELL_SHIFT(g, dx, dy)) WRITE_CHAR(buffer, g);
}

void transform(unsigned char* buffer, void (*change)(CHAR_CELL&)) {
  CHAR_CELL g = READ_CHAR(buffer);
  change(g);
  WRITE_CHAR(buffer, g);
}

void extended_key(unsigned char aux, unsigned char* buffer) {
  switch (aux) {
    case SCAN_F1: SHOW_KEYS(output); break;
    case SCAN_F2: PREVIEW_TOGGLE(buffer); show_state(); break;
    case SCAN_F3: STROKES_ON = !STROKES_ON; show_state(); break;
    case SCAN_UP: shift(buffer, 0, -1); break;
    case SCAN_DOWN: shift(buffer, 0, 1); break;
    case SCAN_LEFT: shift(buffer, -1, 0); break;
    case SCAN_RIGHT: shift(buffer, 1, 0); break;
    case SCAN_DEL: transform(buffer, CELL_CLEAR); break;
    default: break;  // every other extended key keeps having no meaning
  }
}

}  // namespace

void TOOLS_INIT(const char* output_name) {
  output = output_name ? output_name : "a.out";
  STROKES_ON = 0;
  PREVIEW_ON = 0;
  QUIT_FLAG = 0;
  quit_armed = false;
}

void DO_TOOL_KEY(unsigned char key, unsigned char aux, unsigned char* buffer) {
  if (key == 0 && aux == 0) return;  // no keystroke
  if (key == CTRL_Q) {
    if (PX_KEYREPEAT()) return;  // a held Ctrl+Q is one press, never the second
    if (quit_armed && !quit_expired()) {
      QUIT_FLAG = 1;
      return;
    }
    quit_armed = true;
    quit_at = PX_TICKS();
    show_state();
    return;
  }
  disarm_quit();  // anything else in between asks again
  if (key == 0) return extended_key(aux, buffer);
  switch (key) {
    case CTRL_X:
      COPY_CHAR(buffer);
      transform(buffer, CELL_CLEAR);
      break;
    case CTRL_R: transform(buffer, CELL_MIRROR); break;
    case CTRL_U: transform(buffer, CELL_FLIP); break;
    case CTRL_N: transform(buffer, CELL_INVERT); break;
    default: break;
  }
}

void TOOLS_PASS(int pressed) {
  if (quit_armed && (pressed || quit_expired())) disarm_quit();
}
