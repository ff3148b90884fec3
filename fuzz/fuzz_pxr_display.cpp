// PXR_DISPLAY on arbitrary picture entries. Input: byte 0 the entry type
// (0 PCX, 1 and 2 the PPR kinds, others as they are), bytes 1-2 the width,
// 3-4 and 5-6 the cursor (signed), byte 7 bit 0 the palette flag and bit 1 a
// stated length past the data; the rest is the entry's data.
//
// The picture sits in the middle of a library, behind an entry the search
// must skip and in front of another. Drawn twice, with that last entry's bytes
// changed in between, it must come out the same both times: a decoder that
// reads past its own entry draws something else. With a stated length past
// the data there is nothing to read past, so the entry is the library's last.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/null_screen.h"
#include "resources/pxr.h"
#include "screen/px.h"
#include "screen/px_state.h"

namespace {

constexpr size_t FILLER = 4096;   // more than a decoder's chunk, so over-reads land in it

void append_entry(std::vector<uint8_t>& lib, const char* name, int type, uint32_t length, const uint8_t* width,
                  const uint8_t* data, size_t size) {
  PXR_ENTRY_HEAD head{};
  std::strncpy(reinterpret_cast<char*>(head.name), name, sizeof head.name - 1);
  head.type = uint8_t(type);
  for (int i = 0; i < 4; i++) head.length[i] = uint8_t(length >> (8 * i));
  if (width) head.width[0] = width[0], head.width[1] = width[1];
  const auto* h = reinterpret_cast<const uint8_t*>(&head);
  lib.insert(lib.end(), h, h + sizeof head);
  lib.insert(lib.end(), data, data + size);
}

// Draws entry PIC of `lib` and checks that colour and cursor are kept.
void draw(const std::vector<uint8_t>& lib, int16_t x, int16_t y, int palette_flag) {
  const int fd = memfd_create("pxr_display", MFD_CLOEXEC);
  if (fd < 0) __builtin_trap();
  if (write(fd, lib.data(), lib.size()) != ssize_t(lib.size())) __builtin_trap();
  const int color = PX_GETCOLOR();
  PX_MOVE(x, y);
  PXR_DISPLAY("pic", palette_flag, fd);
  if (PX_GETCOLOR() != color || PX_GETXPOS() != x || PX_GETYPOS() != y) __builtin_trap();
  close(fd);
}

// What a picture leaves behind: every pixel and the colours they show.
struct Drawn {
  std::array<uint8_t, px::SCREEN_W * px::SCREEN_H> fb;
  std::array<uint8_t, 16> palette;
  std::array<std::array<uint8_t, 3>, 256> dac;
  bool operator==(const Drawn&) const = default;
};

void take(Drawn& d) {
  d.fb = px::g.fb;
  d.palette = px::g.palette;
  d.dac = px::g.dac;
}

void give(const Drawn& d) {
  px::g.fb = d.fb;
  px::g.palette = d.palette;
  px::g.dac = d.dac;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NULL_SCREEN();
  if (size < 8) return 0;
  const int kind = data[0];
  const int type = kind == 0 ? 1 : kind <= 2 ? kind + 1 : kind;
  const int16_t x = int16_t(data[3] | data[4] << 8), y = int16_t(data[5] | data[6] << 8);
  const int palette_flag = data[7] & 1;
  const bool past_end = data[7] & 2;
  const uint32_t length = uint32_t(size - 8) + (past_end ? 1000u : 0u);

  // In front: an entry of another name whose data looks like a picture too.
  static const std::vector<uint8_t> before_data(300, 0x5A);
  std::vector<uint8_t> lib;
  append_entry(lib, "BEFORE", type, uint32_t(before_data.size()), data + 1, before_data.data(), before_data.size());
  append_entry(lib, "PIC", type, length, data + 1, data + 8, size - 8);
  if (past_end) {
    draw(lib, x, y, palette_flag);
    return 0;
  }
  std::vector<uint8_t> after(FILLER, 0x00);
  const size_t tail = lib.size();
  append_entry(lib, "AFTER", type, uint32_t(after.size()), data + 1, after.data(), after.size());

  static Drawn start, first, second;
  take(start);
  draw(lib, x, y, palette_flag);
  take(first);
  // The same library with every byte behind the picture changed.
  for (size_t i = tail; i < lib.size(); i++) lib[i] = uint8_t(~lib[i] ^ (i * 37));
  give(start);
  draw(lib, x, y, palette_flag);
  take(second);
  if (!(first == second)) __builtin_trap();
  return 0;
}
