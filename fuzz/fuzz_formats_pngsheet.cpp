// Arbitrary bytes through the PNG sheet reader: a refusal carries a reason; a
// font read keeps to what a PXT character can hold and comes back through the
// format's own writer and reader. Every chunk's checksum is made good first, so
// mutations reach the picture's contents instead of stopping at the checksum.
#include "fuzz/formats_fuzz.h"

#include <zlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> png(data, data + size);
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
    if (length > png.size() - at - 12) break;
    const uLong crc = crc32(0, png.data() + at + 4, uInt(length + 4));
    for (int k = 0; k < 4; k++) png[at + 8 + length + size_t(k)] = uint8_t(crc >> (24 - 8 * k));
    at += 12 + length;
  }
  return FUZZ_FORMAT("png", png.data(), png.size());
}
