// Off-screen pages: every result code, and saving and restoring the screen.
#include <climits>
#include <vector>

#include "tests/test_screen_fake.h"

using namespace screen_test;

using px::g;

namespace {

using Alloc = int (*)(int);

struct Kind {
  const char* name;
  int (*init)();   // nullptr for conventional memory, which needs none
  Alloc alloc;
};

const Kind KINDS[] = {{"extended", PX_INITXMS, PX_ALLOCXMS},
                      {"expanded", PX_INITEMS, PX_ALLOCEMS},
                      {"conventional", nullptr, PX_ALLOCCMS}};

void pattern_screen() {
  for (int y = 0; y < px::SCREEN_H; y++)
    for (int x = 0; x < px::SCREEN_W; x++) {
      PX_SETCOLOR((x * 7 + y * 3) / 5);
      PX_POINT(x, y);
    }
}

}  // namespace

TEST_F(PxScreen, ExtendedAndExpandedNeedTheirInitSinceTheModeSet) {
  for (const Kind& k : KINDS) {
    if (!k.init) continue;
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.alloc(8), -1);
    EXPECT_EQ(k.init(), 0);
    EXPECT_EQ(k.init(), 0);   // again is harmless
    EXPECT_EQ(k.alloc(8), 0);
    EXPECT_EQ(PX_FREEPAGE(8), 0);
    PX_SETMODE(18);
    EXPECT_EQ(k.alloc(8), -1);
  }
}

TEST_F(PxScreen, AllocationCodes) {
  struct Case { int page; int want; };
  const Case cases[] = {{64, -2}, {-1, -2}, {INT_MIN, -2}, {INT_MAX, -2}, {0, -3}, {1, -3},
                        {8, 0}, {8, -3}, {63, 0}, {2, 0}};
  for (const Kind& k : KINDS) {
    SCOPED_TRACE(k.name);
    if (k.init) {
      ASSERT_EQ(k.init(), 0);
    }
    for (const Case& c : cases) EXPECT_EQ(k.alloc(c.page), c.want) << "page " << c.page;
    for (int page : {8, 63, 2}) EXPECT_EQ(PX_FREEPAGE(page), 0);
  }
  // A page taken in one kind is in use for the others too.
  ASSERT_EQ(PX_ALLOCCMS(8), 0);
  EXPECT_EQ(PX_ALLOCXMS(8), -3);
  EXPECT_EQ(PX_ALLOCEMS(8), -3);
}

TEST_F(PxScreen, NoMemoryForPages) {
  fake.pages = 0;
  EXPECT_EQ(PX_INITXMS(), -1);
  EXPECT_EQ(PX_INITEMS(), -1);
  EXPECT_EQ(PX_ALLOCXMS(8), -1);
  EXPECT_EQ(PX_ALLOCEMS(8), -1);
  EXPECT_EQ(PX_ALLOCCMS(8), -4);
  EXPECT_EQ(PX_ALLOCCMS(64), -2);   // the checks keep their order
  EXPECT_EQ(PX_ALLOCCMS(1), -3);
  EXPECT_EQ(PX_FREEPAGE(8), 9);     // nothing was recorded

  // Memory that runs out after the manager was found.
  fake.pages = 1;
  ASSERT_EQ(PX_INITXMS(), 0);
  ASSERT_EQ(PX_INITEMS(), 0);
  fake.pages = 0;
  EXPECT_EQ(PX_ALLOCXMS(8), -4);
  EXPECT_EQ(PX_ALLOCEMS(8), -4);
  EXPECT_EQ(g.pages[8].type, 0);
}

TEST_F(PxScreen, FreePageCodes) {
  ASSERT_EQ(PX_ALLOCCMS(8), 0);
  struct Case { int page; int want; };
  const Case cases[] = {{0, 1}, {64, 1}, {-1, 1}, {INT_MIN, 1}, {1, 9}, {9, 9}, {8, 0}, {8, 9}};
  for (const Case& c : cases) EXPECT_EQ(PX_FREEPAGE(c.page), c.want) << "page " << c.page;
  EXPECT_EQ(PX_ALLOCCMS(8), 0);   // free again
}

TEST_F(PxScreen, CopyPageRestoresTheScreenPixelForPixel) {
  for (const Kind& k : KINDS) {
    SCOPED_TRACE(k.name);
    if (k.init) {
      ASSERT_EQ(k.init(), 0);
    }
    ASSERT_EQ(k.alloc(8), 0);
    pattern_screen();
    const auto before = g.fb;
    PX_SETCOLOR(9);
    PX_MOVE(17, 23);
    PX_COPYPAGE(0, 8);
    PX_SETCOLOR(4);
    PX_RECT(0, 639, 0, 479);
    const uint32_t serial = g.frame_serial;
    PX_COPYPAGE(8, 0);
    EXPECT_NE(g.frame_serial, serial);
    EXPECT_TRUE(g.fb == before);
    EXPECT_EQ(PX_GETCOLOR(), 4);
    EXPECT_EQ(PX_GETXPOS(), 17); EXPECT_EQ(PX_GETYPOS(), 23);
    EXPECT_EQ(PX_FREEPAGE(8), 0);
  }
}

TEST_F(PxScreen, CopyInvolvingAFreePageDoesNothing) {
  PX_SETCOLOR(6);
  PX_RECT(0, 639, 0, 479);
  const auto before = g.fb;
  PX_COPYPAGE(0, 8);
  PX_COPYPAGE(8, 0);
  PX_COPYPAGE(0, 64);
  PX_COPYPAGE(-1, 0);
  PX_COPYPAGE(0, INT_MIN);
  EXPECT_TRUE(g.fb == before);
  // Between the two video pages, and back.
  PX_COPYPAGE(0, 1);
  PX_ERASE();
  PX_COPYPAGE(1, 0);
  EXPECT_TRUE(g.fb == before);
}

TEST_F(PxScreen, PagesKeepTheirContentUntilFreed) {
  ASSERT_EQ(PX_ALLOCCMS(8), 0);
  ASSERT_EQ(PX_ALLOCCMS(9), 0);
  pattern_screen();
  const auto before = g.fb;
  PX_COPYPAGE(0, 8);
  PX_ERASE();
  PX_COPYPAGE(8, 9);   // off-screen to off-screen
  PX_COPYPAGE(9, 0);
  EXPECT_TRUE(g.fb == before);
  // A mode set forgets the pages; they can be allocated afresh.
  PX_SETMODE(18);
  EXPECT_EQ(PX_FREEPAGE(8), 9);
  EXPECT_EQ(PX_ALLOCCMS(8), 0);
}
