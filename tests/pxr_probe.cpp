// A small program over the resource library, for tests and the benchmark that
// need a whole process: where the library is found, and PCX decoding.
//   pxr_probe size NAME        length of entry NAME in PXT_EDIT.PXR (found by the lookup)
//   pxr_probe pcx FILE OUT     draws the PCX file FILE and writes the screen to OUT as PPM
//   pxr_probe pattern OUT      writes a 640x480 picture in the 16 standard colours as PPM
//   pxr_probe noise OUT        the same with every pixel's colour at random (a noisy picture)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "resources/pxr.h"
#include "screen/backends/backend.h"
#include "screen/px.h"
#include "screen/px_state.h"

namespace {

const PX_BACKEND* installed = &PX_NULL_BACKEND;

int write_ppm(const char* path, const std::vector<uint8_t>& rgb, int w, int h) {
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return 1;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  return (std::fclose(f) == 0 && ok) ? 0 : 1;
}

// The screen as PPM, converted and written 64 rows at a time from one reused
// block (a whole process is timed: no 900 KB picture to fault in first).
int screen_to_ppm(const char* path) {
  constexpr int BLOCK_ROWS = 64;
  static uint8_t block[BLOCK_ROWS * px::SCREEN_W * 3 + 2];  // 2 bytes of room for the last 8-byte store
  // Two neighbouring pixels (low nibble the left one) as their 6 bytes of RGB.
  uint8_t pair[256][8] = {};
  for (int i = 0; i < 256; i++)
    for (int c = 0; c < 3; c++) {
      pair[i][c] = uint8_t(px::level8(px::g.dac[px::g.palette[size_t(i & 15)]][size_t(c)]));
      pair[i][3 + c] = uint8_t(px::level8(px::g.dac[px::g.palette[size_t(i >> 4)]][size_t(c)]));
    }
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return 1;
  bool ok = std::fprintf(f, "P6\n%d %d\n255\n", px::SCREEN_W, px::SCREEN_H) > 0;
  std::fflush(f);
  for (int y0 = 0; y0 < px::SCREEN_H && ok; y0 += BLOCK_ROWS) {
    const int rows = std::min(BLOCK_ROWS, px::SCREEN_H - y0);
    const uint8_t* in = &px::g.fb[size_t(y0) * px::SCREEN_W];
    uint8_t* out = block;
    for (size_t p = 0; p < size_t(rows) * px::SCREEN_W; p += 2, out += 6)
      std::memcpy(out, pair[(in[p] & 15) | (in[p + 1] & 15) << 4], 8);
    const size_t n = size_t(out - block);
    ok = std::fwrite(block, 1, n, f) == n;
  }
  return (std::fclose(f) == 0 && ok) ? 0 : 1;
}

int decode_pcx(const char* file, const char* out) {
  struct stat st {};
  const int handle = PXR_OPEN(file);
  if (handle == 0 || stat(file, &st) != 0) {
    std::fprintf(stderr, "pxr_probe: cannot open %s\n", file);
    return 1;
  }
  px_set_backend(&PX_NULL_BACKEND);
  PX_SETMODE(18);
  PX_MOVE(0, 0);
  PXR_LEN = st.st_size;
  const int rv = PX_DISPLAY_PCX(handle, 0);
  PXR_CLOSE(handle);
  if (rv != 0) {
    std::fprintf(stderr, "pxr_probe: %s refused (%d)\n", file, rv);
    return 1;
  }
  return screen_to_ppm(out);
}

const int LEVEL[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},   {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63},  {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

// A 640x480 picture in the 16 standard colours, colour_of(x, y) at each pixel.
template <typename F>
int standard_picture(const char* out, F colour_of) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      const int c = colour_of(x, y);
      for (int k = 0; k < 3; k++) rgb.push_back(uint8_t(px::level8(LEVEL[c][k])));
    }
  return write_ppm(out, rgb, 640, 480);
}

// Diagonal bands of all 16 colours with short and long runs.
int pattern(const char* out) {
  return standard_picture(out, [](int x, int y) { return (x < 320) ? ((x + y) / 24) % 16 : ((x * 7 + y * 3) / 5) % 16; });
}

// Every pixel a colour of its own (a fixed pseudo-random sequence): almost
// every byte of its PCX is a literal.
int noise(const char* out) {
  uint32_t state = 0x2545F491u;
  return standard_picture(out, [&](int, int) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return int(state >> 28);
  });
}

}  // namespace

// The only display this program has: no window, no script.
const PX_BACKEND& px_backend() { return *installed; }
void px_set_backend(const PX_BACKEND* backend) { installed = backend ? backend : &PX_NULL_BACKEND; }

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "size" && argc == 3) {
    const int handle = PXR_OPEN("PXT_EDIT.PXR");
    if (handle == 0) {
      std::puts("no library");
      return 1;
    }
    std::printf("%ld\n", PXR_FILESIZE(argv[2], handle));
    PXR_CLOSE(handle);
    return 0;
  }
  if (cmd == "pcx" && argc == 4) return decode_pcx(argv[2], argv[3]);
  if (cmd == "pattern" && argc == 3) return pattern(argv[2]);
  if (cmd == "noise" && argc == 3) return noise(argv[2]);
  std::fprintf(stderr, "usage: pxr_probe size NAME | pcx FILE OUT.ppm | pattern OUT.ppm | noise OUT.ppm\n");
  return 2;
}
