// The editor's entry point and main loop.
#include "editor/editor.h"
#include "screen/px.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

char EDIT_CHAR = 65;
int DIRTY = 0;
int EXIT_FLAG = 0;
int OLD_MODE = 3;
unsigned char* SYSTEM_FONT = nullptr;
int OLD_X_POS = 1, OLD_Y_POS = 1;
int HORZ_STATE = 0, VERT_STATE = 0;
int OTHER_MARKER = 0, OTHER_COLOR = 0;

namespace {

constexpr unsigned char ESC = 27;
constexpr int SHAPE_NONE = 0, SHAPE_GUNSIGHT = 1, SHAPE_DEFAULT = 2;

constexpr const char* USAGE =
    "Usage: pxt_edit [input [output]]\n"
    "       pxt_edit --help | --version\n"
    "\n"
    "Edits the 96 characters (codes 32 to 127) of a PXT bitmap font. The font\n"
    "input is read at start; when none is named, or it cannot be opened, a blank\n"
    "font is made. At the end the font is written to output when exactly two\n"
    "names are given, else to a.out in the current folder.\n"
    "\n"
    "Environment:\n"
    "  PXT_EDIT_PXR     the resource library to use (default: PXT_EDIT.PXR in the\n"
    "                   current folder, then beside the program, then the data folder)\n"
    "  PXT_EDIT_SCRIPT  run without a window, driven by the commands of this script\n"
    "\n"
    "Mouse (left button):\n"
    "  grid             press on a clear cell and drag to paint, on a set cell to erase\n"
    "  rulers           drag the width markers below the grid, the height, maximum\n"
    "                   height and drop markers left of it\n"
    "  control panel    prev and next character, view all characters, pick one from\n"
    "                   the chart, exit (writes the font)\n"
    "Mouse (right button): gives the pointer readout its white back.\n"
    "\n"
    "Keys:\n"
    "  a character      edit that character (codes 32 to 127)\n"
    "  Esc              write the font and end\n"
    "Closing the window ends the run as the exit button does; so do SIGINT, SIGTERM\n"
    "and SIGHUP. SIGQUIT, SIGUSR1 and SIGUSR2 first keep the font in OUTPUT.rescue.\n";

// Folds the grid back into the cell of the character being edited, when it holds
// edits. The pointer must be hidden: the dots are read from the screen.
void fold_back(unsigned char* buffer) {
  const int c = static_cast<unsigned char>(EDIT_CHAR);
  if (DIRTY == 0 || c < 32 || c > 127) return;
  SAVE_GRID(PXT_CELL(buffer, c));
  DIRTY = 0;
}

}  // namespace

int MAIN(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("pxt_edit %s\n", PXT_EDIT_VERSION);
    return 0;
  }
  // The second name counts only when it is the last one.
  const char* name = argc == 3 ? argv[2] : "a.out";
  RESCUE_OUTPUT = name;

  INIT_SYSTEM();
  unsigned char* buffer = static_cast<unsigned char*>(std::calloc(PXT_BUFFER_SIZE, 1));
  if (buffer == nullptr) ERROR("Unable to calloc memory\n");

  DISP_GRID();
  DISP_CHAR(56, 60);
  DISP_CTRL();
  DISP_BUTT(0, 2);  // open, save and clip have no action
  DISP_BUTT(4, 2);
  DISP_BUTT(3, 2);
  OPEN_STATUS();

  int rv = 1;
  if (argc > 1) rv = LOAD_PXT(argv[1], buffer);
  if (rv != 0)
    INIT_BLANK(buffer);  // a file that cannot be opened is no error
  else
    EDIT_DROP = CALC_DROP(buffer);
  RESCUE_BUFFER = buffer;  // from here on a fatal error has edits to keep
  ARM_RESCUE_SIGNALS(name);
  MAX_STATUS();

  unsigned char key = 65, aux = 0;  // the first pass opens on A
  unsigned char old_char = 0;       // the last key the keyboard path handled
  int old_pos = SHAPE_NONE;
  int x = 0, y = 0, buttons = 0, cnt = 0;
  EDIT_CHAR = static_cast<char>(key);
  PX_MOUSEVIS(1);

  for (;;) {
    PX_WAITFOR(1);
    if (key >= 32 && key <= 127 && key != old_char) {
      PX_MOUSEVIS(0);
      fold_back(buffer);  // the edits of the character left behind are kept
      EDIT_CHAR = static_cast<char>(key);
      SHOW_CHAR(PXT_CELL(buffer, key));
      old_char = key;
      CHR_STATUS(EDIT_CHAR, buffer);
      PX_MOUSEVIS(1);
    }

    PX_MOUSEPOS(&x, &y, &buttons);
    rv = MOUSE_STATUS(x, y);
    if (rv == 1 && old_pos != SHAPE_GUNSIGHT) {
      PX_MOUSEPTR(GUNSIGHT, GUN_HSX, GUN_HSY);
      old_pos = SHAPE_GUNSIGHT;
    } else if (rv == 2 && old_pos != SHAPE_DEFAULT) {
      PX_MOUSEPTR(DEFAULT_CURSOR, DEFAULT_HSX, DEFAULT_HSY);
      old_pos = SHAPE_DEFAULT;
    }

    // However many presses came in this tick, the last one is handled once.
    PX_MOUSEBUT(1, &cnt, &x, &y);
    if (cnt >= 1) MOUSE_DOWN(x, y, buffer);
    PX_MOUSEBUT(2, &cnt, &x, &y);
    if (cnt >= 1) DO_HELP(x, y);

    PX_INTKEY(&key, &aux);
    // A closed window (or SIGINT, SIGTERM) ends the run as the exit button does.
    if (EXIT_FLAG == 1 || PX_CLOSED()) key = ESC;
    if (key == ESC) break;
  }

  PX_MOUSEVIS(0);
  fold_back(buffer);
  SAVE_PXT(name, buffer);
  RESCUE_BUFFER = nullptr;
  std::free(buffer);
  std::free(SYSTEM_FONT);  // allocated by LOAD_FONT
  SYSTEM_FONT = nullptr;
  PX_SETMODE(OLD_MODE);
  PX_RESET();
  return 0;
}
