// The window on SDL's dummy video driver (no display needed): once a quit
// request is among the events, no input after it in the same batch is taken.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>

#include "screen/backends/backend.h"
#include "screen/px.h"

namespace {

TEST(ScreenWindowQuit, InputAfterAQuitInTheSameBatchIsNotTaken) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  px_set_backend(&PX_SDL_BACKEND);
  if (PX_TESTMODE(18, 1) != 1) {
    px_set_backend(nullptr);
    GTEST_SKIP() << "SDL's dummy driver opens no window here";
  }
  PX_SETMODE(18);
  PX_MOUSEINI();
  unsigned char key = 0, aux = 0;
  PX_INTKEY(&key, &aux);  // whatever the window's opening brought
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, "a", sizeof e.text.text);
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  e = SDL_Event{};
  e.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  e = SDL_Event{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, "b", sizeof e.text.text);
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  PX_INTKEY(&key, &aux);
  EXPECT_EQ(key, 'a') << "the key before the quit is taken";
  EXPECT_EQ(PX_CLOSED(), 1);
  PX_INTKEY(&key, &aux);
  EXPECT_EQ(key, 0) << "the key after it is not";
  PX_SETMODE(3);
  px_set_backend(nullptr);
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
