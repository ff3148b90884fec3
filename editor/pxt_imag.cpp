// The user-interface font and the full-screen pictures, read from the resource library.
#include "editor/editor.h"
#include "resources/pxr.h"
#include "screen/px.h"

unsigned char* LOAD_FONT(const char* filename, unsigned char* handle, size_t* length) { return nullptr; }
void DISP_PCX(int page, const char* filename) {}
