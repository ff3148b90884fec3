// PPR pictures: run-length records drawn row by row from the bottom up.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "resources/pxr.h"
#include "screen/px.h"

namespace {

constexpr long MAX_WORK = 65520;     // the largest work buffer, a whole 64 KiB segment less 16
constexpr long MIN_WORK = 240;       // the decoder's own buffer when the heap has nothing

std::array<uint8_t, MIN_WORK> own_buffer;

// Where the next run starts. Wide integers, so a hostile width or cursor cannot overflow.
struct Pen {
  int64_t left, right;   // the picture's columns
  int64_t x, row;
  bool gone = false;     // the pen has left the top of the screen: nothing more can show
};

void draw_segment(int64_t x0, int64_t x1, int64_t row) {
  if (row < 0 || row >= 480 || x1 < 0 || x0 >= 640) return;
  PX_RECT(int(std::max<int64_t>(x0, 0)), int(std::min<int64_t>(x1, 639)), int(row), int(row));
}

void draw_run(Pen& pen, int colour, int length) {
  if (length <= 0 || pen.gone) return;
  PX_SETCOLOR(colour & 0x0F);
  int64_t left_over = length;
  while (left_over > 0) {
    const int64_t end = std::min(pen.x + left_over - 1, pen.right);
    draw_segment(pen.x, end, pen.row);
    left_over -= end - pen.x + 1;
    pen.x = end + 1;
    if (pen.x > pen.right) {
      pen.x = pen.left;
      pen.row--;
      if (pen.row < 0) {
        pen.gone = true;
        return;
      }
    }
  }
}

// One chunk. A record cut short by the end of the data draws nothing, except
// the 2-byte last group of a packed picture, which holds a whole first run.
void decode_chunk(Pen& pen, std::span<const uint8_t> data, int variant) {
  if (variant == 0) {
    for (size_t i = 0; i + 1 < data.size(); i += 2) draw_run(pen, data[i], data[i + 1]);
    return;
  }
  for (size_t i = 0; i + 1 < data.size(); i += 3) {
    draw_run(pen, data[i] >> 4, data[i + 1]);
    if (i + 2 < data.size()) draw_run(pen, data[i] & 0x0F, data[i + 2]);
  }
}

}  // namespace

int PX_DISPLAY_PRF(int handle, int width, int variant) {
  const int old_color = PX_GETCOLOR();
  const int x0 = PX_GETXPOS();
  const int y0 = PX_GETYPOS();
  // A picture without width could never move its pen; it draws nothing.
  if (width <= 0) return 0;

  const long record = variant == 0 ? 2 : 3;
  const long limited = long(std::clamp<int64_t>(PXR_LEN, 0, MAX_WORK - 1));
  // Sized to read the whole picture at once where memory allows; smaller
  // blocks when it does not, down to the decoder's own buffer.
  uint8_t* work = own_buffer.data();
  long size = MIN_WORK;
  std::unique_ptr<uint8_t[]> heap;
  for (long s = (limited / 16 + 1) * 16; s > MIN_WORK; s /= 2) {
    heap.reset(new (std::nothrow) uint8_t[size_t(s)]);
    if (heap) {
      work = heap.get();
      size = s;
      break;
    }
  }
  const long chunk = size - size % record;   // chunks end on a record boundary

  Pen pen{x0, int64_t(x0) + width - 1, x0, y0};
  // Never read past the entry: each read asks for at most what is left of it.
  while (PXR_LEN > 0 && !pen.gone) {
    const long want = long(std::min<int64_t>(chunk, PXR_LEN));
    const long got = PXR_READPART(work, size_t(want), handle);
    if (got <= 0) break;   // a failed read stops the picture where it is
    PXR_LEN -= got;
    decode_chunk(pen, std::span<const uint8_t>(work, size_t(got)), variant);
    if (got < want) break; // the file ended inside the entry
  }

  PX_SETCOLOR(old_color);
  PX_MOVE(x0, y0);
  return 0;
}
