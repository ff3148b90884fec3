// Whole runs of the editor on the control keys: undo and redo of every kind of
// step, copy and paste, saving while the run goes on, and the window's title.
// Each undone or redone state is checked against a run that reached the same
// state without undo: the font it writes, byte for byte, and the whole screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/editor.h"
#include "screen/backends/script.h"
#include "tests/harness.h"
#include "tests/panel_fixtures.h"

namespace {

using namespace fixtures;
using Bytes = std::vector<uint8_t>;

std::string at(int col, int row) { return std::to_string(179 + 7 * col) + " " + std::to_string(63 + 7 * row); }
// The pointer off the grid and the panels, so screenshots compare whole.
const std::string PARK = "move 630 470\ntick 2\n";
std::string key(const std::string& name) { return "key " + name + "\ntick 2\n"; }
std::string shot(const std::string& name) { return "screenshot " + name + "\n"; }
const std::string UNDO = key("ctrl+z"), REDO = key("ctrl+y");

// 'A' 9 by 10 with ink on its bottom row (drop 0) and at (4, 41) of the grid,
// 'B' 12 by 14 with a diagonal, in a font 20 rows high: every marker on a line of its own.
Font test_font() {
  Font f(9, 10, 20);
  f.size('B', 12, 14);
  for (int k = 0; k < 12; k++) f.dot('B', k, k);
  f.dot('A', 9, 0).dot('A', 3, 4);
  return f;
}

const std::string TITLE = "out.pxt - PXT_EDIT", CHANGED = "out.pxt * - PXT_EDIT";

struct EditRun {
  TempDir d;
  RunResult r;
  Bytes out() const { return read_file(d / "out.pxt"); }
  Shot shot(const std::string& name) const { return read_png(d / name); }
  std::vector<std::string> titles() const {
    std::vector<std::string> lines;
    std::ifstream in(d / "titles.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// Runs the editor on the font (or a missing input: the blank font) with out.pxt
// as its output, recording the titles it gives the window.
void run(EditRun& er, const Font* font, const std::string& script, const std::string& output = "out.pxt",
         const std::vector<std::string>& env = {}) {
  if (font) write_file(er.d / "in.pxt", font->bytes());
  std::vector<std::string> e = env;
  e.push_back("PXT_EDIT_TITLES=" + (er.d / "titles.txt").string());
  er.r = run_editor(er.d.path, script, {font ? "in.pxt" : "missing.pxt", output}, e);
}

// Every kind of step, undone and redone: the screen after the undo is the one
// before the step, after the redo the one after it; the fonts written equal
// those of runs that never undid.
TEST(EditorUndo, EachKindOfStepIsUndoneAndRedoneOnScreenAndOnDisk) {
  struct Case {
    const char* what;
    std::string setup;  // before the state the undo returns to
    std::string step;
    bool in_file = true;  // the drop is no part of a file
  };
  const Case cases[] = {
      {"paint drag", "",
       "move " + at(1, 39) + "\npress\ntick\nmove " + at(2, 40) + "\ntick\nmove " + at(3, 40) +
           "\ntick\nrelease\ntick 2\n"},
      {"erase drag", "", "move " + at(4, 41) + "\npress\ntick\nmove " + at(5, 41) + "\ntick\nrelease\ntick 2\n"},
      {"character width drag", "", ruler_press(v_line_x(9), WIDTH_RULER_Y, "", v_line_x(5), WIDTH_RULER_Y)},
      {"maximum width drag", "", ruler_press(v_line_x(12), WIDTH_RULER_Y, "", v_line_x(30), WIDTH_RULER_Y)},
      {"character height drag", "", ruler_press(HEIGHT_RULER_X, h_line_y(10), "", HEIGHT_RULER_X, h_line_y(16))},
      {"maximum height drag", "", ruler_press(HEIGHT_RULER_X, h_line_y(20), "", HEIGHT_RULER_X, h_line_y(30))},
      {"drop drag", "", ruler_press(HEIGHT_RULER_X, h_line_y(0), "", HEIGHT_RULER_X, h_line_y(3)), false},
      // The copy outlives two changes of character.
      {"paste", key("B") + key("ctrl+c") + key("C") + key("A"), key("ctrl+v"), true},
  };
  const Font font = test_font();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditRun before, after, undone, x;
    run(before, &font, "tick 3\n" + c.setup + key("esc"));
    run(after, &font, "tick 3\n" + c.setup + c.step + key("esc"));
    run(undone, &font, "tick 3\n" + c.setup + c.step + UNDO + key("esc"));
    run(x, &font,
        "tick 3\n" + c.setup + PARK + shot("s0.png") + c.step + PARK + shot("s1.png") + UNDO + shot("u.png") + REDO +
            shot("r.png") + key("esc"));
    for (const EditRun* r : {&before, &after, &undone, &x}) ASSERT_EQ(r->r.status, 0) << r->r.err;
    EXPECT_EQ(x.r.err, "");
    if (c.in_file) {
      EXPECT_NE(before.out(), after.out()) << "the step changes the font";
    }
    EXPECT_EQ(undone.out(), before.out()) << "undo puts the font back";
    EXPECT_EQ(x.out(), after.out()) << "redo does the step again";
    const Shot s0 = x.shot("s0.png"), s1 = x.shot("s1.png");
    EXPECT_NE(first_difference(s0, s1), "") << "the step shows";
    EXPECT_EQ(first_difference(x.shot("u.png"), s0, false), "") << "undone";
    EXPECT_EQ(first_difference(x.shot("r.png"), s1, false), "") << "redone";
    // Undone back to the saved state, the title loses its mark; redone, it has it again.
    EXPECT_EQ(x.titles(), (std::vector<std::string>{TITLE, CHANGED, TITLE, CHANGED, TITLE}));
  }
}

// Undo shows the character the step changed; redo does too.
TEST(EditorUndo, UndoAcrossAChangeOfCharacterGoesBackToThatCharacter) {
  EditRun x, ref;
  run(x, nullptr,
      "tick 3\n" + PARK + shot("a0.png") + paint(3, 30) + PARK + shot("a1.png") + key("B") + PARK + shot("b0.png") +
          paint(4, 40) + PARK + shot("b1.png") + UNDO + shot("u1.png") + UNDO + shot("u2.png") + REDO +
          shot("r1.png") + REDO + shot("r2.png") + key("esc"));
  run(ref, nullptr, "tick 3\n" + paint(3, 30) + key("B") + paint(4, 40) + key("esc"));
  ASSERT_EQ(x.r.status, 0) << x.r.err;
  ASSERT_EQ(ref.r.status, 0) << ref.r.err;
  EXPECT_EQ(first_difference(x.shot("u1.png"), x.shot("b0.png")), "") << "B without its edit";
  EXPECT_EQ(first_difference(x.shot("u2.png"), x.shot("a0.png")), "") << "back on A, without its edit";
  EXPECT_EQ(first_difference(x.shot("r1.png"), x.shot("a1.png")), "") << "A with its edit";
  EXPECT_EQ(first_difference(x.shot("r2.png"), x.shot("b1.png")), "") << "B with its edit";
  EXPECT_EQ(x.out(), ref.out());
}

// Nothing to undo at the start, nothing to redo at the end, nothing to paste
// before a copy, and the other control keys: the screen and the font stay.
TEST(EditorUndo, KeysWithNothingToDoChangeNothing) {
  std::string idle;
  for (const char* k : {"ctrl+a", "ctrl+b", "ctrl+d", "ctrl+w", "ctrl+m", "ctrl+h"}) idle += key(k);
  EditRun x, ref;
  run(x, nullptr,
      "tick 3\n" + PARK + shot("s0.png") + UNDO + REDO + key("ctrl+v") + idle + shot("s1.png") + paint(3, 30) + PARK +
          shot("s2.png") + REDO + idle + shot("s3.png") + key("esc"));
  run(ref, nullptr, "tick 3\n" + paint(3, 30) + key("esc"));
  ASSERT_EQ(x.r.status, 0) << x.r.err;
  EXPECT_EQ(first_difference(x.shot("s1.png"), x.shot("s0.png")), "");
  EXPECT_EQ(first_difference(x.shot("s3.png"), x.shot("s2.png")), "");
  EXPECT_EQ(x.out(), ref.out());
  EXPECT_EQ(x.titles(), (std::vector<std::string>{TITLE, CHANGED, TITLE}));
}

// A control key read in the pass of the exit button comes after the run's end
// was decided, as every key then does: the font written is the one exited with.
TEST(EditorUndo, ControlKeysInThePassThatEndsTheRunDoNothing) {
  const std::string exit_press = "click 110 380\n";  // no tick: the key comes at the same moment
  EditRun ref;
  run(ref, nullptr, "tick 3\n" + key("B") + key("ctrl+c") + key("A") + paint(3, 30) + exit_press + "tick 4\n");
  ASSERT_EQ(ref.r.status, 0) << ref.r.err;
  for (const char* k : {"ctrl+z", "ctrl+v"}) {
    SCOPED_TRACE(k);
    EditRun x;
    run(x, nullptr,
        "tick 3\n" + key("B") + key("ctrl+c") + key("A") + paint(3, 30) + exit_press + "key " + k + "\ntick 4\n");
    ASSERT_EQ(x.r.status, 0) << x.r.err;
    EXPECT_TRUE(x.out() == ref.out()) << "the font written is not the one exited with";
    EXPECT_EQ(x.titles(), ref.titles());
  }
}

// A step that changes nothing is none: undo then takes the step before it.
TEST(EditorUndo, PressesThatChangeNothingAreNoSteps) {
  const std::string nothing = "click 10 10\ntick 2\n" +                         // off every region
                              ruler_press(v_line_x(9), WIDTH_RULER_Y, "") +   // a marker not moved
                              ruler_press(v_line_x(40), WIDTH_RULER_Y, "") +  // no marker hit
                              "click 110 356\ntick 2\nclick 65 356\ntick 2\n";  // next, then prev
  const Font font = test_font();
  EditRun x, ref;
  run(x, &font, "tick 3\n" + paint(1, 39) + paint(2, 40) + nothing + key("ctrl+c") + key("ctrl+v") + UNDO +
                    key("esc"));
  run(ref, &font, "tick 3\n" + paint(1, 39) + key("esc"));
  ASSERT_EQ(x.r.status, 0) << x.r.err;
  EXPECT_EQ(x.out(), ref.out());
}

TEST(EditorUndo, ANewStepAfterUndoClearsWhatCouldBeRedone) {
  EditRun x, ref;
  run(x, nullptr, "tick 3\n" + paint(3, 30) + UNDO + paint(5, 30) + REDO + PARK + shot("s.png") + key("esc"));
  run(ref, nullptr, "tick 3\n" + paint(5, 30) + PARK + shot("s.png") + key("esc"));
  ASSERT_EQ(x.r.status, 0) << x.r.err;
  EXPECT_EQ(x.out(), ref.out());
  EXPECT_EQ(first_difference(x.shot("s.png"), ref.shot("s.png")), "");
  // And the history then holds the new step alone.
  EditRun y, blank;
  run(y, nullptr, "tick 3\n" + paint(3, 30) + UNDO + paint(5, 30) + UNDO + UNDO + key("esc"));
  run(blank, nullptr, "tick 3\n" + key("esc"));
  ASSERT_EQ(y.r.status, 0) << y.r.err;
  EXPECT_EQ(y.out(), blank.out());
}

// More steps than the history keeps: they undo newest first, one a keystroke,
// down to the oldest kept; the ones before it stay.
TEST(EditorUndo, StepsUndoInOrderDownToTheOldestKept) {
  const int n = int(UNDO_STEPS) + 6;
  // Every cell of an 'A' as large as the grid reaches the file; rows from the bottom up.
  Font font(64, 48, 48);
  font.row_bytes = 9;
  auto cell = [](int k) { return std::pair{k % 64, 47 - k / 64}; };
  std::string script = "tick 3\n";
  for (int k = 0; k < n; k++) script += "click " + at(cell(k).first, cell(k).second) + "\ntick 2\n";
  script += PARK;
  const std::vector<int> checkpoints = {1, 2, 500, int(UNDO_STEPS), n};
  int undone = 0;
  for (int c : checkpoints) {
    for (; undone < c; undone++) script += "key ctrl+z\ntick\n";
    std::string name = "u";
    name += std::to_string(c);
    name += ".png";
    script += "tick\n" + shot(name);
  }
  for (int k = 0; k < n; k++) script += "key ctrl+y\ntick\n";
  script += "tick\n" + key("esc");
  EditRun x;
  run(x, &font, script);
  ASSERT_EQ(x.r.status, 0) << x.r.err;
  for (int c : checkpoints) {
    SCOPED_TRACE(std::to_string(c) + " undone");
    const Shot s = x.shot("u" + std::to_string(c) + ".png");
    const int kept = std::max(n - c, n - int(UNDO_STEPS));
    for (int k = 0; k < n; k++) {
      const auto [col, row] = cell(k);
      ASSERT_EQ(s.at(179 + 7 * col, 63 + 7 * row), k < kept ? 2 : 8) << "cell " << col << "," << row;
    }
  }
  // Redone to the end: every cell painted, and nothing else.
  const Saved out = saved(x.d / "out.pxt");
  ASSERT_TRUE(out.ok());
  std::vector<std::array<int, 3>> want;
  for (int k = 0; k < n; k++) want.push_back({'A', cell(k).second, cell(k).first});
  std::sort(want.begin(), want.end());
  EXPECT_EQ(out.pixels(), want);
}

// Ctrl+S writes what the end of the run would, changes nothing the run goes on
// with, and the run goes on: after it a fatal error leaves that file as it was
// and the later edits in the rescue file.
TEST(EditorSaveNow, WritesWhatTheExitWouldAndTheRunGoesOn) {
  const std::string edits = paint(3, 30) + ruler_press(v_line_x(32), WIDTH_RULER_Y, "", v_line_x(20), WIDTH_RULER_Y);
  EditRun exit_run, middle, fatal;
  run(exit_run, nullptr, "tick 3\n" + edits + key("esc"));
  run(middle, nullptr, "tick 3\n" + paint(3, 30) + key("ctrl+s") + key("ctrl+s") +
                           ruler_press(v_line_x(32), WIDTH_RULER_Y, "", v_line_x(20), WIDTH_RULER_Y) + key("esc"));
  run(fatal, nullptr, "nopages\ntick 3\n" + edits + key("ctrl+s") + paint(4, 40) + "click 65 333\ntick 20\n");
  ASSERT_EQ(exit_run.r.status, 0) << exit_run.r.err;
  ASSERT_EQ(middle.r.status, 0) << middle.r.err;
  EXPECT_EQ(middle.r.err, blank_font_note("missing.pxt"));
  EXPECT_EQ(middle.out(), exit_run.out()) << "a save in the middle changes nothing that reaches the file";
  EXPECT_EQ(middle.titles(), (std::vector<std::string>{TITLE, CHANGED, TITLE, CHANGED, TITLE}));

  EXPECT_EQ(fatal.r.status, 1);
  EXPECT_EQ(fatal.r.err, blank_font_note("missing.pxt") + "Unable to create backing store.\n" +
                             "The font being edited was saved to out.pxt.rescue\n");
  EXPECT_EQ(fatal.out(), exit_run.out()) << "Ctrl+S wrote what the exit writes";
  const Saved rescue = saved(fatal.d / "out.pxt.rescue");
  ASSERT_TRUE(rescue.ok());
  EXPECT_EQ(rescue.width('A'), 20);
  EXPECT_TRUE(rescue.pixel('A', 30, 3));
  EXPECT_TRUE(rescue.pixel('A', 40, 4)) << "the edit after the save";
  EXPECT_EQ(fatal.titles(), (std::vector<std::string>{TITLE, CHANGED, TITLE, CHANGED}));
  // Nothing but the font and its rescue: no temporary file left behind.
  for (const auto& e : fs::directory_iterator(fatal.d.path)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "out.pxt" || name == "out.pxt.rescue" || name == "script.txt" || name == "titles.txt") << name;
  }
}

// A save that fails says why and the run goes on with every edit; the end of
// the run then fails as it always did, and the rescue file has everything.
TEST(EditorSaveNow, AFailedSaveReportsAndEditingGoesOn) {
  struct Case {
    const char* what;
    std::string output;
    std::string folder;  // made read-only, when not empty
    std::string reason;  // the system's, on the line after the end's failure
  };
  const Case cases[] = {
      {"folder missing", "nowhere/out.pxt", "", "No such file or directory"},
      {"parent is a file", "plain/out.pxt", "", "Not a directory"},
      {"folder not writable", "locked/out.pxt", "locked", "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.folder.empty() && geteuid() == 0) continue;  // root writes into any folder
    EditRun x;
    const fs::path tmp = x.d / "tmp";
    fs::create_directory(tmp);
    write_text(x.d / "plain", "not a folder");
    if (!c.folder.empty()) {
      fs::create_directory(x.d / c.folder);
      chmod((x.d / c.folder).c_str(), 0555);
    }
    run(x, nullptr, "tick 3\n" + paint(3, 30) + key("ctrl+s") + paint(4, 40) + key("esc"), c.output,
        {"TMPDIR=" + tmp.string()});
    if (!c.folder.empty()) chmod((x.d / c.folder).c_str(), 0755);
    EXPECT_EQ(x.r.status, 1);
    // What start-up said of the output and the missing input's note first, then
    // what the save and the end said.
    const std::string note = cannot_create(c.output, c.reason) + blank_font_note("missing.pxt");
    ASSERT_EQ(x.r.err.substr(0, note.size()), note) << x.r.err;
    const std::string err = x.r.err.substr(note.size());
    const std::string said = "Not saved to " + c.output + ": Unable to create output file";
    EXPECT_EQ(err.substr(0, said.size()), said) << err;
    const std::string end = "; editing goes on\nUnable to create output file\n" + c.output + ": " + c.reason +
                            "\nThe font being edited was saved to " + (tmp / "out.pxt.rescue").string() + "\n";
    ASSERT_GE(err.size(), end.size()) << err;
    EXPECT_EQ(err.substr(err.size() - end.size()), end) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 4) << err;
    const Saved rescue = saved(tmp / "out.pxt.rescue");
    ASSERT_TRUE(rescue.ok());
    EXPECT_TRUE(rescue.pixel('A', 30, 3));
    EXPECT_TRUE(rescue.pixel('A', 40, 4));
    EXPECT_EQ(x.titles(), (std::vector<std::string>{"out.pxt - PXT_EDIT", "out.pxt * - PXT_EDIT"}));
  }
}

TEST(EditorTitle, NamesTheOutputAsGiven) {
  struct Case {
    std::vector<std::string> args;
    const char* title;
  };
  const Case cases[] = {
      {{}, "a.out - PXT_EDIT"},
      {{"in.pxt"}, "a.out - PXT_EDIT"},
      {{"in.pxt", "fonts/my font.pxt"}, "my font.pxt - PXT_EDIT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir d;
    fs::create_directory(d / "fonts");
    const RunResult r = run_editor(d.path, "tick 3\n" + key("esc"), c.args,
                                   {"PXT_EDIT_TITLES=" + (d / "titles.txt").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string want = std::string(c.title) + "\n";
    EXPECT_EQ(read_file(d / "titles.txt"), Bytes(want.begin(), want.end()));
  }
}

TEST(ScriptKeys, CtrlLettersAreCodesOneToTwentySix) {
  pxs::Script s;
  std::string error;
  ASSERT_TRUE(pxs::parse_script("s.txt", "key ctrl+a\nkey Ctrl+Z\nkey CTRL+s\nkey ctrl+h\n", s, error)) << error;
  ASSERT_EQ(s.events.size(), 4u);
  const int want[] = {1, 26, 19, 8};
  for (size_t k = 0; k < 4; k++) {
    EXPECT_EQ(s.events[k].op, pxs::Op::KEY);
    EXPECT_EQ(s.events[k].a, want[k]);
    EXPECT_EQ(s.events[k].b, 0);
  }
  for (const char* bad : {"key ctrl+", "key ctrl+1", "key ctrl+ab", "key ctrl+[", "key ctrl-a"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(pxs::parse_script("s.txt", bad, s, error));
    EXPECT_NE(error.find("unknown key"), std::string::npos) << error;
  }
}

}  // namespace
