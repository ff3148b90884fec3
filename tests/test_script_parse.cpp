// Reading scripts: what each line becomes on the timeline, and which lines are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/backends/script.h"

namespace {

using pxs::Op;

// The defaulted comparison lets one EXPECT_EQ check a whole expected timeline, so a missing, extra
// or misplaced event fails too.
struct Ev {
  // Counted in clock steps, not ticks: a command after one "tick" stands at T.
  int64_t at;
  Op op;
  // The meaning depends on op. MOVE holds x and y; PRESS and RELEASE hold 0 for left or 1 for
  // right in a; WHEEL holds a signed count in a, down positive; KEY holds the character code in a,
  // or 0 there and the aux code in b; CHAR holds the code point in a.
  int a, b;
  bool operator==(const Ev&) const = default;
};

// Keeps the order of s.events, so events of one moment are compared in order as well: a click must
// give move, press, release.
std::vector<Ev> events_of(const pxs::Script& s) {
  std::vector<Ev> r;
  for (const pxs::Event& e : s.events) r.push_back({e.at, e.op, e.a, e.b});
  return r;
}

constexpr int64_t T = pxs::STEPS_PER_TICK;

struct Good {
  const char* text;
  std::vector<Ev> events;
  // Total of the script's ticks in clock steps, including those after the last event: "tick 2", a
  // move and "tick" put the move at 2 * T and the end at 3 * T.
  int64_t end;
};

TEST(ScriptParse, CommandsLandAtTheirMoments) {
  // Ticks add up from the start of the script. In the press and release case the bare tick counts
  // as one, so the press is at T; "tick 3" adds three, so the release and the end are both at 4 *
  // T.
  const Good cases[] = {
      {"", {}, 0},
      {"# a comment\n\n   \n\t# indented comment\n", {}, 0},
      {"move 1 2\n", {{0, Op::MOVE, 1, 2}}, 0},
      {"  move -5 700", {{0, Op::MOVE, -5, 700}}, 0},
      {"click 5 6 right", {{0, Op::MOVE, 5, 6}, {0, Op::PRESS, 1, 0}, {0, Op::RELEASE, 1, 0}}, 0},
      {"click 5 6", {{0, Op::MOVE, 5, 6}, {0, Op::PRESS, 0, 0}, {0, Op::RELEASE, 0, 0}}, 0},
      {"tick\npress\ntick 3\nrelease left\n", {{T, Op::PRESS, 0, 0}, {4 * T, Op::RELEASE, 0, 0}}, 4 * T},
      {"press right\nrelease right\ntick 0", {{0, Op::PRESS, 1, 0}, {0, Op::RELEASE, 1, 0}}, 0},
      {"tick 2\r\nmove 1 1\r\ntick\r\n", {{2 * T, Op::MOVE, 1, 1}}, 3 * T},
      // A '#' that is the argument, not the first character, is a key.
      {"key #", {{0, Op::KEY, '#', 0}}, 0},
      {"key a\nkey A\nkey ~", {{0, Op::KEY, 'a', 0}, {0, Op::KEY, 'A', 0}, {0, Op::KEY, '~', 0}}, 0},
      {"key esc\nkey enter\nkey tab\nkey backspace\nkey space",
       {{0, Op::KEY, 27, 0}, {0, Op::KEY, 13, 0}, {0, Op::KEY, 9, 0}, {0, Op::KEY, 8, 0}, {0, Op::KEY, 32, 0}},
       0},
      {"key f1\nkey f10\nkey f11\nkey F12",
       {{0, Op::KEY, 0, 0x3B}, {0, Op::KEY, 0, 0x44}, {0, Op::KEY, 0, 0x85}, {0, Op::KEY, 0, 0x86}}, 0},
      {"key up\nkey down\nkey left\nkey right",
       {{0, Op::KEY, 0, 0x48}, {0, Op::KEY, 0, 0x50}, {0, Op::KEY, 0, 0x4B}, {0, Op::KEY, 0, 0x4D}}, 0},
      {"key home\nkey end\nkey pgup\nkey pgdn\nkey ins\nkey del",
       {{0, Op::KEY, 0, 0x47}, {0, Op::KEY, 0, 0x4F}, {0, Op::KEY, 0, 0x49}, {0, Op::KEY, 0, 0x51},
        {0, Op::KEY, 0, 0x52}, {0, Op::KEY, 0, 0x53}}, 0},
      {"key ctrl+pgup\nkey Ctrl+PgDn", {{0, Op::KEY, 0, 0x84}, {0, Op::KEY, 0, 0x76}}, 0},
      // The text is the rest of the line after one space, blanks and '#' included.
      {"type a #", {{0, Op::KEY, 'a', 0}, {0, Op::KEY, ' ', 0}, {0, Op::KEY, '#', 0}}, 0},
      {"type  x ", {{0, Op::KEY, ' ', 0}, {0, Op::KEY, 'x', 0}, {0, Op::KEY, ' ', 0}}, 0},
      {"tick\nscreenshot shot.png\ntick", {{T, Op::SCREENSHOT, 0, 0}}, 2 * T},
      // Characters beyond ASCII reach the program as characters, not keys.
      {"key \xc3\xa9\nkey \xd0\xb6\nkey u+00E9\nkey U+1F600",
       {{0, Op::CHAR, 0xE9, 0}, {0, Op::CHAR, 0x436, 0}, {0, Op::CHAR, 0xE9, 0}, {0, Op::CHAR, 0x1F600, 0}}, 0},
      {"type a\xc3\xa9", {{0, Op::KEY, 'a', 0}, {0, Op::CHAR, 0xE9, 0}}, 0},
      {"wheel down\nwheel up 3", {{0, Op::WHEEL, 1, 0}, {0, Op::WHEEL, -3, 0}}, 0},
  };
  for (const Good& c : cases) {
    pxs::Script s;
    std::string error;
    ASSERT_TRUE(pxs::parse_script("s.txt", c.text, s, error)) << c.text << ": " << error;
    EXPECT_EQ(events_of(s), c.events) << c.text;
    EXPECT_EQ(s.end, c.end) << c.text;
  }
}

TEST(ScriptParse, DirectivesAndScreenshotNames) {
  pxs::Script s;
  std::string error;
  ASSERT_TRUE(pxs::parse_script("s.txt", "# set-up\nnodisplay\nnomouse\nnopages\nmove 0 0\n", s, error)) << error;
  EXPECT_TRUE(s.nodisplay && s.nomouse && s.nopages);

  // The same s is used again on purpose: parsing must reset what the previous script left, or
  // nodisplay and nomouse would still be set here.
  ASSERT_TRUE(pxs::parse_script("s.txt", "nopages\n", s, error)) << error;
  EXPECT_TRUE(s.nopages);
  EXPECT_FALSE(s.nodisplay || s.nomouse);

  // Blanks around a file name are dropped and those inside it kept, so a name may contain spaces.
  ASSERT_TRUE(pxs::parse_script("s.txt", "screenshot  out dir/a b.png  \nscreenshot /tmp/x.png", s, error));
  EXPECT_EQ(s.shots, (std::vector<std::string>{"out dir/a b.png", "/tmp/x.png"}));
}

struct Bad {
  const char* text;
  int line;
  const char* says;
};

TEST(ScriptParse, BadLinesNameFileAndLine) {
  // Several cases sit just past a limit: u+110000 follows the last code point, 10FFFF; u+d800 and
  // the bytes ed a0 80 are the same surrogate, which is no character; c2 85 is U+0085, below
  // U+00A0. "Move" shows that command names are case-sensitive, unlike key names such as F12.
  const Bad cases[] = {
      {"jump 1 2", 1, "unknown command"},
      {"move 1 2\n\n# fine\nMove 1 2", 4, "unknown command"},
      {"move 1", 1, "two whole numbers"},
      {"move 1 2 3", 1, "too many"},
      {"move a b", 1, "two whole numbers"},
      {"move 1.5 2", 1, "two whole numbers"},
      {"move 99999999999 0", 1, "two whole numbers"},
      {"click 1 2 up", 1, "left or right"},
      {"click 1 2 left left", 1, "too many"},
      {"press middle", 1, "left or right"},
      {"release left now", 1, "too many"},
      {"key", 1, "key name"},
      {"key xyz", 1, "unknown key"},
      {"key a b", 1, "too many"},
      // Characters beyond ASCII: one well-formed character of U+00A0 on, or u+XXXX.
      {"key \xc3\xa9t", 1, "unknown key"},
      {"key \xc3", 1, "unknown key"},
      {"key \xc2\x85", 1, "unknown key"},
      {"key \xed\xa0\x80", 1, "unknown key"},
      {"key u+110000", 1, "unknown key"},
      {"key u+d800", 1, "unknown key"},
      {"key u+7f", 1, "unknown key"},
      {"key u+12g", 1, "unknown key"},
      {"type", 1, "needs text"},
      {"type a\tb", 1, "printable characters"},
      {"type a\xc3", 1, "printable characters"},
      {"wheel", 1, "up or down"},
      {"wheel left", 1, "up or down"},
      {"wheel up 0", 1, "count from 1 to 1000"},
      {"wheel down 2 3", 1, "count from 1 to 1000"},
      {"tick -1", 1, "whole number of ticks"},
      {"tick 1000000001", 1, "whole number of ticks"},
      {"tick x", 1, "whole number of ticks"},
      {"tick 1 2", 1, "whole number of ticks"},
      {"screenshot", 1, "file name"},
      {"screenshot   ", 1, "file name"},
      {"move 1 2\nnodisplay", 2, "before any other command"},
      {"tick\nnomouse", 2, "before any other command"},
      {"nodisplay now", 1, "no argument"},
  };
  for (const Bad& c : cases) {
    pxs::Script s;
    std::string error;
    EXPECT_FALSE(pxs::parse_script("dir/s.txt", c.text, s, error)) << c.text;
    const std::string where = "dir/s.txt:" + std::to_string(c.line) + ": ";
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test.
    EXPECT_EQ(error.rfind(where, 0), 0u) << c.text << " -> " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
  }
}

TEST(ScriptParse, NulByteIsRefused) {
  pxs::Script s;
  std::string error;
  const char raw[] = "tick\nscreenshot a\0.png\n";
  // The length is given explicitly because building the string from the pointer alone would stop
  // at the embedded NUL; the -1 drops only the literal's own terminator.
  const std::string text(raw, sizeof raw - 1);
  EXPECT_FALSE(pxs::parse_script("s.txt", text, s, error));
  EXPECT_EQ(error.rfind("s.txt:2: ", 0), 0u) << error;
}

}  // namespace

namespace {

// A bad line is echoed fit for a terminal: no byte outside printable ASCII, at
// most 80 characters of it however long the line.
TEST(ScriptParse, BadLinesAreEchoedEscapedAndCut) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"\x1b[2Jclear", "s.txt:1: unknown command \"\\x1b[2Jclear\""},
      {"key \x07\x9b", "s.txt:1: unknown key \"\\x07\\x9b\""},
      {"back\\slash", "s.txt:1: unknown command \"back\\x5cslash\""},
      {std::string(1 << 20, 'x'), "s.txt:1: unknown command \"" + std::string(80, 'x') + "...\""},
      // An escape is never split by the cut.
      {std::string(79, 'y') + "\x01zz", "s.txt:1: unknown command \"" + std::string(79, 'y') + "...\""},
  };
  // The cut counts characters after escaping. In the last case 79 y's are followed by a
  // four-character escape; 79 + 4 passes 80, so the whole escape goes and the dots follow the 79th
  // y.
  for (const auto& c : cases) {
    pxs::Script s;
    std::string error;
    EXPECT_FALSE(pxs::parse_script("s.txt", c.text, s, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
