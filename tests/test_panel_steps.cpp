// Scripted runs of the control panel's prev, next and exit buttons, the
// button pictures they leave, and a run without memory for a backing page.
#include "tests/panel_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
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

TEST(PanelSteps, ClosingTheViewPutsThePointerBackOnItsButton) {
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
  // The save says that one of the three dots is left out.
  EXPECT_EQ(r.err, blank_font_note("none.pxt") +
                       "out.pxt: 1 pixel lies outside its character's box and is not written: 1 in 'A'\n");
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

// The built library without one entry: entries are a 128-byte header (name
// first, data length at offset 16) and their data, one after another.
fs::path library_without(const TempDir& dir, std::string entry) {
  for (char& ch : entry) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  const std::vector<uint8_t> lib = read_file(build_path("PXT_EDIT.PXR"));
  std::vector<uint8_t> out;
  bool dropped = false;
  for (size_t at = 0; at + 128 <= lib.size();) {
    const size_t length = lib[at + 16] | lib[at + 17] << 8 | lib[at + 18] << 16 | size_t(lib[at + 19]) << 24;
    const size_t end = std::min(lib.size(), at + 128 + length);
    const char* name = reinterpret_cast<const char*>(&lib[at]);
    if (std::string(name, strnlen(name, 14)) == entry)
      dropped = true;
    else
      out.insert(out.end(), lib.begin() + long(at), lib.begin() + long(end));
    at = end;
  }
  EXPECT_TRUE(dropped) << entry << " is not in the library";
  write_file(dir / "lib.pxr", out);
  return dir / "lib.pxr";
}

TEST(PanelSteps, MissingPicturesEndTheRunWithTheirMessage) {
  const std::string missing = "Filename requested not in PXT_EDIT.PXR.\n";
  struct Case {
    const char* entry;
    std::string body;
    int status;
    std::string message;   // the first line on standard error
  } cases[] = {
      {"view.pcx", click(65, 333), 1, missing},
      {"template.pcx", click(110, 333), 1, missing},
      {"u_next.ppr", click(87, 340), 1, missing},
      {"s_exit.ppr", click(110, 380), 1, missing},
      {"d_open.ppr", "", 1, missing},
      {"ctrl_2.ppr", click(87, 340), 0, ""},   // an empty panel is no failure
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    TempDir dir;
    const fs::path lib = library_without(dir, c.entry);
    const RunResult r = run_editor(dir.path, start() + c.body + exit_button(), {}, {"PXT_EDIT_PXR=" + lib.string()});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.substr(0, c.message.size()), c.message) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(fs::exists(dir / "a.out"), c.status == 0);
  }
}

}  // namespace
