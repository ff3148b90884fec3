// Writing a row of colour indices straight into the screen (picture scan lines).
#include <algorithm>
#include <cstddef>

#include "screen/px.h"
#include "screen/px_state.h"

void PX_PUTROW(int x, int y, const uint8_t* indices, int n) {
  using px::g;
  if (indices == nullptr || n <= 0 || y < 0 || y >= px::SCREEN_H) return;
  // Columns kept: x + skip .. x + n - 1 within 0..639, in 64-bit so no sum overflows.
  const long long first = std::max<long long>(x, 0);
  const long long last = std::min<long long>((long long)x + n - 1, px::SCREEN_W - 1);
  if (first > last) return;
  uint8_t* out = &g.fb[size_t(y) * px::SCREEN_W + size_t(first)];
  const uint8_t* in = indices + (first - x);
  for (long long i = 0; i <= last - first; i++) out[i] = in[i] & 0x0F;
  px::touch(int(first), y, int(last), y);
}
