// Scripted runs of the control panel's prev, next and exit buttons, the
// button pictures they leave, and a run without memory for a backing page.
#include "tests/panel_fixtures.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace fixtures;
using Dot = std::array<int, 3>;  // code, grid row, grid column

constexpr int PREV_X = 65, PREV_Y = 356, NEXT_X = 110, NEXT_Y = 356;

std::string chart_click(int c) {
  const int k = c - 32;
  return click(64 * (k % 10) + 32, 48 * (k / 10) + 24);
}

// The button picture as drawn from the artwork, against the screenshot:
// lower-left corner (left, bottom), 41 by 22 pixels.
::testing::AssertionResult shows_picture(const Shot& s, const std::string& picture, int left, int bottom) {
  const Shot art = read_png(source_path("assets/buttons/" + picture + ".png"));
  if (art.width == 0) return ::testing::AssertionFailure() << "no artwork " << picture;
  for (int y = 0; y < art.height; y++)
    for (int x = 0; x < art.width; x++)
      if (s.at(left + x, bottom - art.height + 1 + y) != art.at(x, y))
        return ::testing::AssertionFailure() << picture << " differs at " << x << "," << y;
  return ::testing::AssertionSuccess();
}

TEST(PanelSteps, PrevNextAndTheirStatesAtTheEndsOfTheRange) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<Dot> dots;   // every pixel of the written font
    const char* prev;        // pictures shown afterwards
    const char* next;
  } cases[] = {
      {"next and prev keep the edits of both characters",
       paint(0, 47) + click(NEXT_X, NEXT_Y) + paint(1, 47) + click(PREV_X, PREV_Y) + paint(2, 46),
       {{'A', 47, 0}, {'A', 46, 2}, {'B', 47, 1}}, "u_prev", "u_next"},
      {"prev at the space does nothing",
       "key space\ntick 2\n" + click(PREV_X, PREV_Y) + click(PREV_X, PREV_Y) + paint(0, 47),
       {{' ', 47, 0}}, "d_prev", "u_next"},
      {"next at 127 does nothing",
       click(110, 333) + chart_click(127) + click(NEXT_X, NEXT_Y) + paint(0, 47),
       {{127, 47, 0}}, "u_prev", "d_next"},
      {"next from the space enables prev again",
       "key space\ntick 2\n" + click(PREV_X, PREV_Y) + click(NEXT_X, NEXT_Y) + paint(0, 47),
       {{'!', 47, 0}}, "u_prev", "u_next"},
      {"a press between buttons redraws prev and next", click(87, 340) + paint(0, 47),
       {{'A', 47, 0}}, "u_prev", "u_next"},
      {"a press on a disabled button redraws prev and next", click(65, 310) + paint(0, 47),
       {{'A', 47, 0}}, "u_prev", "u_next"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const RunResult r = run_editor(dir.path, start() + c.body + "move 300 450\ntick 2\nscreenshot panel.png\n" +
                                                 exit_button());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Saved out = saved(dir / "a.out");
    ASSERT_TRUE(out.ok());
    std::set<Dot> got, want(c.dots.begin(), c.dots.end());
    for (const Dot& d : out.pixels()) got.insert(d);
    EXPECT_EQ(got, want);
    const Shot panel = read_png(dir / "panel.png");
    EXPECT_TRUE(shows_picture(panel, c.prev, 45, 367));
    EXPECT_TRUE(shows_picture(panel, c.next, 90, 367));
  }
}

TEST(PanelSteps, PressesBetweenButtonsPutThePointerBack) {
  // During the view the mouse wanders off; closing it puts the pointer back
  // where the panel was pressed.
  TempDir dir;
  const RunResult r = run_editor(dir.path, start() + click(65, 333) + "tick 2\nmove 300 200\ntick 2\nkey a\ntick 3\n"
                                                     "screenshot back.png\n" + exit_button());
  EXPECT_EQ(r.status, 0) << r.err;
  const Shot back = read_png(dir / "back.png");
  EXPECT_TRUE(arrow_at(back, 65, 333));
}

TEST(PanelSteps, ExitWritesTheLastEdits) {
  TempDir dir;
  const RunResult r = run_editor(dir.path, start() + paint(0, 47) + paint(5, 40) + paint(63, 0) + exit_button() +
                                               "tick 50\n",
                                 {"none.pxt", "out.pxt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const Saved out = saved(dir / "out.pxt");
  ASSERT_TRUE(out.ok());
  // Row 0 lies above the blank font's 24 rows and column 63 beyond its width:
  // only the two dots inside the character reach the file.
  const std::vector<Dot> want = {{'A', 40, 5}, {'A', 47, 0}};
  EXPECT_EQ(out.pixels(), want);
  EXPECT_FALSE(fs::exists(dir / "a.out"));
}

TEST(PanelSteps, NoMemoryForTheBackingPageEndsTheRun) {
  for (const auto& [what, x, y] : {std::tuple{"view", 65, 333}, std::tuple{"pick", 110, 333}}) {
    SCOPED_TRACE(what);
    TempDir dir;
    const RunResult r = run_editor(dir.path, "nopages\n" + start() + paint(0, 47) + click(x, y) + "tick 20\n");
    EXPECT_EQ(r.status, 1);
    const std::string message = "Unable to create backing store.\n";
    EXPECT_EQ(r.err.substr(0, message.size()), message) << r.err;
    EXPECT_FALSE(fs::exists(dir / "a.out")) << "nothing is saved on a fatal end";
  }
}

}  // namespace
