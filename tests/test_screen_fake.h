// A backend table of our own for the graphics library's unit tests: it records
// what the library asked of it and reports whatever the test sets.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "screen/backends/backend.h"
#include "screen/px.h"
#include "screen/px_state.h"

namespace screen_test {

struct FakeDisplay {
  int display = 1, mouse = 1, pages = 1;   // what the has_* entries report
  int opens = 0, closes = 0, polls = 0;
  std::vector<int> waits;                  // tick counts passed to wait_ticks
  std::vector<std::pair<int, int>> warps;  // targets passed to warp
};

inline FakeDisplay fake;

inline const PX_BACKEND FAKE_BACKEND = {
    "fake",
    [] { return fake.display; },
    [] { return fake.mouse; },
    [] { return fake.pages; },
    [] { return ++fake.opens, 0; },
    [] { ++fake.closes; },
    [](int n) { fake.waits.push_back(n); },
    [] { ++fake.polls; },
    [](int x, int y) { fake.warps.emplace_back(x, y); },
};

// Mode 18 set and the mouse prepared, as the program has it after start-up.
class PxScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = FakeDisplay{};
    px_set_backend(&FAKE_BACKEND);
    for (int b = 0; b < 3; b++) px_button_changed(b, 0);
    px::g.key_count = 0;
    px::g.closed = 0;
    PX_SETMODE(18);
    ASSERT_EQ(PX_MOUSEINI(), 3);
  }
  void TearDown() override {
    PX_SETMODE(3);  // also releases any page a test left allocated
    px_set_backend(nullptr);
  }
};

// Pixels of the screen holding colour c, and their bounding box.
struct Coverage {
  int count = 0;
  int minx = 1 << 30, maxx = -1, miny = 1 << 30, maxy = -1;
};

inline Coverage coverage(int c) {
  Coverage r;
  for (int y = 0; y < px::SCREEN_H; y++)
    for (int x = 0; x < px::SCREEN_W; x++)
      if (PX_GETPIXEL(x, y) == c) {
        r.count++;
        r.minx = std::min(r.minx, x), r.maxx = std::max(r.maxx, x);
        r.miny = std::min(r.miny, y), r.maxy = std::max(r.maxy, y);
      }
  return r;
}

}  // namespace screen_test
