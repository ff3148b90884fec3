// Arbitrary bytes as a font image, printed and measured with arbitrary strings.
// Input: justification byte, string length byte, the string, then the image.
#include "font/pxt.h"
#include "fuzz/null_screen.h"
#include "screen/px.h"

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NULL_SCREEN();
  if (size < 2) return 0;
  const int just = data[0];
  const size_t n = std::min<size_t>(data[1], size - 2);
  const char* s = reinterpret_cast<const char*>(data + 2);
  // The image in a buffer of its own exact size, so any read past it is caught.
  std::vector<unsigned char> image(data + 2 + n, data + size);

  PXT_RESET_FONTS();
  PXT_JUSTIFY((just & 3) - 1, ((just >> 2) & 3) - 1);
  if (PXT_DEFINE(image.data(), image.size()) == 0) return 0;

  const int w = PXT_WIDTH(s, int(n));
  const int h = PXT_HEIGHT(s, int(n));
  if (w < 0 || h < 0 || h > 255 || PXT_DROP() < 0) __builtin_trap();

  const int starts[][2] = {{320, 240}, {0, 0}, {639, 479}, {-100, 600}};
  for (const auto& at : starts) {
    PX_MOVE(at[0], at[1]);
    PXT_PRINT(s, int(n));
    if (PX_GETYPOS() != at[1]) __builtin_trap();
    const int printed = std::min<int>(int(n), 128);
    if ((just & 3) == 0 && PX_GETXPOS() != at[0] + PXT_WIDTH(s, printed)) __builtin_trap();
  }
  return 0;
}
