// The graphics library's hot operations, each timed beside its physical
// baseline on the same bytes. Per benchmark the counters show the baseline's
// time per iteration and the ratio op / baseline (the target is in the name).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "screen/backends/backend.h"
#include "screen/px.h"
#include "screen/px_state.h"

namespace {

using Clock = std::chrono::steady_clock;
using px::g;

// A display that does nothing, so only the library's own work is timed.
const PX_BACKEND QUIET = {
    "bench", [] { return 1; }, [] { return 1; }, [] { return 1; }, [] { return 0; },
    [] {},   [](int) {},       [] {},            [](int, int) {},
};

// The quiet backend goes in before the mode is set and the mouse started, so neither step reaches
// a real display. Each benchmark here calls this before it draws or touches the framebuffer.
void graphics_mode() {
  px_set_backend(&QUIET);
  PX_SETMODE(18);
  PX_MOUSEINI();
}

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Runs op and baseline in turn every iteration; the iteration time is op's.
template <typename Op, typename Base>
void paired(benchmark::State& state, Op op, Base base) {
  // Both sums are kept by hand because the library is told only op's time; the baseline would
  // otherwise leave no trace in the results.
  double op_s = 0, base_s = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    op();
    // Makes the compiler treat the stores as seen, so drawing that nothing reads is not dropped.
    // It stands before the clock is read, which keeps the stores inside the timed span.
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    base();
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    op_s += seconds(t0, t1);
    base_s += seconds(t1, t2);
    // Takes effect only for benchmarks registered with UseManualTime.
    state.SetIterationTime(seconds(t0, t1));
  }
  const double n = double(state.iterations());
  state.counters["op_ns"] = op_s / n * 1e9;
  state.counters["baseline_ns"] = base_s / n * 1e9;
  // A baseline too short for the clock can sum to 0; the ratio is then reported as 0 instead of
  // dividing by it.
  state.counters["ratio"] = base_s > 0 ? op_s / base_s : 0;
}

void BM_Rect_vs_memset_target_2x(benchmark::State& state) {
  graphics_mode();
  int colour = 0;
  // Both lambdas raise the same counter, so op draws with 1, 3, 5 and the baseline fills with 2,
  // 4, 6: neither rewrites the bytes already there.
  paired(
      state,
      [&] {
        PX_SETCOLOR(++colour);
        PX_RECT(0, 639, 0, 479);
      },
      [&] { std::memset(g.fb.data(), ++colour & 15, g.fb.size()); });
  benchmark::DoNotOptimize(g.fb.data());
}
BENCHMARK(BM_Rect_vs_memset_target_2x)->UseManualTime();

void BM_CopyPage_vs_memcpy_target_2x(benchmark::State& state) {
  graphics_mode();
  PX_ALLOCCMS(8);
  // Fetched after PX_ALLOCCMS, which provides the page, and used only until PX_FREEPAGE below.
  uint8_t* page = g.pages[8].data;
  paired(
      state, [] { PX_COPYPAGE(0, 8); }, [&] { std::memcpy(page, g.fb.data(), g.fb.size()); });
  PX_FREEPAGE(8);
}
BENCHMARK(BM_CopyPage_vs_memcpy_target_2x)->UseManualTime();

void BM_DashGridLine_vs_stores(benchmark::State& state) {
  graphics_mode();
  int colour = 0;
  // The mask has every other bit set, so the baseline stores every second row from 60 to 396: 169
  // single bytes in column 176.
  paired(
      state,
      [&] {
        PX_SETCOLOR(++colour);
        PX_MOVE(176, 60);
        PX_DASH(176, 396, 0xAAAA);
      },
      [&] {
        const uint8_t c = uint8_t(++colour & 15);
        for (int y = 60; y <= 396; y += 2) g.fb[size_t(y) * px::SCREEN_W + 176] = c;
      });
}
BENCHMARK(BM_DashGridLine_vs_stores)->UseManualTime();

void BM_DrawMap8x48_vs_row_memsets(benchmark::State& state) {
  graphics_mode();
  std::vector<unsigned char> map(8 * 48);
  // 37 is odd, so the values run through all 256 bytes before repeating: 11, 48, 85 and on.
  for (size_t i = 0; i < map.size(); i++) map[i] = uint8_t(i * 37 + 11);
  int colour = 0;
  paired(
      state,
      [&] {
        PX_SETCOLOR(++colour);
        PX_MOVE(56, 107);
        // Eight bytes a row make 64 pixels, and row 107 is the lowest of the 48, hence the
        // baseline's rows 60 to 107. The baseline fills every pixel, inked or not.
        PX_DRAWMAP(map.data(), 8, 48);
      },
      [&] {
        const uint8_t c = uint8_t(++colour & 15);
        for (int y = 60; y <= 107; y++) std::memset(&g.fb[size_t(y) * px::SCREEN_W + 56], c, 64);
      });
}
BENCHMARK(BM_DrawMap8x48_vs_row_memsets)->UseManualTime();

void BM_ComposeArgb_vs_memcpy_target_4x(benchmark::State& state) {
  graphics_mode();
  // A new colour for each row keeps the picture from being one flat fill.
  for (int y = 0; y < px::SCREEN_H; y++) {
    PX_SETCOLOR(y);
    PX_RECT(0, 639, y, y);
  }
  PX_MOUSEMOV(300, 200);
  PX_MOUSEVIS(1);
  std::vector<uint32_t> frame(size_t(px::SCREEN_W) * px::SCREEN_H), copy(frame.size());
  paired(
      state, [&] { px::compose_argb(frame.data(), px::SCREEN_W); },
      [&] { std::memcpy(copy.data(), frame.data(), frame.size() * sizeof(uint32_t)); });
  benchmark::DoNotOptimize(copy.data());
}
BENCHMARK(BM_ComposeArgb_vs_memcpy_target_4x)->UseManualTime();

}  // namespace
