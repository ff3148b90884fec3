// An arbitrary script file run through the script display's timeline, with a
// small program polling and waiting as the editor does, screenshots included.
// Slashes are turned into underscores and each run works in the fuzzer's own
// folder, so every screenshot lands there.
#include "fuzz/null_screen.h"
#include "screen/backends/script.h"
#include "screen/px_state.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "fuzz/fuzz_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t MOST_SHOTS = 8;       // each one writes a 640x480 PNG
constexpr int64_t MOST_PASSES = 2000;  // the program's passes per run

const fs::path& folder() { return FUZZ_FOLDER("fuzz_script_run"); }

// Runs in folder d for its lifetime, then goes back (the corpus may be named relative).
struct InFolder {
  int back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  explicit InFolder(const fs::path& d) {
    if (back < 0 || chdir(d.c_str()) != 0) std::abort();
  }
  ~InFolder() {
    if (fchdir(back) != 0) std::abort();
    close(back);
  }
};

int run(const uint8_t* data, size_t size);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InFolder in(folder());
  return run(data, size);
}

namespace {

int run(const uint8_t* data, size_t size) {
  const fs::path& d = folder();
  std::string text(reinterpret_cast<const char*>(data), size);
  std::replace(text.begin(), text.end(), '/', '_');
  pxs::Script parsed;
  std::string error;
  const bool good = pxs::parse_script("script.txt", text, parsed, error);
  if (good && parsed.shots.size() > MOST_SHOTS) return 0;
  { std::ofstream(d / "script.txt", std::ios::binary) << text; }
  const int rv = px_script_load("script.txt");
  if (rv != (good ? 0 : 2)) __builtin_trap();
  if (!good) return 0;

  px_set_backend(&PX_SCRIPT_BACKEND);
  if (PX_TESTMODE(18, 1) != (parsed.nodisplay ? 0 : 1)) __builtin_trap();
  PX_SETMODE(18);
  PX_MOUSEINI();
  PX_MOUSEVIS(1);
  px::g.closed = 0;  // the run before ended closed
  // Waits long enough that the whole timeline is walked in a bounded number of passes.
  const int64_t end_ticks = parsed.end / pxs::STEPS_PER_TICK + 1;
  const int step = int(std::clamp<int64_t>(end_ticks / MOST_PASSES + 1, 1, 1 << 30));
  int64_t last = px_script_clock();
  for (int64_t pass = 0; !PX_CLOSED(); pass++) {
    if (pass > MOST_PASSES * 2) __builtin_trap();  // the end of the script must close the run
    PX_WAITFOR(pass % 3 == 0 ? 1 : step);
    int x = 0, y = 0, buttons = 0, cnt = 0;
    PX_MOUSEPOS(&x, &y, &buttons);
    if (x < 0 || x > 639 || y < 0 || y > 479) __builtin_trap();
    PX_MOUSEBUT(1, &cnt, &x, &y);
    if (cnt > 0) {
      PX_MOUSEVIS(0);
      PX_SETCOLOR(cnt & 15);
      PX_RECT(x, std::min(639, x + 3), y, std::min(479, y + 3));
      PX_MOUSEVIS(1);
    }
    unsigned char key = 0, aux = 0;
    PX_INTKEY(&key, &aux);
    if (key) PX_PALETTE(key & 15, aux & 15);
    if (px_script_clock() < last) __builtin_trap();  // the clock never runs back
    last = px_script_clock();
  }
  PX_SETMODE(3);
  px_set_backend(nullptr);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(d)) fs::remove_all(e.path(), ec);
  return 0;
}

}  // namespace
