// Size markers: the dashed marker lines and the drags that move them.
#include "editor/editor.h"
#include "screen/px.h"

void DRAW_V_DASH(int loc, int COLOR) {}
void DRAW_H_DASH(int loc, int COLOR) {}
void CHR_MARKERS(char c, unsigned char* header) {}
void MAX_MARKERS() {}
void DO_MARK_X(int x, int y, unsigned char* header) {}
void DO_MARK_Y(int x, int y, unsigned char* header) {}
void SETUP_VERT_CHR(int marker_pos, int y) {}
void SETUP_VERT_MAX(int marker_pos, int y) {}
void SETUP_HORZ_CHR(int marker_pos, int x) {}
void SETUP_HORZ_MAX(int marker_pos, int x) {}
void SETUP_HORZ_DRP(int marker_pos, int x) {}
