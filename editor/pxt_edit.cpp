// The editor's entry point and main loop.
#include "editor/editor.h"

char EDIT_CHAR = 65;
int DIRTY = 0;
int EXIT_FLAG = 0;
int OLD_MODE = 3;
unsigned char* SYSTEM_FONT = nullptr;
int OLD_X_POS = 1, OLD_Y_POS = 1;
int HORZ_STATE = 0, VERT_STATE = 0;
int OTHER_MARKER = 0, OTHER_COLOR = 0;

int MAIN(int argc, char** argv) { return 0; }
