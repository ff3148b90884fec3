// The reference for the editor's window costs: a bare SDL2 program with the
// same window (640x480 at the largest whole scale of at most 2 that fits the
// desktop, centred), the software renderer, a 640x480 streaming texture shown
// with a logical size and integer scaling. It presents one picture at start,
// then sleeps in SDL_WaitEvent and presents the whole frame again for every
// mouse motion, as a plain SDL2 program does. Ends on a close or SIGTERM.
//   bare_window
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int W = 640, H = 480;

void present(SDL_Renderer* r, SDL_Texture* t, const std::vector<uint32_t>& frame) {
  SDL_UpdateTexture(t, nullptr, frame.data(), W * int(sizeof(uint32_t)));
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  SDL_RenderCopy(r, t, nullptr, nullptr);
  SDL_RenderPresent(r);
}

}  // namespace

int main(int, char**) {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    SDL_Log("bare_window: %s", SDL_GetError());
    return 1;
  }
  SDL_Rect usable{};
  int scale = 1;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) scale = std::clamp(std::min(usable.w / W, usable.h / H), 1, 2);
  SDL_Window* window = SDL_CreateWindow("BARE", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, W * scale, H * scale,
                                        SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!renderer) {
    SDL_Log("bare_window: %s", SDL_GetError());
    return 1;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_RenderSetLogicalSize(renderer, W, H);
  SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, W, H);
  // The editor's grey (level 21 of 63), so a watcher of the screen sees it arrive.
  std::vector<uint32_t> frame(size_t(W) * H, 0xFF555555u);
  present(renderer, texture, frame);
  SDL_Event e;
  while (SDL_WaitEvent(&e)) {
    if (e.type == SDL_QUIT) break;
    if (e.type == SDL_MOUSEMOTION) {
      // A mark where the mouse is, so every frame differs from the one before.
      const int x = std::clamp(e.motion.x, 0, W - 1), y = std::clamp(e.motion.y, 0, H - 1);
      frame[size_t(y) * W + size_t(x)] ^= 0x00FFFFFFu;
      present(renderer, texture, frame);
    }
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) present(renderer, texture, frame);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
