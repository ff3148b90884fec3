// Scripted runs of the size marker drags: grabbing, turns among coinciding
// markers, bounds, repainting of shared lines, the borrowed palette entry.
#include "tests/panel_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace fixtures;

// The blank font: every character 32 wide and 24 high, maximum 63 by 47, drop 4.
constexpr int BLANK_W = 32, BLANK_H = 24, BLANK_MAX_X = 63, BLANK_MAX_Y = 47, BLANK_DROP = 4;

// Font whose 'B' has all five markers paired up: width 20 = maximum width,
// height 30 = maximum height = drop (from an 'A' 31 rows high, ink on its top row).
Font stacked_font() {
  Font f(20, 30, 30);
  f.size('A', 0, 31).drop(30);
  return f;
}

// 'B' 20 wide and 10 high with the drop on its height line, maximum height 30.
Font split_font() {
  Font f(20, 10, 30);
  f.size('A', 0, 11).drop(10);
  return f;
}

using DragRun = PanelRun;

// Runs the editor on the font (or the blank font when none), then the script;
// the run ends with the exit button so the font is written with all edits.
void run(DragRun& run, const std::string& body, const Font* font = nullptr, const std::string& first_key = "") {
  std::vector<std::string> args;
  if (font) {
    write_file(run.dir / "in.pxt", font->bytes());
    args = {"in.pxt", "out.pxt"};
  }
  const std::string key = first_key.empty() ? "" : "key " + first_key + "\ntick 2\n";
  run_to_exit(run, key + body, args);
}

TEST(MarkerDrag, GrabsWithinThreePixelsOfALineOnly) {
  struct Case {
    bool width_ruler;
    int offset;     // pixels from the marker's line
    bool grabbed;
  } cases[] = {
      {true, -3, true}, {true, 3, true}, {true, -4, false}, {true, 4, false},
      {false, -3, true}, {false, 3, true}, {false, -4, false}, {false, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.width_ruler ? "width ruler, offset " : "height ruler, offset ") + std::to_string(c.offset));
    DragRun r;
    const std::string body =
        c.width_ruler
            ? ruler_press(v_line_x(BLANK_W) + c.offset, WIDTH_RULER_Y, "held.png", v_line_x(20), WIDTH_RULER_Y)
            : ruler_press(HEIGHT_RULER_X, h_line_y(BLANK_H) + c.offset, "held.png", HEIGHT_RULER_X, h_line_y(10));
    run(r, body);
    if (HasFatalFailure()) return;
    EXPECT_EQ(r.out.width('A'), c.width_ruler && c.grabbed ? 20 : BLANK_W);
    EXPECT_EQ(r.out.height('A'), !c.width_ruler && c.grabbed ? 10 : BLANK_H);
    EXPECT_EQ(r.out.font_rows(), BLANK_MAX_Y);
    EXPECT_EQ(shown_as(r.shot("held.png")), c.grabbed ? 10 : 15);
  }
}

// Successive presses without moving: the colour entry 15 shows while each is
// held names the marker taken (15: none).
TEST(MarkerDrag, CoincidingMarkersAreTakenInTurn) {
  const int W = v_line_x(20), TOP = h_line_y(30), ROW = WIDTH_RULER_Y, COL = HEIGHT_RULER_X;
  struct Press { int x, y; };
  struct Case {
    const char* what;
    bool stacked;
    std::vector<Press> presses;
    std::vector<int> colours;
  } cases[] = {
      {"width pair", true, {{W, ROW}, {W, ROW}, {W, ROW}}, {10, 14, 10}},
      {"height press between resets the width turn", true, {{W, ROW}, {COL, 100}, {W, ROW}}, {10, 15, 10}},
      {"all three heights", true, {{COL, TOP}, {COL, TOP}, {COL, TOP}, {COL, TOP}}, {10, 14, 12, 10}},
      {"width press between resets the height turn", true, {{COL, TOP}, {200, ROW}, {COL, TOP}}, {10, 15, 10}},
      {"height and drop", false, {{COL, h_line_y(10)}, {COL, h_line_y(10)}, {COL, h_line_y(10)}}, {10, 12, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Font font = c.stacked ? stacked_font() : split_font();
    std::string body;
    for (size_t i = 0; i < c.presses.size(); i++)
      body += ruler_press(c.presses[i].x, c.presses[i].y, std::string("p").append(std::to_string(i)) + ".png");
    DragRun r;
    run(r, body, &font, "B");
    if (HasFatalFailure()) return;
    for (size_t i = 0; i < c.colours.size(); i++)
      EXPECT_EQ(shown_as(r.shot(std::string("p").append(std::to_string(i)) + ".png")), c.colours[i]) << "press " << i;
    // Pressing without moving changes no size.
    EXPECT_EQ(r.out.width('B'), 20);
    EXPECT_EQ(r.out.height('B'), c.stacked ? 30 : 10);
    EXPECT_EQ(r.out.font_rows(), 30);
  }
}

// Character height and maximum height meeting while the turn counter was left
// at 2 by a group with the drop: the character height comes first.
TEST(MarkerDrag, HeightPairAfterADropGroupStartsWithTheCharacter) {
  const Font font = split_font();
  const int COL = HEIGHT_RULER_X;
  DragRun r;
  run(r,
      ruler_press(COL, h_line_y(10), "chr.png", COL, h_line_y(30)) +  // onto the maximum
          ruler_press(COL, h_line_y(30), "first.png") + ruler_press(COL, h_line_y(30), "second.png") +
          "move 300 450\ntick 2\nscreenshot after.png\n",
      &font, "B");
  if (HasFatalFailure()) return;
  EXPECT_EQ(shown_as(r.shot("chr.png")), 10);
  EXPECT_EQ(shown_as(r.shot("first.png")), 10);
  EXPECT_EQ(shown_as(r.shot("second.png")), 14);
  EXPECT_EQ(r.out.height('B'), 30);
  EXPECT_EQ(r.out.font_rows(), 30);
  const Shot after = r.shot("after.png");
  EXPECT_EQ(after.at(H_PROBE_X, h_line_y(10)), 12) << "the drop stays where the height left it";
}

TEST(MarkerDrag, PressAndReleaseWithoutMovingChangesNothing) {
  // At most the grabbed marker is drawn again on its own line, which may
  // then cover the dots where other lines cross it.
  struct Case {
    const char* what;
    int x, y;
    int line_x, line_y;   // the grabbed marker's line: a column or a row, -1 for the other (both: none)
  } cases[] = {
      {"character width, 3 left", v_line_x(BLANK_W) - 3, WIDTH_RULER_Y, v_line_x(BLANK_W), -1},
      {"character width, 1 left", v_line_x(BLANK_W) - 1, WIDTH_RULER_Y, v_line_x(BLANK_W), -1},
      {"character width, on it", v_line_x(BLANK_W), WIDTH_RULER_Y, v_line_x(BLANK_W), -1},
      {"maximum width, 3 right", v_line_x(BLANK_MAX_X) + 3, WIDTH_RULER_Y, v_line_x(BLANK_MAX_X), -1},
      {"character height, 3 below", HEIGHT_RULER_X, h_line_y(BLANK_H) + 3, -1, h_line_y(BLANK_H)},
      {"maximum height, 3 above", HEIGHT_RULER_X, h_line_y(BLANK_MAX_Y) - 3, -1, h_line_y(BLANK_MAX_Y)},
      {"drop, 1 below", HEIGHT_RULER_X, h_line_y(BLANK_DROP) + 1, -1, h_line_y(BLANK_DROP)},
      // No marker within reach: nothing at all is drawn.
      {"width ruler, away from both", v_line_x(40), WIDTH_RULER_Y, -1, -1},
      {"height ruler, away from all three", HEIGHT_RULER_X, h_line_y(12), -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The pointer is parked at one spot for both pictures: the drag may move
    // it onto the marker's line.
    const std::string park = "move 300 450\ntick 2\n";
    DragRun r;
    run(r, park + "screenshot before.png\n" + ruler_press(c.x, c.y, "") + park + "screenshot after.png\n");
    if (HasFatalFailure()) return;
    EXPECT_EQ(r.out.width('A'), BLANK_W);
    EXPECT_EQ(r.out.height('A'), BLANK_H);
    EXPECT_EQ(r.out.byte0(), BLANK_MAX_X / 8 + 1);
    EXPECT_EQ(r.out.font_rows(), BLANK_MAX_Y);
    const Shot before = r.shot("before.png"), after = r.shot("after.png");
    const bool same = c.line_x >= 0 ? same_outside(before, after, c.line_x, c.line_x, 0, 479)
                                    : same_outside(before, after, 0, 639, c.line_y, c.line_y);
    EXPECT_TRUE(same) << "the screen changed off the marker's line";
  }
}

TEST(MarkerDrag, ValuesStopAtTheirBounds) {
  const int ROW = WIDTH_RULER_Y, COL = HEIGHT_RULER_X;
  struct Case {
    const char* what;
    int x, y, to_x, to_y;
    int width, height, byte0, rows;   // of 'A' and the file's header
    int probe_x, probe_y, probe;      // a pixel after the drag, -1 for none
  } cases[] = {
      {"character width stops at the maximum", v_line_x(BLANK_W), ROW, 639, ROW,
       BLANK_MAX_X, BLANK_H, 8, BLANK_MAX_Y, v_line_x(BLANK_MAX_X), V_PROBE_Y, 10},
      {"character width stops at 0", v_line_x(BLANK_W), ROW, 0, ROW,
       0, BLANK_H, 8, BLANK_MAX_Y, v_line_x(0), V_PROBE_Y, 10},
      {"maximum width reaches 64", v_line_x(BLANK_MAX_X), ROW, 639, ROW,
       BLANK_W, BLANK_H, 9, BLANK_MAX_Y, v_line_x(64), V_PROBE_Y, 14},
      {"maximum width stops at the character width", v_line_x(BLANK_MAX_X), ROW, 0, ROW,
       BLANK_W, BLANK_H, BLANK_W / 8 + 1, BLANK_MAX_Y, v_line_x(BLANK_W), V_PROBE_Y, 14},
      {"maximum height reaches 48", COL, h_line_y(BLANK_MAX_Y), COL, 0,
       BLANK_W, BLANK_H, 8, 48, H_PROBE_X, h_line_y(48), 14},
      {"maximum height stops at the character height", COL, h_line_y(BLANK_MAX_Y), COL, 479,
       BLANK_W, BLANK_H, 8, BLANK_H, H_PROBE_X, h_line_y(BLANK_H), 14},
      {"character height stops at the maximum", COL, h_line_y(BLANK_H), COL, 0,
       BLANK_W, BLANK_MAX_Y, 8, BLANK_MAX_Y, H_PROBE_X, h_line_y(BLANK_MAX_Y), 10},
      {"character height stops at 0", COL, h_line_y(BLANK_H), COL, 479,
       BLANK_W, 0, 8, BLANK_MAX_Y, H_PROBE_X, h_line_y(0), 10},
      {"drop passes the character height, stops at the maximum", COL, h_line_y(BLANK_DROP), COL, 0,
       BLANK_W, BLANK_H, 8, BLANK_MAX_Y, H_PROBE_X, h_line_y(BLANK_MAX_Y), 12},
      {"drop stops at 0", COL, h_line_y(BLANK_DROP), COL, 479,
       BLANK_W, BLANK_H, 8, BLANK_MAX_Y, H_PROBE_X, h_line_y(0), 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DragRun r;
    run(r, ruler_press(c.x, c.y, "", c.to_x, c.to_y) + "move 300 450\ntick 2\nscreenshot after.png\n");
    if (HasFatalFailure()) return;
    EXPECT_EQ(r.out.width('A'), c.width);
    EXPECT_EQ(r.out.height('A'), c.height);
    EXPECT_EQ(r.out.byte0(), c.byte0);
    EXPECT_EQ(r.out.font_rows(), c.rows);
    const Shot after = r.shot("after.png");
    EXPECT_EQ(after.at(c.probe_x, c.probe_y), c.probe);
  }
}

TEST(MarkerDrag, DropPassesOverTheCharacterHeight) {
  // Up onto the character height, then on past it: the line it crossed keeps
  // the character's colour.
  const auto to = [](int h) { return "move " + std::to_string(HEIGHT_RULER_X) + " " + std::to_string(h_line_y(h)) + "\ntick 1\n"; };
  DragRun r;
  run(r, to(BLANK_DROP) + "press\ntick 1\n" + to(BLANK_H) + to(30) + "release\ntick 2\n" +
             "move 300 450\ntick 2\nscreenshot after.png\n");
  if (HasFatalFailure()) return;
  const Shot after = r.shot("after.png");
  EXPECT_EQ(after.at(H_PROBE_X, h_line_y(30)), 12);
  EXPECT_EQ(after.at(H_PROBE_X, h_line_y(BLANK_H)), 10);
  EXPECT_EQ(after.at(H_PROBE_X, h_line_y(BLANK_DROP)), 7);
  EXPECT_EQ(r.out.height('A'), BLANK_H);
}

TEST(MarkerDrag, LeavingASharedLineRepaintsItInTheOtherMarkersColour) {
  const int ROW = WIDTH_RULER_Y, COL = HEIGHT_RULER_X;
  struct Case {
    const char* what;
    bool stacked;
    std::string presses;
    int left_x, left_y, left_colour;   // the line left behind
    int new_x, new_y, new_colour;      // where the dragged marker went
  };
  const int W = v_line_x(20);
  const Case cases[] = {
      {"character width leaves the maximum width", true, ruler_press(W, ROW, "", v_line_x(18), ROW),
       W, V_PROBE_Y, 14, v_line_x(18), V_PROBE_Y, 10},
      {"maximum width leaves the character width", true,
       ruler_press(W, ROW, "") + ruler_press(W, ROW, "", v_line_x(22), ROW),
       W, V_PROBE_Y, 10, v_line_x(22), V_PROBE_Y, 14},
      {"character height leaves the drop", false, ruler_press(COL, h_line_y(10), "", COL, h_line_y(12)),
       H_PROBE_X, h_line_y(10), 12, H_PROBE_X, h_line_y(12), 10},
      {"drop leaves the character height", false,
       ruler_press(COL, h_line_y(10), "") + ruler_press(COL, h_line_y(10), "", COL, h_line_y(12)),
       H_PROBE_X, h_line_y(10), 10, H_PROBE_X, h_line_y(12), 12},
      {"maximum height leaves height and drop: the drop's colour wins", true,
       ruler_press(COL, h_line_y(30), "") + ruler_press(COL, h_line_y(30), "", COL, h_line_y(32)),
       H_PROBE_X, h_line_y(30), 12, H_PROBE_X, h_line_y(32), 14},
      {"character height leaves maximum and drop: the drop's colour wins", true,
       ruler_press(COL, h_line_y(30), "", COL, h_line_y(28)),
       H_PROBE_X, h_line_y(30), 12, H_PROBE_X, h_line_y(28), 10},
      {"drop leaves height and maximum: the character's colour wins", true,
       ruler_press(COL, h_line_y(30), "") + ruler_press(COL, h_line_y(30), "") +
           ruler_press(COL, h_line_y(30), "", COL, h_line_y(28)),
       H_PROBE_X, h_line_y(30), 10, H_PROBE_X, h_line_y(28), 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Font font = c.stacked ? stacked_font() : split_font();
    DragRun r;
    run(r, c.presses + "move 300 450\ntick 2\nscreenshot after.png\n", &font, "B");
    if (HasFatalFailure()) return;
    const Shot after = r.shot("after.png");
    EXPECT_EQ(after.at(c.left_x, c.left_y), c.left_colour);
    EXPECT_EQ(after.at(c.new_x, c.new_y), c.new_colour);
  }
}

TEST(MarkerDrag, MaximumWidthLeavesNoCopyWhenGrabbedLeftOfItsLine) {
  // Pressed 3 pixels left of its line, the press lies in the band of the line
  // before; dragging on left must not leave the marker drawn where it started.
  DragRun r;
  run(r, ruler_press(v_line_x(BLANK_MAX_X) - 3, WIDTH_RULER_Y, "", v_line_x(50), WIDTH_RULER_Y) +
             "move 300 450\ntick 2\nscreenshot after.png\n");
  if (HasFatalFailure()) return;
  const Shot after = r.shot("after.png");
  EXPECT_EQ(after.at(v_line_x(50), V_PROBE_Y), 14);
  EXPECT_EQ(after.at(v_line_x(BLANK_MAX_X), V_PROBE_Y), 7);
  EXPECT_EQ(after.at(v_line_x(BLANK_MAX_X - 1), V_PROBE_Y), 7);
  EXPECT_EQ(r.out.byte0(), 50 / 8 + 1);
}

TEST(MarkerDrag, PressOnTheGridsBottomLinePaintsThenMovesTheMarkerOnce) {
  // The paint drag runs first and ends with the button up; the width drag
  // then runs once, with the pointer pulled onto the ruler's row.
  DragRun r;
  run(r, "move " + std::to_string(v_line_x(BLANK_W)) + " 396\npress\ntick 1\nmove 450 300\nrelease\ntick 3\n"
         "screenshot after.png\nmove 10 10\ntick 2\nscreenshot free.png\n");
  if (HasFatalFailure()) return;
  const int moved_to = (450 - 175) / 7;
  EXPECT_EQ(r.out.width('A'), moved_to);
  EXPECT_TRUE(r.out.pixel('A', 47, BLANK_W)) << "the paint drag's cell";
  EXPECT_EQ(r.out.pixels().size(), 1u);
  const Shot after = r.shot("after.png");
  EXPECT_EQ(after.at(v_line_x(moved_to), V_PROBE_Y), 10);
  EXPECT_EQ(after.at(v_line_x(BLANK_W), V_PROBE_Y), 6) << "its old line back in grid colour";
  EXPECT_EQ(shown_as(after), 15);
  EXPECT_TRUE(arrow_at(r.shot("free.png"), 10, 10)) << "the pointer is free again";
}

TEST(MarkerDrag, ADropDeeperThanTheGridDrawsNoLineOutsideIt) {
  // 'A' is blank, so the drop is counted on into '@', whose ink is 2 rows up
  // from the bottom of its cell: 50 rows, more than the grid has.
  Font font(16, 20, 48);
  font.size('A', 16, 20).size('@', 16, 3).dot('@', 0, 0);
  DragRun r;
  run(r, "move 300 450\ntick 2\nscreenshot start.png\n", &font);
  if (HasFatalFailure()) return;
  const Shot start = r.shot("start.png");
  int outside = 0;
  for (int y = 0; y < 57; y++)
    for (int x = 0; x < 640; x++) outside += start.at(x, y) == 12;
  EXPECT_EQ(outside, 0) << "drop line drawn above the grid";
}

TEST(MarkerDrag, PointerShowsTheMarkersColourWhileDragging) {
  const int ROW = WIDTH_RULER_Y, COL = HEIGHT_RULER_X;
  struct Case {
    const char* what;
    int x, y, to_x, to_y, colour;
  } cases[] = {
      {"character width", v_line_x(BLANK_W), ROW, v_line_x(30), ROW, 10},
      {"maximum width", v_line_x(BLANK_MAX_X), ROW, v_line_x(60), ROW, 14},
      {"drop", COL, h_line_y(BLANK_DROP), COL, h_line_y(6), 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DragRun r;
    run(r, "move " + std::to_string(c.x) + " " + std::to_string(c.y) + "\npress\ntick 1\nmove " +
               std::to_string(c.to_x) + " " + std::to_string(c.to_y) + "\ntick 1\nscreenshot held.png\n"
               "release\ntick 2\nscreenshot released.png\n");
    if (HasFatalFailure()) return;
    const Shot held = r.shot("held.png"), released = r.shot("released.png");
    EXPECT_EQ(shown_as(held), c.colour);
    // The drag puts the pointer on the marker's line (2 right of a width line).
    const int px = c.y == ROW ? c.to_x + 2 : c.to_x, py = c.to_y;
    EXPECT_TRUE(arrow_at(held, px, py)) << "pointer at " << px << "," << py;
    EXPECT_EQ(shown_as(released), 15);
    EXPECT_TRUE(arrow_at(released, px, py));
  }
}

}  // namespace
