// Which marker a ruler press takes among coinciding markers, over every
// combination of markers hit and turn counter.
#include "editor/editor.h"

#include <gtest/gtest.h>

namespace {

constexpr int C = MARK_CHR, M = MARK_MAX, D = MARK_DRP, N = MARK_NONE;

struct Case {
  int hit;       // markers within reach of the press
  int before;    // turn counter before the press
  int marker;    // marker taken
  int after;     // turn counter after the press
};

TEST(MarkerSelection, WidthRulerTakesCoincidingMarkersInTurn) {
  const Case cases[] = {
      {N, 0, N, 0},     {N, 1, N, 1},          // nothing hit: the counter stays
      {C, 0, C, 0},     {C, 1, C, 1},          // one marker: it, counter untouched
      {M, 0, M, 0},     {M, 1, M, 1},
      {C + M, 0, C, 1}, {C + M, 1, M, 0},      // both: character, then maximum
  };
  for (const Case& c : cases) {
    const MARK_CHOICE got = SELECT_VERT(c.hit, c.before);
    EXPECT_EQ(got.marker, c.marker) << "hit " << c.hit << " state " << c.before;
    EXPECT_EQ(got.state, c.after) << "hit " << c.hit << " state " << c.before;
  }
}

TEST(MarkerSelection, HeightRulerCyclesCharacterMaximumDrop) {
  const Case cases[] = {
      {N, 0, N, 0},         {N, 1, N, 1},         {N, 2, N, 2},
      {C, 0, C, 0},         {C, 1, C, 0},         {C, 2, C, 0},
      {M, 0, M, 0},         {M, 1, M, 0},         {M, 2, M, 0},
      {D, 0, D, 0},         {D, 1, D, 0},         {D, 2, D, 0},
      {C + M, 0, C, 1},     {C + M, 1, M, 0},
      {C + M, 2, C, 1},  // left by a group with the drop: the pair starts afresh
      {C + D, 0, C, 2},     {C + D, 1, D, 0},     {C + D, 2, D, 0},
      {M + D, 0, M, 2},     {M + D, 1, M, 2},     {M + D, 2, D, 1},
      {C + M + D, 0, C, 1}, {C + M + D, 1, M, 2}, {C + M + D, 2, D, 0},
  };
  for (const Case& c : cases) {
    const MARK_CHOICE got = SELECT_HORZ(c.hit, c.before);
    EXPECT_EQ(got.marker, c.marker) << "hit " << c.hit << " state " << c.before;
    EXPECT_EQ(got.state, c.after) << "hit " << c.hit << " state " << c.before;
  }
}

TEST(MarkerSelection, EveryHitSelectsAMarkerAndRepeatedPressesVisitAll) {
  // Pressing again and again on one group takes each of its markers in turn.
  for (int hit = 1; hit <= C + M + D; hit++) {
    int state = 0, seen = 0;
    for (int press = 0; press < 6; press++) {
      const MARK_CHOICE got = SELECT_HORZ(hit, state);
      ASSERT_NE(got.marker, N) << "hit " << hit;
      EXPECT_EQ(got.marker & hit, got.marker) << "took a marker that was not hit";
      seen |= got.marker;
      state = got.state;
    }
    EXPECT_EQ(seen, hit) << "hit " << hit;
  }
}

TEST(MarkerSelection, OutOfRangeInputsSelectSafely) {
  // Garbage in must never index past the tables or select a marker not hit.
  for (int hit : {-1, 8, 100}) {
    EXPECT_EQ(SELECT_HORZ(hit, 0).marker, N);
    EXPECT_EQ(SELECT_VERT(hit, 0).marker, N);
  }
  EXPECT_EQ(SELECT_VERT(4, 0).marker, N);   // the width ruler has no drop
  EXPECT_EQ(SELECT_VERT(C + M, 7).marker, C);
  EXPECT_EQ(SELECT_HORZ(C + M + D, -3).marker, C);
}

}  // namespace
