// Arbitrary bytes as a font file on disk, through LOAD_PXT's own reading; an
// accepted font is saved again at a height taken from the input (so characters
// taller than it are cut to their bottom rows), written safely to a real file,
// and loaded back.
#include "font/pxt.h"
#include "fuzz/fuzz_folder.h"
#include "fuzz/null_screen.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string& folder() {
  static const std::string dir = FUZZ_FOLDER("fuzz_pxt_file").string();
  return dir;
}

void put(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// LOAD_PXT ends the run on a refused file, so only what the check accepts is loaded.
int load(const std::string& path, unsigned char* buffer) {
  std::string name = path;  // LOAD_PXT upper-cases the name in place
  MAX_X = 0;
  return LOAD_PXT(name.data(), buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NULL_SCREEN();
  static std::array<unsigned char, PXT_BUFFER_SIZE> first, second;
  const std::string in = folder() + "/in.pxt", out = folder() + "/out.pxt";
  if (PXT_CHECK(data, size) != nullptr) return 0;
  put(in, data, size);
  first.fill(0);
  if (load(in, first.data()) != 0) __builtin_trap();
  if (MAX_Y != data[1] || TOP_LINE != 48 - data[1]) __builtin_trap();

  // The height to save at: from the last byte, 1..48 (often below the tallest character).
  const int max_y = 1 + data[size - 1] % 48;
  std::string warning;
  const std::vector<unsigned char> bytes = PXT_ENCODE(first.data(), MAX_X, max_y, &warning);
  if (bytes.empty() || PXT_CHECK(bytes.data(), bytes.size()) != nullptr) __builtin_trap();
  if (PXT_WRITE_SAFELY(out.c_str(), bytes, false) != PXT_WRITE_OK) __builtin_trap();

  second.fill(0);
  if (load(out, second.data()) != 0) __builtin_trap();
  if (MAX_Y != max_y) __builtin_trap();
  // Every character that was not cut comes back whole; a cut one keeps its bottom rows.
  int cut = 0;
  for (int i = 0; i < PXT_CHARS; i++) {
    const int h = first[size_t(98 + i)], got = second[size_t(98 + i)];
    if (second[size_t(2 + i)] != first[size_t(2 + i)] || got > h) __builtin_trap();
    cut += got != h;
    const int w = first[size_t(2 + i)], kept = std::min(w / 8 + 1, PXT_CELL_ROW_BYTES);
    for (int row = 48 - got; row < 48; row++)
      if (std::memcmp(PXT_CELL(first.data(), 32 + i) + row * 8, PXT_CELL(second.data(), 32 + i) + row * 8,
                      size_t(kept)) != 0)
        __builtin_trap();
  }
  if ((cut > 0) != !warning.empty()) __builtin_trap();
  return 0;
}
