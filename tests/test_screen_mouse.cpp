// The emulated mouse driver, the keystroke queue and the tick wait.
#include <climits>

#include "tests/test_screen_fake.h"

using namespace screen_test;

using px::g;

namespace {

struct Report { int count, x, y; };

// A positive n asks for the presses of button n and a negative one for its releases. Asking also
// clears that count, so a second call reports only what happened since the first.
Report but(int n) {
  Report r{-1, -1, -1};
  PX_MOUSEBUT(n, &r.count, &r.x, &r.y);
  return r;
}

std::pair<int, int> pos() {
  int x = -1, y = -1, b = -1;
  PX_MOUSEPOS(&x, &y, &b);
  return {x, y};
}

int held() {
  int x, y, b = -1;
  PX_MOUSEPOS(&x, &y, &b);
  return b;
}

// Leaves one press and one release pending for the button, both at (x, y), until but() collects
// them.
void click(int x, int y, int button = 0) {
  px_mouse_moved(x, y);
  px_button_changed(button, 1);
  px_button_changed(button, 0);
}

}  // namespace

TEST_F(PxScreen, MouseIniResetsTheDriver) {
  PX_MOUSEVIS(1);
  PX_MOUSELIM(10, 20, 10, 20);
  // The click leaves a press and a release waiting, so the zero counts further down show that the
  // reset dropped them.
  click(15, 15);
  EXPECT_EQ(PX_MOUSEINI(), 3);
  EXPECT_EQ(pos(), std::pair(320, 240));
  EXPECT_EQ(g.mouse.vis, 0);
  EXPECT_EQ(but(1).count, 0);
  EXPECT_EQ(but(-1).count, 0);
  px_mouse_moved(639, 479);
  EXPECT_EQ(pos(), std::pair(639, 479));  // the whole screen again
}

TEST_F(PxScreen, WithoutAMouseEveryOperationReportsZeros) {
  fake.mouse = 0;
  // SetUp has already initialised a working mouse, so this second call must also switch off a
  // driver that was running.
  EXPECT_EQ(PX_MOUSEINI(), -1);
  EXPECT_EQ(g.mouse.drv, 0);
  px_mouse_moved(100, 100);
  px_button_changed(0, 1);
  EXPECT_EQ(pos(), std::pair(0, 0));
  EXPECT_EQ(held(), 0);
  const Report r = but(1);
  EXPECT_EQ(r.count, 0); EXPECT_EQ(r.x, 0); EXPECT_EQ(r.y, 0);
  PX_MOUSEVIS(1);
  PX_MOUSEMOV(5, 5);
  PX_MOUSELIM(0, 0, 0, 0);
  EXPECT_EQ(g.mouse.vis, 0);
  EXPECT_TRUE(fake.warps.empty());
}

TEST_F(PxScreen, VisibilityDoesNotNest) {
  struct Step { int state, shown; };
  // The lowest bit of the state decides: odd values show the pointer and even ones hide it,
  // negative ones included. One show is enough after several hides.
  const Step steps[] = {{1, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 0}, {1, 1}, {2, 0}, {3, 1}, {-1, 1}, {-2, 0}};
  for (const Step& s : steps) {
    PX_MOUSEVIS(s.state);
    EXPECT_EQ(g.mouse.vis, s.shown) << "after PX_MOUSEVIS(" << s.state << ")";
  }
}

TEST_F(PxScreen, ButtonReportsPressesOnceAndClearsThem) {
  click(100, 50);
  Report r = but(1);
  EXPECT_EQ(r.count, 1); EXPECT_EQ(r.x, 100); EXPECT_EQ(r.y, 50);
  r = but(1);
  EXPECT_EQ(r.count, 0); EXPECT_EQ(r.x, 0); EXPECT_EQ(r.y, 0);
  // Releases are counted apart from presses, so reading the presses twice has left this one in
  // place.
  r = but(-1);
  EXPECT_EQ(r.count, 1); EXPECT_EQ(r.x, 100); EXPECT_EQ(r.y, 50);
  EXPECT_EQ(but(-1).count, 0);

  // Several presses: the count, and where the last one was.
  click(1, 2);
  click(3, 4);
  // Moving on after the last press must not change the place reported for it, which stays (3, 4).
  px_mouse_moved(7, 8);
  r = but(1);
  EXPECT_EQ(r.count, 2); EXPECT_EQ(r.x, 3); EXPECT_EQ(r.y, 4);
}

TEST_F(PxScreen, EachButtonCountsForItself) {
  struct Case { int button, n; int bit; };
  // Buttons are numbered from 0 when they change and from 1 when they are asked for, and button b
  // is held as bit 1 << b.
  const Case cases[] = {{0, 1, 1}, {1, 2, 2}, {2, 3, 4}};
  for (const Case& c : cases) {
    px_mouse_moved(10 * c.n, 20 * c.n);
    px_button_changed(c.button, 1);
    px_button_changed(c.button, 1);  // already down: no second press
    EXPECT_EQ(held(), c.bit);
    for (int other = 1; other <= 3; other++)
      if (other != c.n) {
        EXPECT_EQ(but(other).count, 0) << c.n << " vs " << other;
      }
    const Report r = but(c.n);
    EXPECT_EQ(r.count, 1); EXPECT_EQ(r.x, 10 * c.n); EXPECT_EQ(r.y, 20 * c.n);
    px_button_changed(c.button, 0);
    px_button_changed(c.button, 0);
    EXPECT_EQ(held(), 0);
    // The release was reported twice above but counts once, because the button was already up the
    // second time.
    EXPECT_EQ(but(-c.n).count, 1);
  }
  // INT_MIN has no positive counterpart, so a button number must be checked before its sign is
  // turned.
  for (int n : {0, 4, -4, INT_MIN, INT_MAX}) {
    const Report r = but(n);
    EXPECT_EQ(r.count, 0) << n;
  }
  px_button_changed(3, 1);   // not a button
  px_button_changed(-1, 1);
  EXPECT_EQ(held(), 0);
}

TEST_F(PxScreen, ClosingReleasesHeldButtons) {
  px_mouse_moved(30, 40);
  px_button_changed(0, 1);
  px_button_changed(1, 1);
  EXPECT_EQ(PX_CLOSED(), 0);
  // Closing counts as letting go of each button held, at the pointer's position, so a loop that
  // waits for a release can end. The third button was never down and gets no release.
  px_close_requested();
  EXPECT_EQ(PX_CLOSED(), 1);
  EXPECT_EQ(held(), 0);
  const Report left = but(-1), right = but(-2);
  EXPECT_EQ(left.count, 1); EXPECT_EQ(left.x, 30); EXPECT_EQ(left.y, 40);
  EXPECT_EQ(right.count, 1);
  EXPECT_EQ(but(-3).count, 0);
}

TEST_F(PxScreen, LimitsHoldThePointer) {
  px_mouse_moved(300, 300);
  // The arguments are the lowest and highest x, then the lowest and highest y. The pointer at
  // (300, 300) is now outside, so it is pulled to x = 200 at once and the backend is told to warp
  // there.
  PX_MOUSELIM(200, 200, 60, 396);  // one column
  EXPECT_EQ(pos(), std::pair(200, 300));
  ASSERT_FALSE(fake.warps.empty());
  EXPECT_EQ(fake.warps.back(), std::pair(200, 300));
  struct Case { int x, y, want_x, want_y; };
  const Case moves[] = {{0, 0, 200, 60}, {639, 479, 200, 396}, {200, 100, 200, 100}, {INT_MIN, INT_MAX, 200, 396}};
  for (const Case& c : moves) {
    px_mouse_moved(c.x, c.y);
    EXPECT_EQ(pos(), std::pair(c.want_x, c.want_y)) << c.x << "," << c.y;
  }
  // Limits given the wrong way round, or past the screen, still keep it on the screen.
  PX_MOUSELIM(639, 0, 1000, -1000);
  // The reversed pairs end up as 0 to 639 and 0 to 479, so both far corners can be reached and
  // nothing beyond them.
  px_mouse_moved(5000, 5000);
  EXPECT_EQ(pos(), std::pair(639, 479));
  px_mouse_moved(-5, -5);
  EXPECT_EQ(pos(), std::pair(0, 0));
}

TEST_F(PxScreen, MoveGoesToTheNearestPointInsideTheLimits) {
  PX_MOUSELIM(176, 624, 60, 396);
  struct Case { int x, y, want_x, want_y; };
  const Case cases[] = {{300, 200, 300, 200}, {626, 200, 624, 200}, {0, 0, 176, 60}, {INT_MAX, INT_MIN, 624, 60}};
  for (const Case& c : cases) {
    // Clearing the list for each case lets the size check prove that one move makes exactly one
    // warp, to the point after limiting and not the one asked for.
    fake.warps.clear();
    PX_MOUSEMOV(c.x, c.y);
    EXPECT_EQ(pos(), std::pair(c.want_x, c.want_y));
    ASSERT_EQ(fake.warps.size(), 1u);
    EXPECT_EQ(fake.warps[0], std::pair(c.want_x, c.want_y));
  }
}

TEST_F(PxScreen, QueriesLetInputInFirst) {
  // Counted from here because SetUp may have polled already; each of the three queries must add
  // one poll.
  int polls = fake.polls;
  pos();
  but(1);
  unsigned char key, aux;
  PX_INTKEY(&key, &aux);
  EXPECT_EQ(fake.polls, polls + 3);
}

TEST_F(PxScreen, KeysComeOutOldestFirst) {
  unsigned char key = 1, aux = 1;
  PX_INTKEY(&key, &aux);
  EXPECT_EQ(key, 0); EXPECT_EQ(aux, 0);
  px_key_typed('a', 0);
  px_key_typed(27, 0);
  px_key_typed(0, 0x3B);   // F1
  // A key without a character gives 0 and puts its code in aux. Both being 0 means the queue is
  // empty, as in the last pair.
  const std::pair<int, int> want[] = {{'a', 0}, {27, 0}, {0, 0x3B}, {0, 0}};
  for (auto [k, a] : want) {
    PX_INTKEY(&key, &aux);
    EXPECT_EQ(key, k); EXPECT_EQ(aux, a);
  }
}

TEST_F(PxScreen, AKeyReadTellsWhetherAHeldKeyRepeatedIt) {
  px_key_typed(17, 0);
  px_key_typed(17, 0, true);
  px_key_typed(0, 0x48, true);
  px_key_typed('a', 0);
  unsigned char key, aux;
  // The flag belongs to the latest read. A read that finds nothing sets it back to 0 instead of
  // keeping the previous key's answer.
  for (const int repeat : {0, 1, 1, 0, 0}) {  // the last read finds the queue empty
    PX_INTKEY(&key, &aux);
    EXPECT_EQ(PX_KEYREPEAT(), repeat);
  }
}

TEST_F(PxScreen, AFullKeyQueueDropsTheNewest) {
  // Ten more keys than the queue holds. The values start at 1 because a key of 0 would look like
  // an empty queue.
  for (int i = 0; i < px::KEY_QUEUE + 10; i++) px_key_typed(uint8_t(i + 1), 0);
  unsigned char key, aux;
  for (int i = 0; i < px::KEY_QUEUE; i++) {
    PX_INTKEY(&key, &aux);
    ASSERT_EQ(key, i + 1);
  }
  PX_INTKEY(&key, &aux);
  EXPECT_EQ(key, 0);
  px_key_typed('z', 0);   // the ring wraps cleanly
  PX_INTKEY(&key, &aux);
  EXPECT_EQ(key, 'z');
}

TEST_F(PxScreen, WaitForNothingReturnsAtOnce) {
  PX_WAITFOR(0);
  PX_WAITFOR(-5);
  PX_WAITFOR(INT_MIN);
  // Zero and negative counts, INT_MIN among them, must return without reaching the backend's wait.
  EXPECT_TRUE(fake.waits.empty());
  PX_WAITFOR(1);
  PX_WAITFOR(3);
  EXPECT_EQ(fake.waits, (std::vector<int>{1, 3}));
}
