// The backing page of the full-screen charts: which memory it is taken from.
#include "editor/editor.h"
#include "tests/test_screen_fake.h"

#include <gtest/gtest.h>

namespace {

using screen_test::fake;
class PanelPage : public screen_test::PxScreen {};

TEST_F(PanelPage, ExtendedMemoryIsTriedFirstAndAPageIsMadeOnce) {
  EXPECT_EQ(CREATE_PAGE(8), 0);
  EXPECT_EQ(px::g.pages[8].type, 4) << "extended memory";
  // Every kind now reports the page in use; the last kind's answer comes back.
  EXPECT_EQ(CREATE_PAGE(8), -3);
  EXPECT_EQ(PX_FREEPAGE(8), 0);
  EXPECT_EQ(CREATE_PAGE(8), 0);
}

TEST_F(PanelPage, WithoutMemoryManagersEveryKindIsTriedAndFails) {
  fake.pages = 0;
  EXPECT_EQ(CREATE_PAGE(8), -4);
  EXPECT_EQ(px::g.pages[8].type, 0);
}

TEST_F(PanelPage, PageNumbersOutsideTheTableAreRefused) {
  for (int page : {64, -1}) EXPECT_EQ(CREATE_PAGE(page), -2) << page;
  EXPECT_EQ(CREATE_PAGE(0), -3) << "a video page";
}

}  // namespace
