// Arbitrary bytes through the yaff reader: a refusal carries a reason; a font
// read keeps to what a PXT character can hold and comes back through the
// format's own writer and reader.
#include "fuzz/formats_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FUZZ_FORMAT("yaff", data, size);
}
