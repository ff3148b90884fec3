// PCX writer for the 16-colour layout: 4 planes of 1 bit, version 5, RLE,
// the standard colours in the header palette.
#include "tools/pxr/pxr_tool.h"

namespace pxr {

namespace {

void put16(Bytes& b, size_t at, int v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// One plane's bytes of a scan line; each plane is encoded on its own, so no
// run crosses from one plane into the next. A count byte is 0xC0 | 1..63, and
// a single byte of 0xC0 or more needs a count of its own.
void encode_plane(const uint8_t* p, int n, Bytes& out) {
  int i = 0;
  while (i < n) {
    int run = 1;
    while (i + run < n && run < 63 && p[i + run] == p[i]) run++;
    if (run > 1 || p[i] >= 0xC0) out.push_back(uint8_t(0xC0 | run));
    out.push_back(p[i]);
    i += run;
  }
}

}  // namespace

Bytes encode_pcx(const Picture& pic) {
  // Bytes per plane line: whole bytes for the width, rounded up to even as the format asks.
  int bpl = (pic.width + 7) / 8;
  bpl += bpl & 1;
  Bytes out(128, 0);
  out[0] = 10;   // manufacturer
  out[1] = 5;    // version
  out[2] = 1;    // run-length encoding
  out[3] = 1;    // bits per pixel per plane
  put16(out, 4, 0);
  put16(out, 6, 0);
  put16(out, 8, pic.width - 1);
  put16(out, 10, pic.height - 1);
  put16(out, 12, 96);   // resolution, dots per inch; not used by anyone here
  put16(out, 14, 96);
  for (int i = 0; i < 16; i++) {
    auto rgb = standard_rgb(i);
    for (int k = 0; k < 3; k++) out[size_t(16 + i * 3 + k)] = rgb[size_t(k)];
  }
  out[65] = 4;   // planes
  put16(out, 66, bpl);
  put16(out, 68, 1);   // colour palette
  Bytes plane(size_t(bpl), 0);
  for (int y = 0; y < pic.height; y++) {
    for (int p = 0; p < 4; p++) {
      std::fill(plane.begin(), plane.end(), 0);
      for (int x = 0; x < pic.width; x++)
        if (pic.at(x, y) >> p & 1) plane[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      encode_plane(plane.data(), bpl, out);
    }
  }
  return out;
}

}  // namespace pxr
