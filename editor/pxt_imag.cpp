// The user-interface font and the full-screen pictures, read from the resource library.
#include "editor/editor.h"
#include "resources/pxr.h"
#include "screen/px.h"

unsigned char* LOAD_FONT(const char* filename, unsigned char* handle, size_t* length) { return nullptr; }
void DISP_PCX(int page, const char* filename) {
  if (CREATE_PAGE(page) != 0) ERROR("Unable to create backing store.\n");
  PX_COPYPAGE(0, page);
  const int handle = PXR_OPEN("pxt_edit.pxr");
  if (handle == 0) ERROR("Unable to open PXT_EDIT.PXR.\n");
  PX_ERASE();
  PX_MOVE(0, 0);
  const int rv = PXR_DISPLAY(filename, 0, handle);
  PXR_CLOSE(handle);
  if (rv == -1) ERROR("Invalid file handle in disp_pcx.\n");
  if (rv == -2) ERROR("Filename requested not in PXT_EDIT.PXR.\n");
}
