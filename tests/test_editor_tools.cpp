// Whole runs of the editor on the keys of the tools: the glyph transforms as
// undo steps, continuous strokes, the preview strip, the help screen, ending
// without writing, the window's title and the note on pixels a save leaves out.
// Screens are checked against runs that reached the same state another way.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "screen/px_state.h"
#include "tests/editor_support.h"
#include "tests/harness.h"
#include "tests/panel_fixtures.h"

namespace {

using fixtures::Font;
using fixtures::same_outside;
using Bytes = std::vector<uint8_t>;
using Cell = std::array<int, 2>;  // column, row of the grid

std::string at(int col, int row) { return std::to_string(179 + 7 * col) + " " + std::to_string(63 + 7 * row); }
std::string key(const std::string& name) { return "key " + name + "\ntick 2\n"; }
std::string shot(const std::string& name) { return "screenshot " + name + "\n"; }
std::string paint(int col, int row) { return "click " + at(col, row) + "\ntick 2\n"; }
// The pointer where it covers nothing that is compared: left of the panels.
const std::string PARK = "move 20 250\ntick 2\n";
const std::string UNDO = key("ctrl+z"), REDO = key("ctrl+y");

int dot(const Shot& s, int col, int row) { return s.at(179 + 7 * col, 63 + 7 * row); }
int actual(const Shot& s, int col, int row) { return s.at(56 + col, 60 + row); }

// The preview strip: its window's interior, and all it covers with frame and shadow.
constexpr editor_test::Rect STRIP = {38, 624, 412, 468};
constexpr int STRIP_MINX = 36, STRIP_MAXX = 630, STRIP_MINY = 410, STRIP_MAXY = 474;
// The bottom row of every glyph of the sample text, and where the first begins.
constexpr int TEXT_X = 42, TEXT_BOTTOM = 464;

struct ToolRun {
  TempDir d;
  RunResult r;
  Bytes out(const std::string& name = "out.pxt") const { return read_file(d / name); }
  Shot shot(const std::string& name) const { return read_png(d / name); }
  std::vector<std::string> titles() const {
    std::vector<std::string> lines;
    std::ifstream in(d / "titles.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// Runs the editor on the font (none: a missing input, so the blank font) with
// out.pxt as its output, recording the window's titles.
void run(ToolRun& tr, const Font* font, const std::string& script, std::vector<std::string> options = {}) {
  if (font) write_file(tr.d / "in.pxt", font->bytes());
  options.push_back(font ? "in.pxt" : "missing.pxt");
  options.push_back("out.pxt");
  tr.r = run_editor(tr.d.path, script, options, {"PXT_EDIT_TITLES=" + (tr.d / "titles.txt").string()});
}

// 'A' 9 by 10 with ink on its bottom row, 'B' 9 by 10 with the ink of the
// transform cases, in a font 20 rows high stored as the editor writes it.
Font transform_font(const std::vector<Cell>& b_ink) {
  Font f(9, 10, 20);
  f.row_bytes = 2;
  f.dot('A', 9, 0);
  for (const Cell& c : b_ink) f.dot('B', c[1], c[0]);
  return f;
}

// Column, row of B's ink within its box (row 0 its top row, grid row 38).
const std::vector<Cell> B_INK = {{1, 1}, {2, 1}, {3, 4}, {7, 8}, {10, 2}};  // (10, 2): past the width, in its bytes

std::vector<Cell> inverted_box() {
  std::vector<Cell> all;
  for (int row = 0; row < 10; row++)
    for (int col = 0; col < 9; col++)
      if (std::find(B_INK.begin(), B_INK.end(), Cell{col, row}) == B_INK.end()) all.push_back({col, row});
  all.push_back({10, 2});  // outside the box: left as it is
  return all;
}

TEST(EditorTools, EachTransformGivesItsInkAndIsOneStepToUndoAndRedo) {
  struct Case {
    const char* key;
    std::vector<Cell> after;  // B's ink afterwards; its sizes stay 9 by 10
  };
  const Case cases[] = {
      {"up", {{1, 0}, {2, 0}, {3, 3}, {7, 7}, {10, 1}}},
      {"down", {{1, 2}, {2, 2}, {3, 5}, {7, 9}, {10, 3}}},
      {"left", {{0, 1}, {1, 1}, {2, 4}, {6, 8}, {9, 2}}},
      {"right", {{2, 1}, {3, 1}, {4, 4}, {8, 8}, {11, 2}}},
      {"del", {}},
      {"ctrl+x", {}},
      {"ctrl+r", {{7, 1}, {6, 1}, {5, 4}, {1, 8}, {10, 2}}},   // column c to 8 - c within the width
      {"ctrl+u", {{1, 8}, {2, 8}, {3, 5}, {7, 1}, {10, 7}}},   // row r to 9 - r within the height
      {"ctrl+n", inverted_box()},
  };
  const Font font = transform_font(B_INK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const Font want = transform_font(c.after);
    ToolRun x, ref;
    run(x, &font,
        "tick 3\n" + key("B") + PARK + shot("s0.png") + key(c.key) + shot("t.png") + UNDO + shot("u.png") + REDO +
            shot("r.png") + key("esc"));
    run(ref, &want, "tick 3\n" + key("B") + PARK + shot("want.png") + key("esc"));
    ASSERT_EQ(x.r.status, 0) << x.r.err;
    ASSERT_EQ(ref.r.status, 0) << ref.r.err;
    EXPECT_EQ(x.r.err, "");
    EXPECT_EQ(x.out(), want.bytes()) << "the ink and sizes written";
    const Shot s0 = x.shot("s0.png"), t = x.shot("t.png");
    EXPECT_EQ(first_difference(t, ref.shot("want.png"), false), "") << "shown at once, as a run on that ink shows it";
    EXPECT_NE(first_difference(t, s0), "");
    EXPECT_EQ(first_difference(x.shot("u.png"), s0, false), "") << "undone";
    EXPECT_EQ(first_difference(x.shot("r.png"), t, false), "") << "redone";
  }
}

TEST(EditorTools, AShiftThatWouldPushInkOffTheGridDoesNothing) {
  struct Case {
    Cell ink;  // painted first, on the blank font's 'A'
    const char* key;
    const char* back;  // the shift the other way, which the edge does not stop
  };
  const Case cases[] = {
      {{0, 30}, "left", "right"}, {{63, 30}, "right", "left"}, {{5, 0}, "up", "down"}, {{5, 47}, "down", "up"}};
  ToolRun blank;
  run(blank, nullptr, "tick 3\n" + key("esc"));
  ASSERT_EQ(blank.r.status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ToolRun x;
    run(x, nullptr,
        "tick 3\n" + PARK + shot("s0.png") + paint(c.ink[0], c.ink[1]) + PARK + shot("a.png") + key(c.key) +
            shot("b.png") + key(c.back) + shot("e.png") + UNDO + shot("f.png") + UNDO + shot("g.png") + key("esc"));
    ASSERT_EQ(x.r.status, 0) << x.r.err;
    const Shot a = x.shot("a.png");
    EXPECT_EQ(first_difference(x.shot("b.png"), a), "") << "the shift into the edge changed the screen";
    EXPECT_NE(first_difference(x.shot("e.png"), a), "") << "the shift away from it moves the ink";
    EXPECT_EQ(first_difference(x.shot("f.png"), a, false), "");
    EXPECT_EQ(first_difference(x.shot("g.png"), x.shot("s0.png"), false), "") << "the shift into the edge was no step";
    EXPECT_EQ(x.out(), blank.out());
  }
}

TEST(EditorTools, CutCopiesTheCharacterThenClearsIt) {
  Font font = transform_font(B_INK);
  font.size('C', 5, 3);
  ToolRun x;
  run(x, &font, "tick 3\n" + key("B") + key("ctrl+x") + key("C") + key("ctrl+v") + key("esc"));
  ASSERT_EQ(x.r.status, 0) << x.r.err;
  const fixtures::Saved out{x.out()};
  std::set<std::array<int, 3>> b_dots, c_dots;
  for (const auto& p : out.pixels()) {
    if (p[0] == 'B') b_dots.insert(p);
    if (p[0] == 'C') c_dots.insert(p);
  }
  EXPECT_TRUE(b_dots.empty()) << "B is cleared";
  std::set<std::array<int, 3>> want;
  for (const Cell& c : B_INK) want.insert({'C', 38 + c[1], c[0]});
  EXPECT_EQ(c_dots, want) << "C has B's ink";
  EXPECT_EQ(out.width('C'), 9);
  EXPECT_EQ(out.height('C'), 10);
}

// Any key or click ends the help screen; it reaches nothing in the editor, and
// with the preview strip on and off again the screen is the one of a run that
// never pressed F1 or F2.
TEST(EditorTools, HelpAndPreviewToggledOffGiveBackTheScreenOfARunWithout) {
  struct Case {
    const char* what;
    std::string closer;
  };
  const Case cases[] = {
      {"a character key", key("B")},
      {"an extended key", key("f2")},
      {"a click on the grid", "click " + at(20, 30) + "\ntick 2\n"},
      {"a right click", "click " + at(20, 30) + " right\ntick 2\n"},
  };
  const std::string edits = "tick 3\n" + paint(3, 30) + paint(4, 31);
  ToolRun ref;
  run(ref, nullptr, edits + PARK + shot("ref.png") + key("esc"));
  ASSERT_EQ(ref.r.status, 0) << ref.r.err;
  const Shot want = ref.shot("ref.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun x;
    run(x, nullptr,
        edits + PARK + key("f1") + shot("help.png") + c.closer + PARK + shot("back.png") + key("f2") + PARK +
            shot("on.png") + key("f2") + PARK + shot("off.png") + key("esc"));
    ASSERT_EQ(x.r.status, 0) << x.r.err;
    EXPECT_EQ(x.r.err, ref.r.err);
    const Shot help = x.shot("help.png"), on = x.shot("on.png");
    // The whole screen is the help's: the grid lines are gone, the prompt is shown.
    EXPECT_EQ(editor_test::count_color(editor_test::region(help, {176, 624, 60, 396}), 7), 0);
    EXPECT_GT(editor_test::count_color(editor_test::region(help, {400, 639, 446, 466}), 14), 0) << "the prompt";
    EXPECT_EQ(first_difference(x.shot("back.png"), want), "") << "back from the help screen";
    EXPECT_TRUE(same_outside(on, want, STRIP_MINX, STRIP_MAXX, STRIP_MINY, STRIP_MAXY)) << "the strip keeps to its band";
    EXPECT_NE(first_difference(on, want), "") << "the strip is shown";
    EXPECT_EQ(first_difference(x.shot("off.png"), want), "") << "the strip is gone without a trace";
    EXPECT_EQ(x.out(), ref.out());
  }
}

TEST(EditorTools, WithoutAPageForTheEditorsScreenF1DoesNothing) {
  ToolRun x;
  run(x, nullptr, "nopages\ntick 3\n" + PARK + shot("a.png") + key("f1") + shot("b.png") + paint(3, 30) + key("esc"));
  ASSERT_EQ(x.r.status, 0) << x.r.err;
  EXPECT_EQ(first_difference(x.shot("a.png"), x.shot("b.png")), "");
}

// The strip draws the font a save would write now, through the renderer: each
// painted pixel the tick after it is painted, a pixel outside its box not at all.
TEST(EditorTools, PreviewShowsTheFontAsSavedEachPaintedPixelTheTickAfter) {
  ToolRun x;
  run(x, nullptr,
      "tick 3\n" + key("f2") + PARK + shot("on.png") + "move " + at(3, 40) + "\npress\ntick\n" + shot("held.png") +
          "move " + at(5, 40) + "\ntick\n" + shot("held2.png") + "release\ntick 2\n" + paint(4, 10) + key("B") +
          paint(0, 47) + PARK + shot("final.png") + key("esc"),
      {"--preview", "AB"});
  ASSERT_EQ(x.r.status, 0) << x.r.err;
  EXPECT_EQ(x.r.err, blank_font_note("missing.pxt") +
                         "out.pxt: 1 pixel lies outside its character's box and is not written: 1 in 'A'\n");
  const Shot on = x.shot("on.png"), held = x.shot("held.png"), held2 = x.shot("held2.png");
  EXPECT_EQ(editor_test::count_color(editor_test::region(on, STRIP), 8), (624 - 38 + 1) * (468 - 412 + 1))
      << "a blank font shows no ink";
  // Grid column j, row i of the first glyph (A, 24 rows high) lies at (TEXT_X + j, TEXT_BOTTOM - (47 - i)).
  EXPECT_EQ(held.at(TEXT_X + 3, TEXT_BOTTOM - 7), 2) << "the pressed cell, the tick after";
  EXPECT_EQ(held.at(TEXT_X + 5, TEXT_BOTTOM - 7), 8);
  EXPECT_EQ(held2.at(TEXT_X + 5, TEXT_BOTTOM - 7), 2) << "the next cell of the drag";

  // The strip as the renderer draws the written font: B's pixel after A's advance of 32.
  editor_test::UiScreen ui;
  ASSERT_TRUE(ui.ok);
  Bytes written = x.out();
  ASSERT_NE(PXT_DEFINE(written.data(), written.size()), 0);
  PX_SETCOLOR(8);
  PX_RECT(STRIP.minx, STRIP.maxx, STRIP.miny, STRIP.maxy);
  PX_SETCOLOR(2);
  PXT_JUSTIFY(-1, -1);
  PX_MOVE(TEXT_X, TEXT_BOTTOM - PXT_DROP());
  PXT_PRINT("AB", 2);
  EXPECT_EQ(editor_test::region(x.shot("final.png"), STRIP), editor_test::region(STRIP));
  EXPECT_EQ(editor_test::count_color(editor_test::region(STRIP), 2), 3) << "A's two pixels and B's one";
}

// Painted and erased cells along a row of the blank font's 'A': the system paints
// the cells under the pointer at each tick, continuous strokes the lines between.
TEST(EditorTools, ContinuousStrokesFillTheGapsOfAFastDragAndOnlyWhenOn) {
  std::vector<Cell> row_2_to_10, row_3_to_9;
  for (int j = 2; j <= 10; j++) row_2_to_10.push_back({j, 30});
  for (int j = 3; j <= 9; j++) row_3_to_9.push_back({j, 30});
  std::vector<Cell> l_shape = row_2_to_10;
  for (int i = 31; i <= 36; i++) l_shape.push_back({10, i});
  struct Case {
    const char* what;
    bool strokes;
    std::vector<Cell> before, visited, after;
  };
  const Case cases[] = {
      {"off: the system's gaps", false, {}, {{2, 30}, {10, 30}, {10, 36}}, {{2, 30}, {10, 30}, {10, 36}}},
      {"on: along a row, then down a column", true, {}, {{2, 30}, {10, 30}, {10, 36}}, l_shape},
      {"on: a diagonal", true, {}, {{0, 40}, {4, 44}}, {{0, 40}, {1, 41}, {2, 42}, {3, 43}, {4, 44}}},
      {"on: resting on one cell", true, {}, {{6, 33}, {6, 33}, {6, 33}}, {{6, 33}}},
      {"on: an erase drag", true, row_2_to_10, {{2, 30}, {10, 30}}, {}},
      {"off: an erase drag leaves the cells between", false, row_2_to_10, {{2, 30}, {10, 30}}, row_3_to_9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string script = "tick 3\n";
    for (const Cell& p : c.before) script += paint(p[0], p[1]);
    if (c.strokes) script += key("f3");
    script += "move " + at(c.visited[0][0], c.visited[0][1]) + "\npress\n";
    for (size_t k = 1; k < c.visited.size(); k++) script += "tick\nmove " + at(c.visited[k][0], c.visited[k][1]) + "\n";
    // The position read after the release is neither painted nor joined.
    script += "tick\nmove " + at(30, 45) + "\nrelease\ntick 2\n" + PARK + shot("s.png") + key("esc");
    ToolRun x;
    run(x, nullptr, script);
    ASSERT_EQ(x.r.status, 0) << x.r.err;
    editor_test::FontFile want(8, 47, 32, 24);  // the blank font as saved
    for (const Cell& p : c.after) want.at('A', p[1] - 24, p[0] / 8) |= uint8_t(0x80 >> (p[0] % 8));
    EXPECT_EQ(x.out(), want.bytes);
    const Shot s = x.shot("s.png");
    for (int i = 24; i < 48; i++)
      for (int j = 0; j < 40; j++) {
        const bool set = std::find(c.after.begin(), c.after.end(), Cell{j, i}) != c.after.end();
        ASSERT_EQ(dot(s, j, i), set ? 2 : 8) << "dot " << j << "," << i;
        ASSERT_EQ(actual(s, j, i), set ? 2 : 8) << "actual-size pixel " << j << "," << i;
      }
  }
}

// A line at any slope leaves no gap: one cell in every column, each next to the last.
TEST(EditorTools, AContinuousStrokeAtAShallowSlopeIsUnbroken) {
  ToolRun x;
  run(x, nullptr,
      "tick 3\n" + key("f3") + "move " + at(0, 26) + "\npress\ntick\nmove " + at(12, 31) + "\ntick\nrelease\ntick 2\n" +
          PARK + shot("s.png") + key("esc"));
  ASSERT_EQ(x.r.status, 0) << x.r.err;
  const Shot s = x.shot("s.png");
  int last_row = 26;
  for (int j = 0; j <= 12; j++) {
    SCOPED_TRACE(j);
    std::vector<int> rows;
    for (int i = 20; i < 40; i++)
      if (dot(s, j, i) == 2) rows.push_back(i);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0] == last_row || rows[0] == last_row + 1);
    last_row = rows[0];
  }
  EXPECT_EQ(last_row, 31);
}

TEST(EditorTools, CtrlQTwiceWithinTwoSecondsEndsWithoutWriting) {
  const std::string Q = "key ctrl+q\n";
  struct Case {
    const char* what;
    std::string tail;  // after an edit
    bool quits;
  };
  const Case cases[] = {
      {"twice within two seconds", Q + "tick 30\n" + Q + "tick 3\n", true},
      {"twice at once", Q + Q + "tick 3\n", true},
      {"once, then Esc", Q + "tick 2\nkey esc\ntick 2\n", false},
      {"once, then the window closes", Q + "tick 2\n", false},
      {"twice, more than two seconds apart", Q + "tick 40\n" + Q + "tick 2\nkey esc\ntick 2\n", false},
      {"twice, a key between", Q + "tick 2\nkey B\ntick 2\n" + Q + "tick 2\nkey esc\ntick 2\n", false},
      {"twice, a click between", Q + "tick 2\nclick 10 10\ntick 2\n" + Q + "tick 2\nkey esc\ntick 2\n", false},
  };
  const Font font = transform_font(B_INK);
  const Font old = transform_font({});
  ToolRun ref;
  run(ref, &font, "tick 3\n" + paint(3, 40) + key("esc"));
  ASSERT_EQ(ref.r.status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun x;
    write_file(x.d / "out.pxt", old.bytes());
    run(x, &font, "tick 3\n" + paint(3, 40) + c.tail);
    EXPECT_EQ(x.r.status, 0) << x.r.err;
    EXPECT_EQ(x.r.err, "");
    EXPECT_EQ(x.r.out, c.quits ? "Ended without writing out.pxt\n" : wrote_line("out.pxt"));
    EXPECT_EQ(x.out(), c.quits ? old.bytes() : ref.out()) << "the output";
    const std::vector<std::string> titles = x.titles();
    ASSERT_GE(titles.size(), 3u);
    EXPECT_EQ(titles[2], "out.pxt * - PXT_EDIT (Ctrl+Q again: end without writing)") << "the first press says so";
  }
}

// A window's keyboard repeats a held key: a Ctrl+Q held down is one press.
TEST(EditorTools, AHeldCtrlQIsOnePress) {
  px_set_backend(&PX_NULL_BACKEND);
  PX_SETMODE(18);
  TOOLS_INIT("out.pxt");
  auto ctrl_q = [](bool repeat) {
    px_key_typed(17, 0, repeat);
    unsigned char k = 0, a = 0;
    PX_INTKEY(&k, &a);
    DO_TOOL_KEY(k, a, nullptr);
  };
  ctrl_q(false);
  ctrl_q(true);
  ctrl_q(true);
  EXPECT_EQ(QUIT_FLAG, 0) << "the repeats of the first press";
  ctrl_q(false);
  EXPECT_EQ(QUIT_FLAG, 1) << "a second press";
  TOOLS_INIT("out.pxt");
  PX_SETMODE(3);
  px_set_backend(nullptr);
}

TEST(EditorTools, TheTitleShowsWhatIsOn) {
  ToolRun x;
  run(x, nullptr, "tick 3\n" + key("f2") + key("f3") + key("f2") + key("ctrl+q") + "tick 40\n" + key("f3") + key("esc"));
  ASSERT_EQ(x.r.status, 0) << x.r.err;
  EXPECT_EQ(x.titles(), (std::vector<std::string>{
                            "out.pxt - PXT_EDIT",
                            "out.pxt - PXT_EDIT (preview)",
                            "out.pxt - PXT_EDIT (preview, continuous strokes)",
                            "out.pxt - PXT_EDIT (continuous strokes)",
                            "out.pxt - PXT_EDIT (continuous strokes, Ctrl+Q again: end without writing)",
                            "out.pxt - PXT_EDIT (continuous strokes)",
                            "out.pxt - PXT_EDIT",
                        }));
}

// The blank font's characters are 32 by 24: a save keeps rows 24 to 47 and
// columns 0 to 39 (five bytes a row) of each cell.
TEST(EditorTools, EverySaveNotesThePixelsOutsideTheirBox) {
  const std::string NOTE = "out.pxt: ";
  struct Case {
    const char* what;
    std::string edits;
    std::string note;  // each save's line
  };
  const Case cases[] = {
      {"inside the box", paint(3, 30), ""},
      {"past the width, in its last byte", paint(39, 30), ""},
      {"above the height", paint(3, 23),
       NOTE + "1 pixel lies outside its character's box and is not written: 1 in 'A'\n"},
      {"right of the width's bytes", paint(40, 30) + paint(63, 47),
       NOTE + "2 pixels lie outside their character's box and are not written: 2 in 'A'\n"},
      {"in two characters", paint(3, 10) + key("B") + paint(50, 30) + paint(51, 0) + key("space") + paint(0, 0),
       NOTE + "4 pixels lie outside their character's box and are not written: 1 in ' ', 1 in 'A', 2 in 'B'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun x;
    run(x, nullptr, "tick 3\n" + c.edits + key("ctrl+s") + key("esc"));
    ASSERT_EQ(x.r.status, 0) << x.r.err;
    EXPECT_EQ(x.r.err, blank_font_note("missing.pxt") + c.note + c.note) << "at Ctrl+S and at the end";
  }
}

TEST(EditorTools, PreviewOptionSetsTheTextAndCountsAsNoName) {
  TempDir d;
  RunResult r = run_editor(d.path, "tick 3\nkey esc\n", {"--preview", "Hello", "missing.pxt", "out.pxt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, wrote_line("out.pxt"));
  EXPECT_TRUE(fs::exists(d / "out.pxt"));
  r = run_editor(d.path, "tick 3\nkey esc\n", {"missing.pxt", "--preview=Hi", "two.pxt"});
  EXPECT_EQ(r.out, wrote_line("two.pxt"));
  // After -- it is a name like any other.
  r = run_editor(d.path, "tick 3\nkey esc\n", {"--", "--preview", "three.pxt"});
  EXPECT_EQ(r.err, blank_font_note("--preview"));
  EXPECT_EQ(r.out, wrote_line("three.pxt"));
  TempDir e;
  r = run_program(build_path("pxt_edit"), {"in.pxt", "--preview"}, e.path);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "pxt_edit: --preview needs a TEXT\n");
  EXPECT_TRUE(fs::is_empty(e.path));
  // An option before it answers first, as it does before any other word.
  r = run_program(build_path("pxt_edit"), {"--version", "--preview"}, e.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("pxt_edit ") + PXT_EDIT_VERSION + "\n");
  r = run_program(build_path("pxt_edit"), {"--help"}, e.path);
  for (const char* word : {"--preview TEXT", "F1", "F2", "F3", "Del", "arrow keys", "Ctrl+X", "Ctrl+R", "Ctrl+U",
                           "Ctrl+N", "Ctrl+Q twice", "outside their"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

// The transforms on a cell whose box is empty or larger than the cell.
TEST(EditorGlyph, BoxesOfNothingAndBeyondTheCell) {
  CHAR_CELL g{};
  CELL_SET(g, 0, 47, 1);
  CELL_SET(g, 63, 0, 1);
  const CHAR_CELL ink = g;
  g.x_size = 0;
  g.y_size = 0;
  CELL_MIRROR(g);
  CELL_FLIP(g);
  CELL_INVERT(g);
  EXPECT_EQ(g.cell, ink.cell) << "an empty box changes nothing";
  g.x_size = 200;  // a width a file may give: the box is the cell
  g.y_size = 48;
  CELL_MIRROR(g);
  CELL_FLIP(g);
  EXPECT_EQ(CELL_BIT(g, 63, 0), 1);
  EXPECT_EQ(CELL_BIT(g, 0, 47), 1);
  CELL_INVERT(g);
  int set = 0;
  for (int row = 0; row < 48; row++)
    for (int col = 0; col < 64; col++) set += CELL_BIT(g, col, row);
  EXPECT_EQ(set, 64 * 48 - 2);
  EXPECT_FALSE(CELL_SHIFT(g, 1, 0));
  EXPECT_EQ(CELL_BIT(g, -1, 0) + CELL_BIT(g, 64, 0) + CELL_BIT(g, 0, 48), 0) << "outside the cell reads clear";
}

}  // namespace
