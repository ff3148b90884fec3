// PXR_DISPLAY on arbitrary picture entries. Input: byte 0 the entry type
// (0 PCX, 1 and 2 the PPR kinds, others as they are), bytes 1-2 the width,
// 3-4 and 5-6 the cursor (signed), byte 7 bit 0 the palette flag and bit 1 a
// stated length past the data; the rest is the entry's data.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/null_screen.h"
#include "resources/pxr.h"
#include "screen/px.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NULL_SCREEN();
  if (size < 8) return 0;
  const int kind = data[0];
  const int type = kind == 0 ? 1 : kind <= 2 ? kind + 1 : kind;
  const int16_t x = int16_t(data[3] | data[4] << 8), y = int16_t(data[5] | data[6] << 8);
  const int palette_flag = data[7] & 1;
  const uint32_t length = uint32_t(size - 8) + ((data[7] & 2) ? 1000u : 0u);

  PXR_ENTRY_HEAD head{};
  std::memcpy(head.name, "PIC", 4);
  head.type = uint8_t(type);
  for (int i = 0; i < 4; i++) head.length[i] = uint8_t(length >> (8 * i));
  head.width[0] = data[1], head.width[1] = data[2];
  std::vector<uint8_t> lib(sizeof head);
  std::memcpy(lib.data(), &head, sizeof head);
  lib.insert(lib.end(), data + 8, data + size);

  const int fd = memfd_create("pxr_display", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (write(fd, lib.data(), lib.size()) == ssize_t(lib.size())) {
    const int color = PX_GETCOLOR();
    PX_MOVE(x, y);
    PXR_DISPLAY("pic", palette_flag, fd);
    if (PX_GETCOLOR() != color || PX_GETXPOS() != x || PX_GETYPOS() != y) __builtin_trap();
  }
  close(fd);
  return 0;
}
