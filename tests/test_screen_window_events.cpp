// The window on SDL's dummy video driver (no display needed): what its events
// give the program, and that once a quit request is among them, no input after
// it in the same batch is taken.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <utility>

#include "screen/backends/backend.h"
#include "screen/px.h"

namespace {

// The window on the dummy driver for one test; ok false when it cannot open.
struct DummyWindow {
  bool ok = false;
  DummyWindow() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    px_set_backend(&PX_SDL_BACKEND);
    if (PX_TESTMODE(18, 1) != 1) return;
    PX_SETMODE(18);
    PX_MOUSEINI();
    unsigned char key = 0, aux = 0;
    PX_INTKEY(&key, &aux);  // whatever the window's opening brought
    ok = true;
  }
  ~DummyWindow() {
    if (ok) PX_SETMODE(3);
    px_set_backend(nullptr);
    unsetenv("SDL_VIDEODRIVER");
  }
};

void push_text(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, text, sizeof e.text.text);
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// Characters beyond ASCII, Ctrl+PgUp/PgDn and the wheel, as the pages use them.
TEST(ScreenWindowEvents, TextBeyondAsciiCtrlPagesAndTheWheelReachTheProgram) {
  DummyWindow w;
  if (!w.ok) GTEST_SKIP() << "SDL's dummy driver opens no window here";
  unsigned char key = 0, aux = 0;
  push_text("a\xc3\xa9\xd0\xb6");  // a, é, ж
  PX_INTKEY(&key, &aux);
  EXPECT_EQ(key, 'a');
  EXPECT_EQ(PX_INTCHAR(), uint32_t('a'));
  for (const uint32_t want : {0xE9u, 0x436u}) {
    PX_INTKEY(&key, &aux);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(aux, 0);
    EXPECT_EQ(PX_INTCHAR(), want);
  }
  for (const auto& [scancode, scan] : {std::pair{SDL_SCANCODE_PAGEDOWN, 0x76}, {SDL_SCANCODE_PAGEUP, 0x84}}) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    e.key.keysym.mod = KMOD_LCTRL;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    PX_INTKEY(&key, &aux);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(aux, scan);
  }
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = -2;  // two notches towards the user
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  PX_INTKEY(&key, &aux);  // the poll of the editor's pass, which brings the wheel's steps
  EXPECT_EQ(PX_MOUSEWHEEL(), 2);
  EXPECT_EQ(PX_MOUSEWHEEL(), 0);
}

TEST(ScreenWindowEvents, InputAfterAQuitInTheSameBatchIsNotTaken) {
  DummyWindow w;
  if (!w.ok) GTEST_SKIP() << "SDL's dummy driver opens no window here";
  unsigned char key = 0, aux = 0;
  push_text("a");
  SDL_Event e{};
  e.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  push_text("b");
  PX_INTKEY(&key, &aux);
  EXPECT_EQ(key, 'a') << "the key before the quit is taken";
  EXPECT_EQ(PX_CLOSED(), 1);
  PX_INTKEY(&key, &aux);
  EXPECT_EQ(key, 0) << "the key after it is not";
}

}  // namespace
