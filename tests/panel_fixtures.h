// Helpers for the scripted marker and control panel tests: small PXT fonts
// built in place, reading back the font the editor wrote, script snippets.
#pragma once
#include "tests/harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// Screen positions of grid lines: width w on vertical line w, height h on
// horizontal line 48 - h.
constexpr int v_line_x(int w) { return 176 + 7 * w; }
constexpr int h_line_y(int h) { return 396 - 7 * h; }
constexpr int WIDTH_RULER_Y = 400;   // a row of the ruler below the grid
constexpr int HEIGHT_RULER_X = 171;  // a column of the ruler left of the grid
// Pixels that lie on a dashed line and on no line across it.
constexpr int V_PROBE_Y = 64;
constexpr int H_PROBE_X = 180;

// A PXT font file: every character w by h, records of row_bytes x rows bytes.
struct Font {
  int row_bytes = 8;
  int rows = 48;
  std::array<uint8_t, 96> x{}, y{};
  std::vector<std::array<int, 3>> ink;  // code, row of the character (0 = its top), column

  Font(int w, int h, int font_rows) : rows(font_rows) {
    x.fill(uint8_t(w));
    y.fill(uint8_t(h));
  }
  Font& size(int c, int w, int h) {
    x[size_t(c - 32)] = uint8_t(w);
    y[size_t(c - 32)] = uint8_t(h);
    return *this;
  }
  Font& dot(int c, int row, int col) {
    ink.push_back({c, row, col});
    return *this;
  }
  // Loading derives the drop from the lowest ink of 'A'.
  Font& drop(int d) { return dot('A', y['A' - 32] - 1 - d, 0); }

  std::vector<uint8_t> bytes() const {
    const size_t record = size_t(row_bytes) * rows;
    std::vector<uint8_t> out(194 + 96 * record, 0);
    out[0] = uint8_t(row_bytes);
    out[1] = uint8_t(rows);
    for (int i = 0; i < 96; i++) {
      out[2 + i] = x[size_t(i)];
      out[98 + i] = y[size_t(i)];
    }
    for (const auto& d : ink) {
      const int i = d[0] - 32, nb = x[size_t(i)] / 8 + 1;
      out.at(194 + size_t(i) * record + size_t(d[1]) * nb + size_t(d[2] / 8)) |= uint8_t(0x80 >> (d[2] % 8));
    }
    return out;
  }
};

// The font the editor wrote at the end of a run.
struct Saved {
  std::vector<uint8_t> b;
  bool ok() const { return b.size() >= 194; }
  int byte0() const { return b.at(0); }
  int font_rows() const { return b.at(1); }
  int width(int c) const { return b.at(size_t(2 + c - 32)); }
  int height(int c) const { return b.at(size_t(98 + c - 32)); }
  size_t record() const { return size_t(byte0()) * font_rows(); }
  // Pixel of the character at grid column col and grid row row (47 = bottom).
  bool pixel(int c, int row, int col) const {
    const int h = height(c), nb = width(c) / 8 + 1, j = row - (48 - h);
    if (j < 0 || j >= h || col / 8 >= nb) return false;
    return b.at(194 + size_t(c - 32) * record() + size_t(j) * nb + size_t(col / 8)) & (0x80 >> (col % 8));
  }
  // Every stored pixel of every character, as (code, row, col).
  std::vector<std::array<int, 3>> pixels() const {
    std::vector<std::array<int, 3>> all;
    for (int c = 32; c < 128; c++)
      for (int row = 0; row < 48; row++)
        for (int col = 0; col < 72; col++)
          if (pixel(c, row, col)) all.push_back({c, row, col});
    return all;
  }
};

inline Saved saved(const fs::path& p) { return Saved{read_file(p)}; }

// Script snippets. The editor starts at tick 0; a few ticks let the main loop
// show the first character before the test acts.
inline std::string start() { return "tick 3\n"; }

inline std::string click(int x, int y, const char* button = "left") {
  return "click " + std::to_string(x) + " " + std::to_string(y) + " " + button + "\ntick 2\n";
}

// Paints the cell at grid column col, row row with one press and release.
inline std::string paint(int col, int row) { return click(178 + 7 * col, 62 + 7 * row); }

// The exit button; the run ends at the end of that pass.
inline std::string exit_button() { return click(110, 380) + "tick 2\n"; }

// One headless run in a folder of its own, and the font it wrote.
struct PanelRun {
  TempDir dir;
  RunResult r;
  Saved out;
  Shot shot(const std::string& name) const { return read_png(dir / name); }
};

// Runs the editor on the script body, ended with the exit button so the font
// is written with every edit: to args[1] when two names are given, else a.out.
inline void run_to_exit(PanelRun& run, const std::string& body, const std::vector<std::string>& args = {}) {
  run.r = run_editor(run.dir.path, start() + body + exit_button(), args);
  EXPECT_EQ(run.r.status, 0) << run.r.err;
  EXPECT_EQ(run.r.err, "");
  run.out = saved(run.dir / (args.size() == 2 ? args[1] : "a.out"));
  ASSERT_TRUE(run.out.ok()) << "no font written";
}

// One press in a ruler: a screenshot while it is held, an optional move to
// (to_x, to_y), then the release.
inline std::string ruler_press(int x, int y, const std::string& shot, int to_x = -1, int to_y = -1) {
  std::string s = "move " + std::to_string(x) + " " + std::to_string(y) + "\npress\ntick 1\n";
  if (!shot.empty()) s += "screenshot " + shot + "\n";
  if (to_x >= 0) s += "move " + std::to_string(to_x) + " " + std::to_string(to_y) + "\ntick 1\n";
  return s + "release\ntick 2\n";
}

// What palette entry 15 shows, as the index of the standard colour it matches.
inline int shown_as(const Shot& s, int entry = 15) {
  if (s.plte.size() < 16) return -1;
  for (int i : {15, 10, 14, 12})
    if (i != entry && s.plte[size_t(entry)] == s.plte[size_t(i)]) return i;
  return s.plte[size_t(entry)] == std::array<uint8_t, 3>{255, 255, 255} ? 15 : -1;
}

// The arrow pointer's tip: its hot spot and the pixel below it show index 15,
// the outline left of and above it index 0.
inline bool arrow_at(const Shot& s, int x, int y) {
  return s.at(x, y) == 15 && s.at(x, y + 1) == 15 && s.at(x - 1, y) == 0 && s.at(x, y - 1) == 0;
}

// The two screenshots agree everywhere outside the rectangle given.
inline bool same_outside(const Shot& a, const Shot& b, int minx, int maxx, int miny, int maxy) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++)
      if ((x < minx || x > maxx || y < miny || y > maxy) && a.at(x, y) != b.at(x, y)) return false;
  return true;
}

}  // namespace fixtures
