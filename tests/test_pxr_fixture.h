// Helpers for the resource library and picture tests: library entries and
// PCX files built in the test, a do-nothing display, and scoped settings.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "resources/pxr.h"
#include "screen/backends/backend.h"
#include "screen/px.h"
#include "tests/harness.h"

using Bytes = std::vector<uint8_t>;

// One library entry: a 128-byte header and its data. length overrides the
// header's length field (to state more or less than the data holds).
inline Bytes pxr_entry(const std::string& name, int type, const Bytes& data, int width = 0,
                       std::optional<uint32_t> length = {}) {
  std::array<uint8_t, PXR_HEAD_SIZE> head{};
  std::memcpy(head.data(), name.data(), std::min<size_t>(name.size(), 13));
  head[14] = uint8_t(type);
  const uint32_t n = length.value_or(uint32_t(data.size()));
  for (int i = 0; i < 4; i++) head[size_t(16 + i)] = uint8_t(n >> (8 * i));
  head[20] = uint8_t(width), head[21] = uint8_t(width >> 8);
  // Copied element by element: GCC 12 misreads a bulk copy after a 128-byte start.
  Bytes e(head.size() + data.size());
  for (size_t i = 0; i < head.size(); i++) e[i] = head[i];
  for (size_t i = 0; i < data.size(); i++) e[head.size() + i] = data[i];
  return e;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}


// A library file in a fresh folder, opened by name; closed at the end.
struct OpenLibrary {
  TempDir dir;
  int handle = 0;
  explicit OpenLibrary(const Bytes& lib) {
    write_file(dir / "LIB.PXR", lib);
    handle = PXR_OPEN((dir / "LIB.PXR").c_str());
  }
  ~OpenLibrary() { PXR_CLOSE(handle); }
};

// Mode 18 on the null display, with the library file built from entries.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    px_set_backend(&PX_NULL_BACKEND);
    PX_SETMODE(18);
  }
  void TearDown() override {
    PX_SETMODE(3);
    px_set_backend(nullptr);
  }
  // Draws entry name of library lib at (x, y); the PXR_DISPLAY result.
  int show(const Bytes& lib, const std::string& name, int x, int y, int palette_flag = 0) {
    OpenLibrary l(lib);
    EXPECT_NE(l.handle, 0);
    PX_MOVE(x, y);
    return PXR_DISPLAY(name.c_str(), palette_flag, l.handle);
  }
  // The screen as rows of hex digits over x0..x1, y0..y1, top row first.
  static std::vector<std::string> area(int x0, int x1, int y0, int y1) {
    std::vector<std::string> rows;
    for (int y = y0; y <= y1; y++) {
      std::string r;
      for (int x = x0; x <= x1; x++) r += "0123456789ABCDEF"[PX_GETPIXEL(x, y) & 15];
      rows.push_back(r);
    }
    return rows;
  }
  static int count_not(int colour) {
    int n = 0;
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x++) n += PX_GETPIXEL(x, y) != colour;
    return n;
  }
};

// Sets an environment variable (or unsets it, value nullptr) for a scope.
struct ScopedEnv {
  std::string name;
  std::optional<std::string> old;
  ScopedEnv(const char* n, const char* value) : name(n) {
    if (const char* o = std::getenv(n)) old = o;
    if (value) setenv(n, value, 1);
    else unsetenv(n);
  }
  ~ScopedEnv() {
    if (old) setenv(name.c_str(), old->c_str(), 1);
    else unsetenv(name.c_str());
  }
};

// Works in another folder for a scope.
struct ScopedCwd {
  fs::path old = fs::current_path();
  explicit ScopedCwd(const fs::path& p) { fs::current_path(p); }
  ~ScopedCwd() { fs::current_path(old); }
};

// A 16-colour PCX file (4 planes of 1 bit) of colour indices, run-length
// encoded line by line. Fields can be changed afterwards through the bytes.
struct PcxPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;          // width * height colour indices
  int plane_bytes = -1;                 // -1: (width + 7) / 8 rounded up to even
  uint8_t palette[48] = {};
};

inline void pcx_put_word(Bytes& b, size_t at, int v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

inline Bytes pcx_encode_line(const Bytes& line) {
  Bytes out;
  for (size_t i = 0; i < line.size();) {
    size_t n = 1;
    while (i + n < line.size() && line[i + n] == line[i] && n < 63) n++;
    if (n > 1 || (line[i] & 0xC0) == 0xC0) out.push_back(uint8_t(0xC0 | n));
    out.push_back(line[i]);
    i += n;
  }
  return out;
}

inline Bytes pcx_file(const PcxPicture& p) {
  const int B = p.plane_bytes >= 0 ? p.plane_bytes : ((p.width + 7) / 8 + 1) / 2 * 2;
  Bytes b(128, 0);
  b[0] = 10, b[1] = 5, b[2] = 1, b[3] = 1;
  pcx_put_word(b, 4, 0);
  pcx_put_word(b, 6, 0);
  pcx_put_word(b, 8, p.width - 1);
  pcx_put_word(b, 10, p.height - 1);
  std::memcpy(&b[16], p.palette, 48);
  b[65] = 4;
  pcx_put_word(b, 66, B);
  for (int y = 0; y < p.height; y++) {
    Bytes line(size_t(4 * B), 0);
    for (int x = 0; x < p.width; x++) {
      const int c = p.pixels[size_t(y) * p.width + x];
      for (int plane = 0; plane < 4; plane++)
        if (c >> plane & 1) line[size_t(plane * B + x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
    const Bytes enc = pcx_encode_line(line);
    b.insert(b.end(), enc.begin(), enc.end());
  }
  return b;
}

// The 16 standard colours on the 8-bit scale a PCX palette uses.
inline void standard_palette(uint8_t out[48]) {
  static const uint8_t levels[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},   {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63},  {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; i++)
    for (int c = 0; c < 3; c++) out[3 * i + c] = uint8_t((levels[i][c] * 255 + 31) / 63);
}
