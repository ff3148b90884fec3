// Finding a picture entry by name and handing it to the decoder for its kind.
#include "resources/pxr.h"

int PXR_DISPLAY(const char* name, int palette_flag, int handle) {
  const int found = PXR_SEARCH(name, handle);
  if (found != 0) return found;
  PXR_LEN = PXR_HEAD_LENGTH(PXR_HEAD);
  switch (PXR_HEAD.type) {
    case 1:
      return PX_DISPLAY_PCX(handle, palette_flag) == 0 ? 0 : -3;
    case 2:
    case 3:
      PX_DISPLAY_PRF(handle, PXR_HEAD_WIDTH(PXR_HEAD), PXR_HEAD.type - 2);
      return 0;
    default:
      return -3;
  }
}
