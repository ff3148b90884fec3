// Arbitrary bytes as a BDF, PCF, Windows FNT or TrueType file (gzipped too),
// through our BDF reader, FreeType's other drivers and our mapping. An accepted font must keep to the
// PXT limits, and come back the same through the BDF writer and the BDF reader.
#include "formats/formats.h"
#include "formats/gzip.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const unsigned char> bytes(data, size);
  std::vector<unsigned char> plain;
  std::string error;
  if (GZ_IS(bytes)) {
    if (GZ_INFLATE(bytes, size_t(1) << 20, &plain, &error) != 0) return 0;
    bytes = plain;
  }
  // The FreeType rows only: the content picks one, else the first byte does.
  const char* names[] = {"bdf", "pcf", "winfnt", "ttf"};
  const FORMAT* format = FORMAT_DETECT(bytes, "");
  if (!format || std::strcmp(format->name, "pxt") == 0)
    format = FORMAT_NAMED(names[size ? data[0] % 4 : 0]);
  if (!format || !format->read) __builtin_trap();
  FORMAT_OPTIONS options;
  options.size_px = 12;
  CELL_FONT font;
  if (FORMAT_READ_CELLS(*format, bytes, options, &font, &error) != 0) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  if (FONT_CHECK(font) != nullptr) __builtin_trap();
  const std::vector<unsigned char> pxt = FONT_TO_PXT(font, nullptr);
  if (pxt.empty() || PXT_CHECK(pxt.data(), pxt.size()) != nullptr) __builtin_trap();

  const FORMAT* bdf = FORMAT_NAMED("bdf");
  std::vector<FORMAT_FILE> files;
  if (FORMAT_WRITE_CELLS(*bdf, font, "f.bdf", options, &files, &error) != 0 || files.size() != 1) __builtin_trap();
  // Read back at its one strike: a font the content sent to another row (a
  // .hex of 16 rows) has no strike of the size asked for above.
  CELL_FONT back;
  if (FORMAT_READ_CELLS(*bdf, files[0].bytes, FORMAT_OPTIONS{}, &back, &error) != 0) __builtin_trap();
  if (FONT_TO_PXT(back, nullptr) != pxt) __builtin_trap();
  return 0;
}
