// Whole runs of the editor, headless on scripts: the command line, the keyboard
// path, painting, the status lines as shown, ending the run, and fatal errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "tests/editor_support.h"
#include "tests/harness.h"
#include "tests/panel_fixtures.h"

namespace {

using editor_test::FontFile;
using editor_test::Rect;
using editor_test::reference;
using editor_test::region;
using Bytes = std::vector<uint8_t>;

// Centre of the dot of grid cell (column j, row i), and its actual-size pixel.
int cell_x(int j) { return 178 + 7 * j + 1; }
int cell_y(int i) { return 62 + 7 * i + 1; }
int dot(const Shot& s, int j, int i) { return s.at(cell_x(j), cell_y(i)); }
int actual(const Shot& s, int j, int i) { return s.at(56 + j, 60 + i); }

std::string at(int j, int i) { return std::to_string(cell_x(j)) + " " + std::to_string(cell_y(i)); }
// A click on a cell at the current moment; the paint step and its wait take two ticks.
std::string paint(int j, int i) { return "click " + at(j, i) + "\ntick 2\n"; }

// The file SAVE_PXT writes for the blank font: 63 by 47, every character 32 by 24.
FontFile blank_saved() { return FontFile(8, 47, 32, 24); }
// Sets the bit of cell (column j, row i) of character c in a font file of height-h characters.
void ink(FontFile& f, int c, int j, int i, int h) { f.at(c, i - (48 - h), j / 8) |= uint8_t(0x80 >> (j % 8)); }

// A small font that SAVE_PXT writes back byte for byte: 9 wide (2 bytes a row), 10 high,
// with 'A' inked down to its bottom row (drop 0) and 'B' carrying a diagonal.
FontFile small_font() {
  FontFile f(2, 10, 9, 10);
  for (int j = 0; j < 10; j++) f.at('A', j, 0) = uint8_t(0xC1 >> (j % 3));
  for (int j = 0; j < 9; j++) f.at('B', j, j / 8) |= uint8_t(0x80 >> (j % 8));
  f.size('~', 3, 2);
  return f;
}

struct Outcome {
  RunResult r;
  Bytes written;  // a.out or the named output
};

TEST(EditorCommandLine, OutputIsTheSecondNameOnlyWhenThereAreExactlyTwo) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool input_exists;
    const char* output;          // file expected to be written
    bool loaded;                 // written file holds the input font
  };
  const Case cases[] = {
      {"no names", {}, false, "a.out", false},
      {"missing input", {"missing.pxt"}, false, "a.out", false},
      {"input only", {"in.pxt"}, true, "a.out", true},
      {"input and output", {"in.pxt", "out.pxt"}, true, "out.pxt", true},
      {"missing input and output", {"missing.pxt", "out.pxt"}, false, "out.pxt", false},
      {"three names", {"in.pxt", "out.pxt", "extra.pxt"}, true, "a.out", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    const FontFile in = small_font();
    if (c.input_exists) write_file(d / "in.pxt", in.bytes);
    const RunResult r = run_editor(d.path, "tick 3\nkey esc\n", c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    const bool missing = !c.args.empty() && !c.input_exists;
    // More than two names are still taken, and standard error says what becomes of them.
    const std::string ignored = c.args.size() > 2 ? "pxt_edit: more than two names, so out.pxt, extra.pxt are "
                                                    "ignored; the font will be written to a.out\n" : "";
    EXPECT_EQ(r.err, ignored + (missing ? blank_font_note(c.args[0]) : ""));
    EXPECT_EQ(read_file(d / c.output), c.loaded ? in.bytes : blank_saved().bytes);
    for (const char* other : {"a.out", "out.pxt", "extra.pxt", "missing.pxt"}) {
      if (std::string(other) != c.output) {
        EXPECT_FALSE(fs::exists(d / other)) << other;
      }
    }
    if (c.input_exists) {
      EXPECT_EQ(read_file(d / "in.pxt"), in.bytes) << "the input is only read";
    }
  }
}

TEST(EditorCommandLine, HelpAndVersionAnswerBesideNames) {
  TempDir d;
  RunResult r = run_program(build_path("pxt_edit"), {"--help"}, d.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("pxt_edit [input [output]]"), std::string::npos) << r.out;
  for (const char* word : {"PXT_EDIT_PXR", "PXT_EDIT_SCRIPT", "Esc"}) EXPECT_NE(r.out.find(word), std::string::npos) << word;
  r = run_program(build_path("pxt_edit"), {"--version"}, d.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("pxt_edit ") + PXT_EDIT_VERSION + "\n");
  EXPECT_TRUE(fs::is_empty(d.path)) << "neither starts the editor";
  // Beside a name "--help" is still the option: the font named is left as it was
  // (it used to be read as a missing input, and the blank font written over out.pxt).
  const FontFile in = small_font();
  write_file(d / "out.pxt", in.bytes);
  r = run_editor(d.path, "tick 3\nkey esc\n", {"--help", "out.pxt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("pxt_edit [input [output]]"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(d / "out.pxt"), in.bytes);
  EXPECT_FALSE(fs::exists(d / "a.out"));
}

TEST(EditorMachine, MissingDisplayOrMouseEndsBeforeAnythingIsWritten) {
  struct Case {
    const char* line;
    const char* message;
  };
  for (const Case c : {Case{"nodisplay", "Sorry, this program requires a VGA display\n"},
                       Case{"nomouse", "Sorry, this program requires a mouse\n"}}) {
    SCOPED_TRACE(c.line);
    TempDir d;
    const RunResult r = run_editor(d.path, std::string(c.line) + "\ntick 3\nkey esc\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_FALSE(fs::exists(d / "a.out"));
  }
}

// The screen after start-up: the input's 'A' on the grid and at actual size, and the status lines.
TEST(EditorScreen, RunOpensOnTheLetterAWithItsSizes) {
  TempDir d;
  const FontFile in = small_font();
  write_file(d / "in.pxt", in.bytes);
  const RunResult r = run_editor(d.path, "tick 2\nscreenshot s.png\ntick\nkey esc\n", {"in.pxt"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Shot s = read_png(d / "s.png");
  ASSERT_EQ(s.width, 640);
  for (int j = 0; j < 64; j++)
    for (int i = 0; i < 48; i++) {
      const bool set = i >= 38 && j < 16 && (in.bytes[size_t(194 + 33 * 20 + (i - 38) * 2 + j / 8)] & (0x80 >> (j % 8)));
      ASSERT_EQ(actual(s, j, i), set ? 2 : 8) << "actual-size pixel " << j << "," << i;
      if (j <= 1 && i >= 46) continue;  // under the pointer, which starts on cell (0, 47)
      ASSERT_EQ(dot(s, j, i), set ? 2 : 8) << "dot " << j << "," << i;
    }
  // The status panel as a reference rendering of its lines shows it.
  editor_test::UiScreen ui;
  ASSERT_TRUE(ui.ok);
  const int width = PXT_WIDTH("MaxX:   00", 10);
  const int size = PXT_HEIGHT("MaxX:   00", 10) + PXT_DROP() + 1;
  const Rect panel = {52, 56 + width, 122, 7 * size + 124};
  auto y = [&](int k) { return 124 + k * size; };
  EXPECT_EQ(region(s, panel), reference(panel, 8,
                                        {{56, y(0), 10, "Ascii: 41"},
                                         {56, y(1), 10, "ChrX:   09"},
                                         {56, y(2), 10, "ChrY:   10"},
                                         {56, y(4), 14, "MaxX:   09"},
                                         {56, y(5), 14, "MaxY:   10"},
                                         {56, y(6), 12, "Drop:   00"}}));
  // The pointer starts on the bottom-left cell, so the readout shows it.
  const Rect readout = {560, 639, 28, 28 + 2 * (PXT_HEIGHT("X Loc: 00", 9) + PXT_DROP())};
  const int h = PXT_HEIGHT("X Loc: 00", 9);
  EXPECT_EQ(region(s, readout),
            reference(readout, 1, {{560, 28, 15, "X Loc: 00"}, {560, 29 + h + PXT_DROP(), 15, "Y Loc: 00"}}));
}

TEST(EditorScreen, ReadoutFollowsThePointerAndReadsAngleBracketsOffTheGrid) {
  struct Case {
    int x, y;
    const char* line1;
    const char* line2;
  };
  const Case cases[] = {
      {624, 100, "X Loc: 63", "Y Loc: 42"},
      {300, 396, "X Loc: 17", "Y Loc: 00"},
      {175, 100, "X Loc: <>", "Y Loc: <>"},
      {400, 397, "X Loc: <>", "Y Loc: <>"},
  };
  TempDir d;
  std::string script = "tick 2\n";
  for (size_t k = 0; k < std::size(cases); k++)
    script += "move " + std::to_string(cases[k].x) + " " + std::to_string(cases[k].y) + "\ntick 2\nscreenshot r" +
              std::to_string(k) + ".png\n";
  script += "tick\nkey esc\n";
  const RunResult r = run_editor(d.path, script);
  ASSERT_EQ(r.status, 0) << r.err;
  editor_test::UiScreen ui;
  ASSERT_TRUE(ui.ok);
  for (size_t k = 0; k < std::size(cases); k++) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.line1);
    const Shot s = read_png(d / ("r" + std::to_string(k) + ".png"));
    const int h = PXT_HEIGHT(c.line1, 9), dr = PXT_DROP();
    // The rectangle the readout clears for its new lines.
    const Rect area = {560, 560 + PXT_WIDTH(c.line1, 9), 28, 28 + 2 * (h + dr)};
    EXPECT_EQ(region(s, area), reference(area, 1, {{560, 28, 15, c.line1}, {560, 29 + h + dr, 15, c.line2}}));
  }
}

// Start-up counts cell (1, 1) as shown: a pointer there from the start draws no readout
// until it moves to another cell.
TEST(EditorScreen, ReadoutStaysEmptyWhileThePointerStartsInCellOneOne) {
  TempDir d;
  const RunResult r = run_editor(d.path, "move " + at(1, 1) + "\ntick 3\nscreenshot still.png\nmove " + at(2, 1) +
                                             "\ntick 2\nscreenshot moved.png\nkey esc\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const Rect readout = {560, 639, 20, 56};  // above the grid's frame
  EXPECT_EQ(editor_test::count_color(region(read_png(d / "still.png"), readout), 1), 80 * 37);
  EXPECT_GT(editor_test::count_color(region(read_png(d / "moved.png"), readout), 15), 0);
}

// The pointer is the gunsight over the grid (its edge lines included) and the arrow elsewhere.
TEST(EditorScreen, PointerShapeFollowsTheGridBorder) {
  struct Case {
    int x, y;
    bool gunsight;
  };
  const Case cases[] = {{300, 200, true}, {20, 440, false}, {624, 396, true}, {175, 200, false}, {300, 200, true}};
  TempDir d;
  std::string script = "tick 2\n";
  for (size_t k = 0; k < std::size(cases); k++)
    script += "move " + std::to_string(cases[k].x) + " " + std::to_string(cases[k].y) + "\ntick 2\nscreenshot p" +
              std::to_string(k) + ".png\n";
  const RunResult r = run_editor(d.path, script + "key esc\n");
  ASSERT_EQ(r.status, 0) << r.err;
  for (size_t k = 0; k < std::size(cases); k++) {
    const Case& c = cases[k];
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    const Shot s = read_png(d / ("p" + std::to_string(k) + ".png"));
    // Pixels of each shape relative to its hot spot: '#' shows colour 15, 'o' colour 0.
    const int gun_ring = s.at(c.x - GUN_HSX + 1, c.y), gun_top = s.at(c.x, c.y - GUN_HSY);
    const int tip = s.at(c.x, c.y), outline = s.at(c.x - 1, c.y - 1);
    EXPECT_EQ(gun_ring == 15 && gun_top == 15, c.gunsight);
    EXPECT_EQ(tip == 15 && outline == 0, !c.gunsight);
  }
}

// Keys: a character at the next tick, once; A is taken from the first tick on; other keys do nothing.
TEST(EditorKeys, ACharacterIsChosenOnceAndOtherKeysDoNothing) {
  TempDir d;
  FontFile in = small_font();
  write_file(d / "in.pxt", in.bytes);
  const std::string script =
      "tick 2\n" + paint(20, 20) +            // a mark on A's grid (a cell A does not store)
      "key A\ntick 2\nscreenshot a.png\n"     // A again: not shown afresh, the mark stays
      "key enter\nkey tab\nkey backspace\nkey f9\nkey end\nkey ins\ntick 8\nscreenshot keys.png\n"  // one key a tick
      "key B\ntick 2\nscreenshot b.png\n" +   // B replaces the grid
      paint(21, 21) +
      "key B\ntick 2\nscreenshot b2.png\n"    // B again: the new mark stays
      "key esc\n";
  const RunResult r = run_editor(d.path, script, {"in.pxt"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Shot a = read_png(d / "a.png"), keys = read_png(d / "keys.png");
  const Shot b = read_png(d / "b.png"), b2 = read_png(d / "b2.png");
  EXPECT_EQ(dot(a, 20, 20), 2) << "A typed before any other key does nothing";
  EXPECT_EQ(dot(keys, 20, 20), 2) << "keys outside 32..127 do nothing";
  EXPECT_EQ(dot(b, 20, 20), 8) << "B is shown";
  EXPECT_EQ(dot(b, 0, 38), 2) << "B's diagonal";
  EXPECT_EQ(dot(b, 8, 46), 2);
  EXPECT_EQ(dot(b2, 21, 21), 2) << "B typed again does not show B afresh";
  EXPECT_EQ(dot(b2, 0, 38), 2);
}

// The last key handled stays refused even after the control panel changed the character.
TEST(EditorKeys, TheLastKeyHandledIsRefusedAfterThePanelMovedOn) {
  TempDir d;
  const std::string next = "click 110 356\ntick 2\n";
  const RunResult r = run_editor(d.path, "tick 2\nkey B\ntick 2\n" + next +  // B, then next: C
                                             "key B\ntick 2\n" + paint(1, 30) +    // B again: still C
                                             "key D\ntick 2\nkey B\ntick 2\n" + paint(2, 30) + "key esc\n");
  ASSERT_EQ(r.status, 0) << r.err;
  FontFile want = blank_saved();
  ink(want, 'C', 1, 30, 24);
  ink(want, 'B', 2, 30, 24);
  EXPECT_EQ(read_file(d / "a.out"), want.bytes);
}

// One pass takes the key typed before it, then the pointer, then the buttons, and
// reads the next key last: what happens at one moment lands in that order.
TEST(EditorLoop, EventsOfOneMomentAreTakenInThePassOrder) {
  struct Case {
    const char* what;
    std::string moment;  // typed and pressed at the same moment
    int painted;         // the character the press paints on
  };
  const Case cases[] = {
      {"a key with a press: the press paints the character shown before", "key B\nclick " + at(3, 30) + "\n", 'A'},
      {"a press with a key: the same", "click " + at(3, 30) + "\nkey B\n", 'A'},
      {"Esc with a press: the press is handled before the run ends", "key esc\nclick " + at(3, 30) + "\n", 'A'},
      {"a key a moment before the press: the press paints the new character",
       "key B\ntick\nclick " + at(3, 30) + "\n", 'B'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    const RunResult r = run_editor(d.path, "tick 2\n" + c.moment + "tick 3\nkey esc\n");
    ASSERT_EQ(r.status, 0) << r.err;
    FontFile want = blank_saved();
    ink(want, c.painted, 3, 30, 24);
    EXPECT_EQ(read_file(d / "a.out"), want.bytes);
  }
}

// The pointer's shape and readout are brought up to date before a press is handled,
// and the main loop stands still while the drag runs.
TEST(EditorLoop, APressFromOffTheGridDragsWithTheGunsightAndThePressedCellShown) {
  TempDir d;
  const RunResult r = run_editor(d.path, "tick 2\nmove 10 10\ntick 2\nmove " + at(17, 30) + "\npress\ntick 3\nmove " +
                                             at(30, 30) + "\ntick 3\nscreenshot held.png\nrelease\ntick 3\n"
                                             "screenshot after.png\nkey esc\n");
  ASSERT_EQ(r.status, 0) << r.err;
  FontFile want = blank_saved();
  ink(want, 'A', 17, 30, 24);
  ink(want, 'A', 30, 30, 24);
  EXPECT_EQ(read_file(d / "a.out"), want.bytes);

  const Shot held = read_png(d / "held.png"), after = read_png(d / "after.png");
  const int x = cell_x(30), y = cell_y(30);
  EXPECT_EQ(held.at(x - GUN_HSX + 1, y), 15) << "the gunsight's ring";
  EXPECT_EQ(held.at(x, y - GUN_HSY), 15) << "the gunsight's cross hair";
  editor_test::UiScreen ui;
  ASSERT_TRUE(ui.ok);
  struct Readout {
    const Shot& shot;
    const char* line1;
    const char* line2;
  };
  for (const Readout& o : {Readout{held, "X Loc: 17", "Y Loc: 17"}, Readout{after, "X Loc: 30", "Y Loc: 17"}}) {
    SCOPED_TRACE(o.line1);
    const int h = PXT_HEIGHT(o.line1, 9), dr = PXT_DROP();
    const Rect area = {560, 560 + PXT_WIDTH(o.line1, 9), 28, 28 + 2 * (h + dr)};
    EXPECT_EQ(region(o.shot, area), reference(area, 1, {{560, 28, 15, o.line1}, {560, 29 + h + dr, 15, o.line2}}));
  }
}

TEST(EditorKeys, OtherKeysLeaveTheScreenAsItWas) {
  TempDir d;
  const RunResult r = run_editor(
      d.path, "tick 2\nmove 630 470\ntick 2\nscreenshot before.png\nkey enter\nkey f10\nkey backspace\ntick 3\n"
              "screenshot after.png\nkey esc\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const Shot before = read_png(d / "before.png"), after = read_png(d / "after.png");
  EXPECT_EQ(before.index, after.index);
}

// Edits reach the file however the character is left or the run ends.
TEST(EditorKeep, EditsAreFoldedBackByKeysEscAndClosingTheWindow) {
  struct Case {
    const char* what;
    std::string tail;  // after painting cell (3, 30) of A
    bool b_marked;     // also paints (4, 40) on B
  };
  const Case cases[] = {
      {"Esc at once", "key esc\n", false},
      {"the script ends (window closed)", "", false},
      {"typing another character", "key B\ntick 2\n" + paint(4, 40) + "key esc\n", true},
      {"another character, then the window closes", "key B\ntick 2\n" + paint(4, 40), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    const RunResult r = run_editor(d.path, "tick 2\n" + paint(3, 30) + c.tail);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    FontFile want = blank_saved();
    ink(want, 'A', 3, 30, 24);
    if (c.b_marked) ink(want, 'B', 4, 40, 24);
    EXPECT_EQ(read_file(d / "a.out"), want.bytes);
  }
}

TEST(EditorKeep, EditsKeptOnTheKeyboardPathShowWhenTheCharacterComesBack) {
  TempDir d;
  const RunResult r =
      run_editor(d.path, "tick 2\n" + paint(3, 30) + "key B\ntick 2\nkey A\ntick 2\nscreenshot s.png\nkey esc\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const Shot s = read_png(d / "s.png");
  EXPECT_EQ(dot(s, 3, 30), 2);
  EXPECT_EQ(actual(s, 3, 30), 2);
}

TEST(EditorKeep, EscWithoutEditsWritesTheFontAsLoaded) {
  TempDir d;
  const FontFile in = small_font();
  write_file(d / "in.pxt", in.bytes);
  const RunResult r = run_editor(d.path, "tick 2\nmove 630 470\ntick 2\nkey esc\n", {"in.pxt", "out.pxt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(d / "out.pxt"), in.bytes);
}

// Drags: the cell under the pointer is painted once per tick, and the first cell decides.
TEST(EditorPaint, DragsToggleExactlyTheCellsVisitedAtEachTick) {
  struct Case {
    const char* what;
    std::vector<int> before;   // columns of row 30 set before the drag
    std::vector<int> visited;  // columns under the pointer at successive ticks
    std::vector<int> after;    // columns of row 30 set after it
  };
  const Case cases[] = {
      {"paint from a clear cell", {}, {2, 3, 6, 7}, {2, 3, 6, 7}},
      {"paint over set cells", {3}, {2, 3, 4}, {2, 3, 4}},
      {"erase from a set cell", {2, 3, 5, 9}, {2, 3, 4, 5}, {9}},
      {"stay on one cell", {}, {6, 6, 6}, {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    std::string script = "tick 2\n";
    for (int j : c.before) script += paint(j, 30);
    script += "move " + at(c.visited[0], 30) + "\npress\n";
    for (size_t k = 1; k < c.visited.size(); k++) script += "tick\nmove " + at(c.visited[k], 30) + "\n";
    // The position read after the release is not painted.
    script += "tick\nmove " + at(40, 30) + "\nrelease\ntick 2\nscreenshot s.png\nkey esc\n";
    const RunResult r = run_editor(d.path, script);
    ASSERT_EQ(r.status, 0) << r.err;
    FontFile want = blank_saved();
    for (int j : c.after) ink(want, 'A', j, 30, 24);
    EXPECT_EQ(read_file(d / "a.out"), want.bytes);
    const Shot s = read_png(d / "s.png");
    for (int j = 0; j < 24; j++) {
      const bool set = std::find(c.after.begin(), c.after.end(), j) != c.after.end();
      EXPECT_EQ(dot(s, j, 30), set ? 2 : 8) << "column " << j;
      EXPECT_EQ(actual(s, j, 30), set ? 2 : 8) << "column " << j;
    }
  }
}

// Drags up and down a column, and back onto cells already visited, rest on a cell
// for several ticks: every cell under the pointer at a tick is painted, dot and
// actual-size pixel, and nothing else.
TEST(EditorPaint, DragsAlongColumnsAndBackPaintEveryCellVisited) {
  using Cell = std::array<int, 2>;  // column, row
  struct Case {
    const char* what;
    std::vector<Cell> before;   // set before the drag
    std::vector<Cell> visited;  // under the pointer at successive ticks (pairs repeat to rest)
    std::vector<Cell> after;    // set afterwards, in the region columns 0..12, rows 24..47
  };
  const Case cases[] = {
      {"down a column and back up", {}, {{5, 30}, {5, 31}, {5, 32}, {5, 31}, {5, 30}}, {{5, 30}, {5, 31}, {5, 32}}},
      {"away and back, resting", {}, {{5, 30}, {5, 30}, {9, 40}, {9, 40}, {5, 30}, {5, 29}},
       {{5, 30}, {9, 40}, {5, 29}}},
      {"erase a column, back over erased cells", {{7, 25}, {7, 26}, {7, 27}, {8, 26}},
       {{7, 25}, {7, 26}, {7, 25}, {7, 26}, {7, 27}}, {{8, 26}}},
      {"erase diagonally, then rest on a clear cell", {{1, 44}, {2, 45}, {3, 46}},
       {{1, 44}, {2, 45}, {12, 47}, {12, 47}, {12, 47}}, {{3, 46}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    std::string script = "tick 2\n";
    for (const Cell& p : c.before) script += paint(p[0], p[1]);
    script += "move " + at(c.visited[0][0], c.visited[0][1]) + "\npress\n";
    for (size_t k = 1; k < c.visited.size(); k++) script += "tick\nmove " + at(c.visited[k][0], c.visited[k][1]) + "\n";
    script += "tick\nmove " + at(40, 24) + "\nrelease\ntick 2\nmove 630 470\ntick 2\nscreenshot s.png\nkey esc\n";
    const RunResult r = run_editor(d.path, script);
    ASSERT_EQ(r.status, 0) << r.err;
    FontFile want = blank_saved();
    for (const Cell& p : c.after) ink(want, 'A', p[0], p[1], 24);
    EXPECT_EQ(read_file(d / "a.out"), want.bytes);
    const Shot s = read_png(d / "s.png");
    for (int i = 24; i < 48; i++)
      for (int j = 0; j <= 12; j++) {
        const bool set = std::find(c.after.begin(), c.after.end(), Cell{j, i}) != c.after.end();
        EXPECT_EQ(dot(s, j, i), set ? 2 : 8) << "dot " << j << "," << i;
        EXPECT_EQ(actual(s, j, i), set ? 2 : 8) << "actual-size pixel " << j << "," << i;
      }
  }
}

TEST(EditorPaint, SeveralPressesInOneTickAreHandledOnceAtTheLast) {
  TempDir d;
  const RunResult r = run_editor(d.path, "tick 2\nclick " + at(2, 30) + "\nclick " + at(5, 31) + "\nclick " + at(9, 32) +
                                             "\ntick 3\nscreenshot s.png\nkey esc\n");
  ASSERT_EQ(r.status, 0) << r.err;
  FontFile want = blank_saved();
  ink(want, 'A', 9, 32, 24);
  EXPECT_EQ(read_file(d / "a.out"), want.bytes);
}

TEST(EditorPaint, RightButtonChangesNothing) {
  TempDir d;
  const RunResult r = run_editor(d.path, "tick 2\nmove " + at(5, 30) + "\ntick 2\nscreenshot before.png\nclick " + at(5, 30) +
                                             " right\ntick 3\nscreenshot after.png\nkey esc\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_png(d / "before.png").index, read_png(d / "after.png").index);
  EXPECT_EQ(read_file(d / "a.out"), blank_saved().bytes);
}

// The ruler regions end where their bounds say: a press just inside takes the marker
// there (palette entry 15 shows its colour while held), one just outside does nothing.
TEST(EditorDispatch, RulerPressesTakeMarkersOnlyInsideTheirRegions) {
  // Markers on the regions' edges: 'A' 0 by 0 puts its lines on the grid's left and
  // bottom edges, a '~' 64 by 48 puts the maximums on its right and top edges.
  FontFile in(9, 48, 9, 10);
  in.size('A', 0, 0);
  in.size('~', 64, 48);
  struct Case {
    int x, y;
    int shown;  // what entry 15 shows while the button is held
    const char* what;
  };
  const Case cases[] = {
      {177, 400, 10, "width ruler, left end: the character's width"},
      {176, 400, 15, "left of the width ruler"},
      {625, 400, 14, "width ruler, right end: the maximum width"},
      {626, 400, 15, "right of the width ruler"},
      {177, 404, 10, "width ruler, bottom row"},
      {177, 405, 15, "below the width ruler"},
      {167, 60, 14, "height ruler, left column, top: the maximum height"},
      {166, 60, 15, "left of the height ruler"},
      {175, 63, 14, "height ruler, right column"},
      {171, 59, 15, "above the height ruler"},
      {171, 396, 10, "height ruler, bottom: the character's height"},
      {171, 397, 15, "below the height ruler"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    write_file(d / "in.pxt", in.bytes);
    const std::string xy = std::to_string(c.x) + " " + std::to_string(c.y);
    const RunResult r = run_editor(d.path, "tick 3\nmove " + xy + "\npress\ntick 2\nscreenshot held.png\nrelease\ntick 2\nkey esc\n",
                                   {"in.pxt", "out.pxt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fixtures::shown_as(read_png(d / "held.png")), c.shown);
  }
}

TEST(EditorPaint, PressesOutsideTheGridAndPanelsPaintNothing) {
  TempDir d;
  const RunResult r = run_editor(d.path, "tick 2\nclick 10 10\ntick 2\nclick 630 470\ntick 2\nclick 150 200\ntick 2\n"
                                         "click 175 50\ntick 2\nkey esc\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(d / "a.out"), blank_saved().bytes);
}

// The start-up screen against the committed picture, index for index. Run with
// PXT_UPDATE_GOLDEN=1 to write it anew after changing the artwork or font on purpose.
TEST(EditorGolden, StartupScreen) {
  TempDir d;
  const RunResult r = run_editor(d.path, "tick 2\nscreenshot startup.png\nkey esc\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path golden = source_path("tests/golden/startup.png");
  if (std::getenv("PXT_UPDATE_GOLDEN") != nullptr) {
    fs::create_directories(golden.parent_path());
    fs::copy_file(d / "startup.png", golden, fs::copy_options::overwrite_existing);
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << "missing " << golden << "; run with PXT_UPDATE_GOLDEN=1";
  const Shot want = read_png(golden), got = read_png(d / "startup.png");
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  int differ = 0, first_x = -1, first_y = -1;
  for (int y = 0; y < got.height; y++)
    for (int x = 0; x < got.width; x++)
      if (got.at(x, y) != want.at(x, y) && differ++ == 0) first_x = x, first_y = y;
  EXPECT_EQ(differ, 0) << "first difference at " << first_x << "," << first_y;
  EXPECT_EQ(got.plte, want.plte);
  // Places whose colours are fixed whatever the artwork: grid lines, a dot, the
  // actual-size window, the background, and the pointer readout's colour.
  struct Fixed {
    int x, y, color;
    const char* what;
  };
  for (const Fixed f : {Fixed{176, 62, 6, "left grid line"}, Fixed{624, 62, 6, "right edge line"},
                        Fixed{183, 62, 7, "grid line 1"}, Fixed{300, 396, 7, "bottom edge line"},
                        Fixed{297, 202, 8, "an empty dot"}, Fixed{60, 62, 8, "actual-size window"},
                        Fixed{5, 5, 1, "background"}}) {
    EXPECT_EQ(got.at(f.x, f.y), f.color) << f.what;
  }
  EXPECT_GT(editor_test::count_color(region(got, {560, 639, 28, 60}), 15), 0) << "readout in colour 15";
}

// Fatal errors after the mode switch: the message, then the rescue file with every edit.
class EditorRescue : public ::testing::Test {
 protected:
  TempDir d;
  fs::path tmp = d / "tmp";  // the system's temporary directory for these runs
  void SetUp() override { fs::create_directory(tmp); }
  RunResult run(const std::string& script, const std::vector<std::string>& args = {}) {
    return run_editor(d.path, script, args, {"TMPDIR=" + tmp.string()});
  }
  // The rescue file of the blank 63 by 47 font, written as the normal save writes it.
  static FontFile rescued() { return FontFile(8, 47, 32, 24); }
};

TEST_F(EditorRescue, OutputThatCannotBeCreatedLeavesTheEditsInARescueFile) {
  struct Case {
    const char* what;
    std::string output;       // as named on the command line
    fs::path rescue;          // where the edits must land
    const char* why;          // the line that says why the output could not be made (at start-up too)
  };
  write_text(d / "plain", "not a folder");
  fs::create_directory(d / "folder");
  const Case cases[] = {
      {"parent is a file", "plain/out.pxt", tmp / "out.pxt.rescue", "plain/out.pxt: Not a directory\n"},
      {"parent is missing", "nowhere/out.pxt", tmp / "out.pxt.rescue", "nowhere/out.pxt: No such file or directory\n"},
      {"output is a folder", "folder", d / "folder.rescue", "folder: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = run("tick 2\n" + paint(3, 30) + "key esc\n", {"missing.pxt", c.output});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Unable to create output file\n" + std::string(c.why) + blank_font_note("missing.pxt") +
                         "Unable to create output file\n" + c.why +
                         "The font being edited was saved to " +
                         (c.rescue.parent_path() == d.path ? c.rescue.filename().string() : c.rescue.string()) + "\n");
    FontFile want = rescued();
    ink(want, 'A', 3, 30, 24);
    EXPECT_EQ(read_file(c.rescue), want.bytes);
    fs::remove(c.rescue);
  }
}

TEST_F(EditorRescue, AnExistingRescueFileIsNeverReplaced) {
  fs::create_directory(d / "folder");
  write_text(d / "folder.rescue", "older rescue");
  const RunResult r = run("tick 2\n" + paint(3, 30) + "key esc\n", {"missing.pxt", "folder"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, cannot_create("folder", "Is a directory") + blank_font_note("missing.pxt") +
                       cannot_create("folder", "Is a directory") +
                       "The font being edited was saved to folder.rescue.1\n");
  EXPECT_EQ(read_file(d / "folder.rescue"), Bytes({'o', 'l', 'd', 'e', 'r', ' ', 'r', 'e', 's', 'c', 'u', 'e'}));
  FontFile want = rescued();
  ink(want, 'A', 3, 30, 24);
  EXPECT_EQ(read_file(d / "folder.rescue.1"), want.bytes);
}

TEST_F(EditorRescue, AFontHeightOfZeroIsRescuedWhole) {
  // A font one row high: B keeps an edit in its row, then the maximum-height marker
  // (on line 47) is dragged down to the bottom line, which the normal save refuses.
  FontFile in(2, 1, 9, 0);
  in.size('B', 9, 1);
  write_file(d / "in.pxt", in.bytes);
  const RunResult r = run("tick 2\nkey B\ntick 2\n" + paint(3, 47) +
                              "key A\ntick 2\nmove 171 389\npress\ntick\nmove 171 396\ntick\nrelease\ntick 2\nkey esc\n",
                          {"in.pxt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Unable to calloc the save file\nThe font being edited was saved to a.out.rescue\n");
  EXPECT_FALSE(fs::exists(d / "a.out"));
  FontFile want(9, 48, 9, 0);
  want.size('B', 9, 1);
  want.at('B', 0, 0) = 0x10;
  EXPECT_EQ(read_file(d / "a.out.rescue"), want.bytes);
}

TEST_F(EditorRescue, NothingIsRescuedForErrorsWhileTheFontLoads) {
  struct Case {
    const char* what;
    Bytes file;
    const char* message;
  };
  FontFile no_height(2, 0, 9, 0);
  FontFile short_file = small_font();
  short_file.bytes.pop_back();
  const Case cases[] = {
      {"height 0", no_height.bytes,
       "Unable to malloc memory\nThe font's header gives records of 0 bytes\n"
       "in.pxt: not a font that pxt_edit reads (194 bytes, the size of a PXT font with this header)\n"},
      {"one byte short", short_file.bytes,
       "File size mismatch in load_pxt\n"
       "in.pxt: not a font that pxt_edit reads (2,113 bytes; a PXT font with this header would be 2,114)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(d / "in.pxt", c.file);
    const RunResult r = run("tick 3\nkey esc\n", {"in.pxt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    for (const auto& e : fs::directory_iterator(d.path)) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name == "in.pxt" || name == "script.txt" || name == "tmp") << name;
    }
    EXPECT_TRUE(fs::is_empty(tmp));
  }
}

}  // namespace
