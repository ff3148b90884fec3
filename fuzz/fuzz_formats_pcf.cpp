// Arbitrary bytes as a PCF: FreeType's driver, the bounded table reader beside
// it (names, SWIDTHs, the default character), and the BDF and PCF writers read
// back (fuzz/whole_fuzz.h).
#include "fuzz/whole_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FUZZ_WHOLE("pcf", data, size); }
