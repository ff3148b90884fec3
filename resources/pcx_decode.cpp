// PCX pictures: 16 colours in 4 planes of 1 bit, run-length encoded scan lines.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "resources/pxr.h"
#include "screen/px.h"

namespace {

constexpr int PCX_HEAD = 128;
constexpr int READ_CHUNK = 1 << 16;  // a whole full-screen picture in one or two reads
constexpr int MAX_LINE = 640;       // bytes of one decoded scan line, all planes
constexpr int RUN_SLACK = 64;       // the longest run is 63: a decoded line's room behind its end
constexpr int SHORT_RUN = 16;       // one store's worth: most runs (and every literal) fit in it
constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 480;

int word_at(const std::array<uint8_t, PCX_HEAD>& h, int at) { return h[size_t(at)] | h[size_t(at) + 1] << 8; }

// The encoded data, read in chunks and never beyond the entry (PXR_LEN).
struct Reader {
  explicit Reader(int h) : handle(h) {}
  int handle;
  std::array<uint8_t, READ_CHUNK> buf;  // not cleared: only bytes read are looked at
  int pos = 0, end = 0;

  bool fill() {  // false when the data has run out or a read failed
    const long want = long(std::min<int64_t>(READ_CHUNK, PXR_LEN));
    if (want <= 0) return false;
    const long got = PXR_READPART(buf.data(), size_t(want), handle);
    if (got <= 0) return false;
    PXR_LEN -= got;
    pos = 0;
    end = int(got);
    return true;
  }
  int next() {   // the next byte, -1 when the data has run out or a read failed
    if (pos == end && !fill()) return -1;
    return buf[size_t(pos++)];
  }
};

// Decodes one scan line of n bytes on its own into line, which has RUN_SLACK
// bytes of room behind them. A run crossing the line's end is cut there.
// False when the data ends first.
bool decode_line(Reader& in, uint8_t* line, int n) {
  int filled = 0;
  while (filled < n) {
    // Straight from the buffer without a branch on the kind of byte: a literal
    // is a run of 1, and every run stores a whole block of SHORT_RUN bytes, a
    // longer one RUN_SLACK (the line has room behind it, so a run crossing the
    // line's end is cut by simply not using what lies past it).
    const uint8_t* p = in.buf.data() + in.pos;
    const uint8_t* const end = in.buf.data() + in.end;
    // One run from its two bytes (low byte first); its length in bytes of data.
    const auto put = [&](uint64_t bytes) {
      const unsigned b = unsigned(bytes & 0xFF);
      const unsigned run = (b & 0xC0) == 0xC0;      // 0 or 1, used as a number
      const uint8_t value = uint8_t(bytes >> (8 * run));
      const unsigned keep = 0u - run;                // all ones for a run
      const int count = int(((b & 0x3F) & keep) | (1u & ~keep));
      std::memset(line + filled, value, SHORT_RUN);
      if (count > SHORT_RUN) std::memset(line + filled + SHORT_RUN, value, RUN_SLACK - SHORT_RUN);
      filled += count;
      return 1 + run;
    };
    if constexpr (std::endian::native == std::endian::little) {
      // Eight bytes at a time: the literals before the first run byte go as
      // one copy (the line has room for all eight), then that run.
      while (filled < n && end - p >= 10) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        const uint64_t marks = w & (w << 1) & 0x8080808080808080ull;  // bits 7 and 6 set
        const int literals = std::min(marks ? std::countr_zero(marks) / 8 : 8, n - filled);
        std::memcpy(line + filled, p, 8);
        filled += literals;
        p += literals;
        if (literals < 8 && filled < n) p += put(uint64_t(p[0]) | uint64_t(p[1]) << 8);
      }
    }
    while (filled < n && end - p >= 2) p += put(uint64_t(p[0]) | uint64_t(p[1]) << 8);
    in.pos = int(p - in.buf.data());
    if (filled >= n) break;
    // A run split across two reads, or the data's last byte.
    const int b = in.next();
    if (b < 0) return false;
    int count = 1, value = b;
    if ((b & 0xC0) == 0xC0) {
      count = b & 0x3F;
      value = in.next();
      if (value < 0) return false;
    }
    count = std::min(count, n - filled);
    std::memset(line + filled, value, size_t(count));
    filled += count;
  }
  return true;
}

// Byte b of a plane as eight 0/1 bytes, leftmost pixel first.
constexpr std::array<std::array<uint8_t, 8>, 256> make_spread() {
  std::array<std::array<uint8_t, 8>, 256> t{};
  for (int b = 0; b < 256; b++)
    for (int bit = 0; bit < 8; bit++) t[size_t(b)][size_t(bit)] = uint8_t((b >> (7 - bit)) & 1);
  return t;
}
constexpr auto SPREAD = make_spread();

uint64_t spread(uint8_t b) {
  uint64_t v;
  std::memcpy(&v, SPREAD[b].data(), 8);
  return v;
}

// Eight pixels from one byte of each plane: plane p gives bit value 1 << p.
void combine(uint8_t* out, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
  const uint64_t v = spread(p0) | spread(p1) << 1 | spread(p2) << 2 | spread(p3) << 3;
  std::memcpy(out, &v, 8);
}

}  // namespace

int PX_DISPLAY_PCX(int handle, int palette_flag) {
  std::array<uint8_t, PCX_HEAD> h{};
  if (PXR_LEN < PCX_HEAD) return 2;
  const long got = PXR_READPART(h.data(), h.size(), handle);
  if (got > 0) PXR_LEN -= got;
  if (got != PCX_HEAD || h[0] != 10) return 2;

  // Only the layout drawn here is accepted, and only a header whose sizes agree
  // with each other; all of it is checked before anything is drawn.
  const int xmin = word_at(h, 4), ymin = word_at(h, 6), xmax = word_at(h, 8), ymax = word_at(h, 10);
  const int bits = h[3], planes = h[65], plane_bytes = word_at(h, 66);
  if (planes != 4 || bits != 1) return 2;
  if (xmax < xmin || ymax < ymin) return 2;
  const int full_width = xmax - xmin + 1;
  const int line_bytes = planes * plane_bytes;
  if (line_bytes > MAX_LINE || plane_bytes * 8 < full_width) return 2;
  const int width = std::min(full_width, SCREEN_W);
  const int height = std::min(ymax - ymin + 1, SCREEN_H);

  if (palette_flag == 0) {
    for (int i = 0; i < 16; i++)
      PX_COLORTABLE(i, h[size_t(16 + 3 * i)] / 4, h[size_t(17 + 3 * i)] / 4, h[size_t(18 + 3 * i)] / 4);
  }

  const int x0 = PX_GETXPOS() & ~7;   // rounded down to a byte of the screen's planes
  const int64_t y0 = PX_GETYPOS();
  const int row_bytes = (width + 7) / 8;
  // Bits of the last byte right of the picture are written as 0.
  const uint8_t last_mask = uint8_t(0xFF00 >> ((width - 1) % 8 + 1));

  Reader in(handle);
  std::array<uint8_t, MAX_LINE + RUN_SLACK> line{};
  std::array<uint8_t, SCREEN_W> pixels{};
  for (int r = 0; r < height; r++) {
    const int64_t y = y0 + r;
    if (y >= SCREEN_H) break;                         // rows only go further down
    if (!decode_line(in, line.data(), line_bytes)) break;   // the rest stays undrawn
    if (y < 0) continue;
    for (int k = 0; k < row_bytes; k++) {
      const uint8_t mask = k == row_bytes - 1 ? last_mask : 0xFF;
      const auto plane = [&](int p) { return uint8_t(line[size_t(p * plane_bytes + k)] & mask); };
      combine(&pixels[size_t(k) * 8], plane(0), plane(1), plane(2), plane(3));
    }
    PX_PUTROW(x0, int(y), pixels.data(), row_bytes * 8);
  }
  return 0;
}
