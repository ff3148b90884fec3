// The formats layer's whole-font conversion as a process of its own, without
// the pxt command around it: IN OUT [PIXELS]. Timed beside bdftopcf and
// pcf2bdf by bench/whole_convert.sh.
#include "formats/formats.h"

#include <cstdio>
#include <cstdlib>

// The font layer's fatal exit, which a program of the layers without the editor gives.
void ERROR(const char* s) {
  std::fprintf(stderr, "font_convert: %s\n", s);
  std::exit(1);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: font_convert IN OUT [PIXELS]\n");
    return 2;
  }
  FORMAT_OPTIONS options;
  if (argc > 3) options.size_px = std::atoi(argv[3]);
  options.input = argv[1];
  FONT font;
  std::string error;
  if (FONT_READ(argv[1], nullptr, options, &font, nullptr, &error) != 0 ||
      FONT_WRITE(argv[2], nullptr, font, options, &error) != 0) {
    std::fprintf(stderr, "font_convert: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
