// The script display's virtual clock: tick boundaries, polls, the moments
// events reach the driver, the end of the script and the stop after it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "tests/test_script_fixture.h"

namespace {

using script_test::ScriptDisplay;
constexpr int64_t T = pxs::STEPS_PER_TICK;

TEST_F(ScriptDisplay, WaitReturnsAtTickBoundariesAndPollsStepOneSixtyFourth) {
  struct Case {
    int polls_before;   // queries made first, 1/64 tick each
    int wait;           // then PX_WAITFOR(wait)
    int64_t clock;      // where the clock is afterwards
  };
  const Case cases[] = {
      {0, 1, T}, {1, 1, T}, {63, 1, T}, {64, 1, 2 * T}, {65, 1, 2 * T},
      {0, 3, 3 * T}, {10, 2, 2 * T}, {5, 0, 5}, {5, -5, 5}, {0, 0, 0},
  };
  for (const Case& c : cases) {
    load("tick 100\n");
    poll(c.polls_before);
    EXPECT_EQ(px_script_clock(), c.polls_before);
    PX_WAITFOR(c.wait);
    EXPECT_EQ(px_script_clock(), c.clock) << c.polls_before << " polls, wait " << c.wait;
  }
  // Every kind of query lets time pass, not only PX_INTKEY.
  load("tick 100\n");
  int x, y, b;
  PX_MOUSEPOS(&x, &y, &b);
  PX_MOUSEBUT(1, &b, &x, &y);
  poll();
  EXPECT_EQ(px_script_clock(), 3);
}

TEST_F(ScriptDisplay, EventsReachTheDriverWhenTheClockReachesThem) {
  load("move 10 20\ntick\nmove 100 50\ntick\nkey a\ntick\n");
  // Moment 0 is due at the first query, not before it.
  EXPECT_EQ(px::g.mouse.x, 320);
  EXPECT_EQ(pointer(), std::pair(10, 20));
  // A polling loop walks through the timeline: the 64th query reaches tick 1.
  for (int i = 2; i < 64; i++) ASSERT_EQ(pointer(), std::pair(10, 20)) << "query " << i;
  EXPECT_EQ(pointer(), std::pair(100, 50));
  unsigned char k = 9, a = 9;
  PX_INTKEY(&k, &a);
  EXPECT_EQ(k, 0);
  PX_WAITFOR(1);
  PX_INTKEY(&k, &a);
  EXPECT_EQ(k, 'a');
}

TEST_F(ScriptDisplay, OneWaitTakesInEveryMomentItPasses) {
  load("move 1 1\ntick\nmove 2 2\ntick\nmove 3 3\npress\ntick\nrelease\ntick\n");
  PX_WAITFOR(2);  // moments 0, 1 and 2, in order
  EXPECT_EQ(px::g.mouse.x, 3);
  int count = 0, x = 0, y = 0;
  PX_MOUSEBUT(1, &count, &x, &y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(std::pair(x, y), std::pair(3, 3));
  EXPECT_EQ(buttons(), 1);
}

TEST_F(ScriptDisplay, PressAndReleaseAtOneMomentCountOnceEachAndReadUp) {
  struct Case {
    const char* script;
    int n;            // PX_MOUSEBUT button number
    int x, y;
  };
  const Case cases[] = {
      {"move 10 20\npress\nrelease\ntick\n", 1, 10, 20},
      {"click 30 40\ntick\n", 1, 30, 40},
      {"click 50 60 right\ntick\n", 2, 50, 60},
      {"move 7 8\npress right\nrelease right\ntick\n", 2, 7, 8},
  };
  for (const Case& c : cases) {
    load(c.script);
    PX_WAITFOR(1);
    EXPECT_EQ(buttons(), 0) << c.script;
    int count = -1, x = -1, y = -1;
    PX_MOUSEBUT(c.n, &count, &x, &y);
    EXPECT_EQ(count, 1) << c.script;
    EXPECT_EQ(std::pair(x, y), std::pair(c.x, c.y)) << c.script;
    PX_MOUSEBUT(-c.n, &count, &x, &y);
    EXPECT_EQ(count, 1) << c.script;
    PX_MOUSEBUT(c.n, &count, &x, &y);
    EXPECT_EQ(count, 0) << c.script;
    PX_MOUSEBUT(c.n == 1 ? 2 : 1, &count, &x, &y);
    EXPECT_EQ(count, 0) << "other button, " << c.script;
  }
}

TEST_F(ScriptDisplay, HeldButtonAndClampedMoves) {
  load("move 300 200\npress\ntick\nmove 0 0\ntick\nmove 900 900\ntick\nrelease\ntick\n");
  PX_MOUSELIM(176, 624, 60, 396);
  EXPECT_EQ(buttons(), 1);  // moment 0
  EXPECT_EQ(pointer(), std::pair(300, 200));
  PX_WAITFOR(1);
  EXPECT_EQ(pointer(), std::pair(176, 60));  // the driver clamps the script's mouse
  EXPECT_EQ(buttons(), 1);
  PX_WAITFOR(1);
  EXPECT_EQ(pointer(), std::pair(624, 396));
  PX_WAITFOR(1);
  EXPECT_EQ(buttons(), 0);
  int count = 0, x = 0, y = 0;
  PX_MOUSEBUT(-1, &count, &x, &y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(std::pair(x, y), std::pair(624, 396));
}

TEST_F(ScriptDisplay, KeysArriveInOrderWithTheirCodes) {
  load("key a\nkey esc\nkey f1\ntype Hi #\nkey del\nkey enter\ntick\n");
  PX_WAITFOR(1);
  const std::pair<int, int> expected[] = {{'a', 0}, {27, 0}, {0, 0x3B}, {'H', 0}, {'i', 0}, {' ', 0},
                                          {'#', 0}, {0, 0x53}, {13, 0}, {0, 0}};
  for (const auto& [key, aux] : expected) {
    unsigned char k = 99, a = 99;
    PX_INTKEY(&k, &a);
    EXPECT_EQ(std::pair(int(k), int(a)), std::pair(key, aux));
  }
}

TEST_F(ScriptDisplay, DirectivesTakeAwayDisplayMouseOrPages) {
  struct Case {
    const char* script;
    int testmode, mouseini, initxms, initems, alloccms;
  };
  const Case cases[] = {
      {"tick\n", 1, 3, 0, 0, 0},
      {"nodisplay\n", 0, 3, 0, 0, 0},
      {"nomouse\n", 1, -1, 0, 0, 0},
      {"nopages\n", 1, 3, -1, -1, -4},
      {"nodisplay\nnomouse\nnopages\ntick\n", 0, -1, -1, -1, -4},
  };
  for (const Case& c : cases) {
    load(c.script, false);
    EXPECT_EQ(PX_TESTMODE(18, 1), c.testmode) << c.script;
    PX_SETMODE(18);
    EXPECT_EQ(PX_MOUSEINI(), c.mouseini) << c.script;
    EXPECT_EQ(PX_INITXMS(), c.initxms) << c.script;
    EXPECT_EQ(PX_INITEMS(), c.initems) << c.script;
    EXPECT_EQ(PX_ALLOCCMS(8), c.alloccms) << c.script;
    PX_FREEPAGE(8);
  }
}

TEST_F(ScriptDisplay, PassingTheEndReleasesButtonsAndCloses) {
  load("move 5 5\npress\ntick 2\n");
  PX_WAITFOR(1);
  EXPECT_EQ(buttons(), 1);
  PX_WAITFOR(1);  // at the end of the script, not past it
  EXPECT_EQ(px_script_clock(), 2 * T);
  EXPECT_EQ(PX_CLOSED(), 0);
  EXPECT_EQ(buttons(), 0);  // this query passes the end
  EXPECT_EQ(PX_CLOSED(), 1);
  int count = 0, x = 0, y = 0;
  PX_MOUSEBUT(-1, &count, &x, &y);
  EXPECT_EQ(count, 1);
}

TEST_F(ScriptDisplay, EmptyScriptClosesAtTheFirstQuery) {
  load("# nothing to do\n");
  EXPECT_EQ(PX_CLOSED(), 0);
  poll();
  EXPECT_EQ(PX_CLOSED(), 1);
}

TEST_F(ScriptDisplay, RunStillGoingTenThousandTicksAfterTheEndIsStopped) {
  load("tick\n");
  PX_WAITFOR(10000);  // 9999 ticks past the end: still allowed
  EXPECT_EQ(px_script_clock(), 10000 * T);
  EXPECT_EQ(PX_CLOSED(), 1);
  EXPECT_EXIT(PX_WAITFOR(1), ::testing::ExitedWithCode(3), "still running 10000 ticks after the end of the script");
  EXPECT_EXIT(poll(10 * 64 + 1), ::testing::ExitedWithCode(3), "s.txt");
}

TEST_F(ScriptDisplay, UnreadableOrBadScriptEndsTheRunWithStatusTwo) {
  write_text(dir / "bad.txt", "move 1 2\ntick\nmove 1\n");
  const std::string bad = (dir / "bad.txt").string(), missing = (dir / "none.txt").string();
  EXPECT_EXIT(px_script_start(bad.c_str()), ::testing::ExitedWithCode(2), "bad.txt:3: move needs two whole numbers");
  EXPECT_EXIT(px_script_start(missing.c_str()), ::testing::ExitedWithCode(2), "none.txt: cannot read the script");
  EXPECT_EXIT(px_script_start(dir.path.c_str()), ::testing::ExitedWithCode(2), "cannot read the script");
  // Loading reports the same without ending the run.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(px_script_load(bad.c_str()), 2);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("bad.txt:3: "), std::string::npos);
}

TEST_F(ScriptDisplay, StopSignalsBecomeCloseRequests) {
  write_text(dir / "s.txt", "tick 100\n");
  const std::string path = (dir / "s.txt").string();
  for (const int sig : {SIGINT, SIGTERM}) {
    EXPECT_EXIT(
        {
          px_script_start(path.c_str());
          px_set_backend(&PX_SCRIPT_BACKEND);
          px::g.closed = 0;
          std::raise(sig);
          const int before = PX_CLOSED();
          PX_WAITFOR(1);
          std::exit(before == 0 && PX_CLOSED() == 1 && px_script_clock() == T ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "signal " << sig;
  }
}

// A stop signal ends the run before any further input is taken: what is due at
// the moment the program next looks never reaches it, as in the window.
// 0 when the signal, raised before the wait, let no key or press in.
int run_with_stop_signal(const std::string& script, int sig) {
  px_script_start(script.c_str());
  px_set_backend(&PX_SCRIPT_BACKEND);
  px::g.closed = 0;
  px::g.key_count = 0;
  std::raise(sig);
  PX_WAITFOR(1);  // key a and the click are due now
  unsigned char k = 9, a = 9;
  PX_INTKEY(&k, &a);
  int count = -1, x = 0, y = 0;
  PX_MOUSEBUT(1, &count, &x, &y);
  PX_WAITFOR(1);
  unsigned char later = 9;
  PX_INTKEY(&later, &a);
  return PX_CLOSED() == 1 && k == 0 && count == 0 && later == 0 ? 0 : 1;
}

TEST_F(ScriptDisplay, AStopSignalTakesNoFurtherInput) {
  write_text(dir / "s.txt", "tick\nkey a\nclick 10 20\ntick\nkey b\ntick 5\n");
  const std::string path = (dir / "s.txt").string();
  for (const int sig : {SIGINT, SIGTERM, SIGHUP})
    EXPECT_EXIT(std::exit(run_with_stop_signal(path, sig)), ::testing::ExitedWithCode(0), "") << "signal " << sig;
}

}  // namespace
