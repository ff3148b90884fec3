// Loading and saving a full 64 by 48 font against moving the same number of
// bytes with plain fread/fwrite. Each benchmark times both in every iteration
// and reports the ratio as the counter "vs_plain" (goals: load within 1.4,
// save within 3).
#include "font/pxt.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A working buffer whose 96 characters are all 64 wide and 48 high, every bit
// pattern different, and the file SAVE_PXT makes of it (194 + 96 x 9 x 48 bytes).
struct FullFont {
  std::vector<unsigned char> buffer = std::vector<unsigned char>(PXT_BUFFER_SIZE, 0);
  std::string dir;
  std::string font_file, plain_file;

  FullFont() {
    auto* head = reinterpret_cast<PXT_HEAD*>(buffer.data());
    head->MAX_X = 8;
    head->MAX_Y = 48;
    for (int i = 0; i < PXT_CHARS; i++) {
      head->x_size[i] = 64;
      head->y_size[i] = 48;
    }
    for (int k = PXT_HEAD_SIZE; k < PXT_BUFFER_SIZE; k++) buffer[k] = uint8_t(k * 131 + 7);
    char tmpl[] = "/tmp/pxt_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    font_file = dir + "/font.pxt";
    plain_file = dir + "/plain.bin";
    MAX_X = 64;
    MAX_Y = 48;
    TOP_LINE = 0;
    SAVE_PXT(font_file.c_str(), buffer.data());
  }
  ~FullFont() { std::filesystem::remove_all(dir); }
  size_t bytes() const { return PXT_HEAD_SIZE + size_t(PXT_CHARS) * 9 * 48; }
};

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void report(benchmark::State& state, double ours, double plain, size_t bytes) {
  state.counters["vs_plain"] = ours / plain;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_FontLoad(benchmark::State& state) {
  FullFont font;
  std::vector<unsigned char> plain(font.bytes());
  std::vector<unsigned char> target(PXT_BUFFER_SIZE);
  double ours = 0, base = 0;
  for (auto _ : state) {
    std::string name = font.font_file;
    const auto t0 = Clock::now();
    LOAD_PXT(name.data(), target.data());
    const auto t1 = Clock::now();
    FILE* f = std::fopen(font.font_file.c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(plain.data(), 1, plain.size(), f));
    std::fclose(f);
    const auto t2 = Clock::now();
    ours += seconds(t0, t1);
    base += seconds(t1, t2);
    state.SetIterationTime(seconds(t0, t1));
    benchmark::DoNotOptimize(target.data());
  }
  report(state, ours, base, font.bytes());
}
BENCHMARK(BM_FontLoad)->UseManualTime();

// sync: whether the plain write is flushed to the disk as SAVE_PXT's is.
void BM_FontSave(benchmark::State& state) {
  const bool sync = state.range(0) != 0;
  FullFont font;
  const std::vector<unsigned char> plain(font.bytes(), 0x5A);
  double ours = 0, base = 0;
  for (auto _ : state) {
    MAX_X = 64;
    MAX_Y = 48;
    const auto t0 = Clock::now();
    SAVE_PXT(font.font_file.c_str(), font.buffer.data());
    const auto t1 = Clock::now();
    FILE* f = std::fopen(font.plain_file.c_str(), "wb");
    std::fwrite(plain.data(), 1, plain.size(), f);
    if (sync) {
      std::fflush(f);
      fsync(fileno(f));
    }
    std::fclose(f);
    const auto t2 = Clock::now();
    ours += seconds(t0, t1);
    base += seconds(t1, t2);
    state.SetIterationTime(seconds(t0, t1));
  }
  report(state, ours, base, font.bytes());
}
BENCHMARK(BM_FontSave)->ArgName("plain_synced")->Arg(0)->Arg(1)->UseManualTime();

// The pure halves, without the file system.
void BM_FontDecode(benchmark::State& state) {
  FullFont font;
  const std::vector<unsigned char> bytes = PXT_ENCODE(font.buffer.data(), 64, 48, nullptr);
  std::vector<unsigned char> target(PXT_BUFFER_SIZE);
  for (auto _ : state) benchmark::DoNotOptimize(PXT_DECODE(bytes.data(), bytes.size(), target.data()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_FontDecode);

void BM_FontEncode(benchmark::State& state) {
  FullFont font;
  for (auto _ : state) benchmark::DoNotOptimize(PXT_ENCODE(font.buffer.data(), 64, 48, nullptr));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(font.bytes()));
}
BENCHMARK(BM_FontEncode);

}  // namespace
