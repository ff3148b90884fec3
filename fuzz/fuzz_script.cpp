// The script reader on arbitrary text: it either builds a timeline or names a bad line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "screen/backends/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pxs::Script s;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (pxs::parse_script("fuzz.txt", text, s, error)) {
    int64_t last = 0;
    for (const pxs::Event& e : s.events) {
      // The timeline never runs backwards and never passes its end.
      if (e.at < last || e.at > s.end) __builtin_trap();
      if (e.op == pxs::Op::SCREENSHOT && size_t(e.a) >= s.shots.size()) __builtin_trap();
      last = e.at;
    }
  } else if (error.rfind("fuzz.txt:", 0) != 0) {
    __builtin_trap();
  }
  return 0;
}
