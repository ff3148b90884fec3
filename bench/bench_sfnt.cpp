// The sfnt writers in process, on a font of 96 full-cell checkerboards (64 by
// 48, 1,536 contours each: the tracer's and glyf encoder's worst case) and on
// 4,096 glyphs of 16 by 16 noise (many small glyphs: the per-glyph cost).
#include "formats/formats.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

FONT checkerboards() {
  FONT font;
  // Ascent and descent add up to the 48 rows of a glyph, and the y_off of -8 below matches the
  // descent.
  font.family = "Checkers", font.ascent = 40, font.descent = 8;
  for (uint32_t c = 32; c < 128; c++) {
    GLYPH g = GLYPH_BLANK(64, 48);
    g.advance = 64, g.y_off = -8;
    // The code shifts the pattern by one pixel: 32 inks the top left corner, 33 leaves it blank.
    // Half of the 3,072 pixels are inked and touch only at corners, which gives the 1,536
    // contours.
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 64; x++) GLYPH_SET(g, x, y, (x + y + int(c)) % 2 == 0);
    FONT_ADD_GLYPH(&font, std::move(g), c);
  }
  // Runs once, after the last glyph is in.
  FONT_INDEX(&font);
  return font;
}

FONT noise() {
  FONT font;
  font.family = "Noise", font.ascent = 14, font.descent = 2, font.pixel_size = 16;
  // A fixed seed gives the same noise in every run, so timings compare. The unsigned product wraps
  // by definition; the first byte comes out as 198.
  uint32_t seed = 1;
  for (uint32_t c = 0; c < 4096; c++) {
    GLYPH g = GLYPH_BLANK(16, 16);
    g.advance = 16, g.y_off = -2;
    for (unsigned char& b : g.rows) b = static_cast<unsigned char>((seed = seed * 1103515245 + 12345) >> 16);
    FONT_ADD_GLYPH(&font, std::move(g), 0x4E00 + c);
  }
  FONT_INDEX(&font);
  return font;
}

void write(benchmark::State& state, const char* format, const FONT& font) {
  const FORMAT* f = FORMAT_NAMED(format);
  size_t bytes = 0;
  for (auto _ : state) {
    // Fresh for each pass, so no pass adds to the files of the one before.
    std::vector<FORMAT_FILE> files;
    std::string why;
    // The pass still runs to its end after an error, so files may be empty on the next line.
    if (f->write(font, "out", {}, &files, &why) != 0) state.SkipWithError(why.c_str());
    bytes = files.empty() ? 0 : files[0].bytes.size();
    benchmark::DoNotOptimize(files);
  }
  state.counters["file_bytes"] = double(bytes);
}

// The font is built as the argument, before the timed loop starts, so its making is not measured.
void BM_TtfWriteCheckerboards(benchmark::State& state) { write(state, "ttf", checkerboards()); }
void BM_TtfWriteNoise4096(benchmark::State& state) { write(state, "ttf", noise()); }
void BM_OtbWriteCheckerboards(benchmark::State& state) { write(state, "otb", checkerboards()); }
void BM_OtbWriteNoise4096(benchmark::State& state) { write(state, "otb", noise()); }

BENCHMARK(BM_TtfWriteCheckerboards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TtfWriteNoise4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OtbWriteCheckerboards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OtbWriteNoise4096)->Unit(benchmark::kMillisecond);

}  // namespace
