// Scripted runs of the two full-screen charts: view closes on any key or
// button once the buttons are up; pick takes a left click on a character.
#include "tests/panel_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

using namespace fixtures;
using Dot = std::array<int, 3>;  // code, grid row, grid column

constexpr int VIEW_X = 65, VIEW_Y = 333, PICK_X = 110, PICK_Y = 333;
// The editor screen outside the control panel and its frame.
constexpr int PANEL_MINX = 30, PANEL_MAXX = 146, PANEL_MINY = 288, PANEL_MAXY = 404;

int cell_x(int c) { return 64 * ((c - 32) % 10) + 32; }
int cell_y(int c) { return 48 * ((c - 32) / 10) + 24; }
std::string chart_click(int c, const char* button = "left") { return click(cell_x(c), cell_y(c), button); }

// The charts' prompt, yellow text centred on (512, 456), where the editor
// shows only background.
bool shows_prompt(const Shot& s) {
  for (int y = 446; y <= 466; y++)
    for (int x = 400; x <= 624; x++)
      if (s.at(x, y) == 14) return true;
  return false;
}

std::set<Dot> dots(const Saved& out) {
  std::set<Dot> all;
  for (const Dot& d : out.pixels()) all.insert(d);
  return all;
}

using Outcome = PanelRun;

TEST(PanelView, ClosesOnAnyKeyOrButtonOnceBothButtonsAreUp) {
  struct Case {
    const char* what;
    bool hold_view_press;   // the press that opened the view is still held
    std::string closer;     // what happens while the view is up
    bool held_shot;         // held.png is taken while a button is still down
  } cases[] = {
      {"a key", false, "key a\ntick 2\n", false},
      {"an extended key", false, "key f1\ntick 2\n", false},
      {"a left click", false, "click 300 200\ntick 2\n", false},
      {"a right click", false, "click 300 200 right\ntick 2\n", false},
      {"a left press, closing at its release", false, "move 300 200\npress\ntick 2\nscreenshot held.png\nrelease\ntick 2\n", true},
      {"a right press, closing at its release", false, "move 300 200\npress right\ntick 2\nscreenshot held.png\nrelease right\ntick 2\n", true},
      {"a key while the opening press is held", true, "key a\ntick 2\nscreenshot held.png\nrelease\ntick 2\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string open = "move " + std::to_string(VIEW_X) + " " + std::to_string(VIEW_Y) +
                             "\ntick 2\nscreenshot before.png\npress\n" + (c.hold_view_press ? "" : "release\n") +
                             "tick 3\nscreenshot open.png\n";
    Outcome o;
    run_to_exit(o, paint(0, 47) + open + c.closer + "tick 1\nscreenshot after.png\n");
    if (HasFatalFailure()) return;
    const Shot before = o.shot("before.png"), opened = o.shot("open.png"), after = o.shot("after.png");
    EXPECT_TRUE(shows_prompt(opened));
    EXPECT_FALSE(shows_prompt(before));
    // The grid was folded back first: 'A' shows its new dot in the chart.
    EXPECT_EQ(opened.at(192, 191), 6);
    if (c.held_shot) {
      EXPECT_TRUE(shows_prompt(o.shot("held.png"))) << "closed while a button was down";
    }
    EXPECT_FALSE(shows_prompt(after));
    EXPECT_TRUE(same_outside(before, after, PANEL_MINX, PANEL_MAXX, PANEL_MINY, PANEL_MAXY))
        << "the editor screen came back changed";
    EXPECT_TRUE(arrow_at(after, VIEW_X, VIEW_Y));
    // Nothing that closed the view reached the editor: no character change, no paint.
    EXPECT_EQ(dots(o.out), (std::set<Dot>{{'A', 47, 0}}));
  }
}

TEST(PanelPick, ChoosesTheCharacterClickedAndKeepsEdits) {
  const std::string pick = click(PICK_X, PICK_Y);
  struct Case {
    const char* what;
    std::string body;
    std::set<Dot> dots;
  } cases[] = {
      {"a character", pick + chart_click('C') + paint(0, 47), {{'C', 47, 0}}},
      {"edits made before the pick are kept", paint(0, 47) + pick + chart_click('C') + paint(1, 47),
       {{'A', 47, 0}, {'C', 47, 1}}},
      {"the first and the last character", pick + chart_click(' ') + paint(0, 47) + pick + chart_click(127) + paint(1, 47),
       {{' ', 47, 0}, {127, 47, 1}}},
      {"the four empty cells keep the character",
       pick + click(400, 450) + pick + click(460, 440) + pick + click(530, 470) + pick + click(639, 479) + paint(0, 47),
       {{'A', 47, 0}}},
      {"keys and right clicks are ignored, and not handled afterwards",
       pick + "key x\ntick 1\nkey f1\n" + chart_click('x', "right") + "screenshot still.png\n" + chart_click('C') +
           paint(0, 47),
       {{'C', 47, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o;
    run_to_exit(o, c.body);
    if (HasFatalFailure()) return;
    EXPECT_EQ(dots(o.out), c.dots);
    if (fs::exists(o.dir / "still.png")) {
      EXPECT_TRUE(shows_prompt(o.shot("still.png")));
    }
  }
}

TEST(PanelPick, ShowsThePointerAndPutsItBackAfterwards) {
  Outcome o;
  run_to_exit(o, "move " + std::to_string(PICK_X) + " " + std::to_string(PICK_Y) + "\ntick 2\nscreenshot before.png\n" +
             "press\nrelease\ntick 3\nmove 300 200\ntick 1\nscreenshot chart.png\n" + chart_click('B') +
             "tick 1\nscreenshot after.png\n");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(arrow_at(o.shot("chart.png"), 300, 200));
  const Shot after = o.shot("after.png");
  EXPECT_TRUE(arrow_at(after, PICK_X, PICK_Y));
  EXPECT_FALSE(shows_prompt(after));
}

TEST(PanelCharts, ClosingTheWindowEndsTheRunFromEitherChart) {
  // The script's end closes the window while a chart waits: the run ends as
  // closing does, with the edits folded back and the font written.
  for (const auto& [what, x, y] : {std::tuple{"view", VIEW_X, VIEW_Y}, std::tuple{"pick", PICK_X, PICK_Y}}) {
    SCOPED_TRACE(what);
    TempDir dir;
    const RunResult r = run_editor(dir.path, start() + paint(0, 47) + click(x, y) + "tick 3\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Saved out = saved(dir / "a.out");
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(dots(out), (std::set<Dot>{{'A', 47, 0}}));
  }
}

// A font with something in every character, so the charts show each cell.
Font patterned_font() {
  Font f(16, 20, 48);
  for (int c = 32; c < 128; c++) {
    const int w = 6 + (c % 19), h = 8 + (c % 31);
    f.size(c, w, h);
    for (int j = 0; j < h; j++) f.dot(c, j, (j + c) % w);
    for (int i = 0; i < 7; i++)
      if (c & (1 << i)) f.dot(c, h - 1, i);
  }
  return f;
}

// The charts against the committed pictures, index for index. Run with
// PXT_UPDATE_GOLDEN=1 to write them anew after changing the artwork on purpose.
TEST(PanelGolden, ViewAndPickCharts) {
  const Font font = patterned_font();
  const bool update = std::getenv("PXT_UPDATE_GOLDEN") != nullptr;
  for (const auto& [name, x, y] : {std::tuple{"view", VIEW_X, VIEW_Y}, std::tuple{"pick", PICK_X, PICK_Y}}) {
    SCOPED_TRACE(name);
    Outcome o;
    write_file(o.dir / "in.pxt", font.bytes());
    run_to_exit(o, click(x, y) + "tick 2\nscreenshot chart.png\nkey q\n" + click(cell_x('q'), cell_y('q')),
        {"in.pxt", "out.pxt"});
    if (HasFatalFailure()) return;
    const fs::path golden = source_path(std::string("tests/golden/") + name + ".png");
    if (update) {
      fs::create_directories(golden.parent_path());
      fs::copy_file(o.dir / "chart.png", golden, fs::copy_options::overwrite_existing);
      continue;
    }
    ASSERT_TRUE(fs::exists(golden)) << "missing " << golden << "; run with PXT_UPDATE_GOLDEN=1";
    const Shot want = read_png(golden), got = o.shot("chart.png");
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int differ = 0, first_x = -1, first_y = -1;
    for (int py = 0; py < got.height; py++)
      for (int px = 0; px < got.width; px++)
        if (got.at(px, py) != want.at(px, py) && differ++ == 0) first_x = px, first_y = py;
    EXPECT_EQ(differ, 0) << "first difference at " << first_x << "," << first_y;
    EXPECT_EQ(got.plte, want.plte);
  }
}

}  // namespace
