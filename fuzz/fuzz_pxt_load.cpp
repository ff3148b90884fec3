// Arbitrary bytes as a font file, through the checked reader LOAD_PXT uses.
// An accepted file must decode inside the buffer and come back the same after
// encoding and decoding again.
#include "font/pxt.h"

#include <array>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::array<unsigned char, PXT_BUFFER_SIZE> first, second;
  if (PXT_CHECK(data, size) != nullptr) {
    if (PXT_DECODE(data, size, first.data()) != -1) __builtin_trap();
    return 0;
  }
  first.fill(0);
  const int widest = PXT_DECODE(data, size, first.data());
  if (widest < 0 || widest > 64) __builtin_trap();

  const std::vector<unsigned char> bytes = PXT_ENCODE(first.data(), widest, data[1], nullptr);
  if (bytes.empty() || PXT_CHECK(bytes.data(), bytes.size()) != nullptr) __builtin_trap();
  second.fill(0);
  if (PXT_DECODE(bytes.data(), bytes.size(), second.data()) != widest) __builtin_trap();
  if (first != second) __builtin_trap();
  return 0;
}
