// Arbitrary bytes as a whole BDF: our reader, and the BDF and PCF writers read
// back (fuzz/whole_fuzz.h).
#include "fuzz/whole_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FUZZ_WHOLE("bdf", data, size); }
