// Off-screen pages. All three kinds of memory are ordinary heap memory; what
// the kinds keep apart is the page table and the order of the checks.
#include <cstring>
#include <memory>
#include <new>

#include "screen/backends/backend.h"
#include "screen/px.h"
#include "screen/px_state.h"

using px::g;

namespace {

constexpr int PAGES = 64;
constexpr size_t PAGE_BYTES = size_t(px::SCREEN_W) * px::SCREEN_H;  // one index per pixel

enum : uint8_t { FREE = 0, VIDEO = 1, EXPANDED = 3, EXTENDED = 4, CONVENTIONAL = 5 };

// Memory of the off-screen pages, owned here; g.pages[i].data points into it.
std::array<std::unique_ptr<uint8_t[]>, PAGES> page_memory;

// The mode's second video page: display memory past the visible screen.
std::array<uint8_t, PAGE_BYTES> video_page_1;

// Negative page numbers count as numbers above 63.
bool page_in_range(int page) { return unsigned(page) < unsigned(PAGES); }

void release(int page) {
  page_memory[size_t(page)].reset();
  g.pages[size_t(page)] = px::Page{};
}

// The checks common to the three kinds, in their order: ready, number, free;
// then one page's worth of memory.
int alloc_page(int page, int ready, uint8_t kind) {
  if (!ready) return -1;
  if (!page_in_range(page)) return -2;
  if (g.pages[size_t(page)].type != FREE) return -3;
  if (!px_backend().has_pages()) return -4;
  std::unique_ptr<uint8_t[]> memory(new (std::nothrow) uint8_t[PAGE_BYTES]());
  if (!memory) return -4;
  g.pages[size_t(page)].type = kind;
  g.pages[size_t(page)].data = memory.get();
  page_memory[size_t(page)] = std::move(memory);
  return 0;
}

}  // namespace

namespace px {

void reset_pages(int mode) {
  // The table forgets every page, so their memory goes back now rather than leak.
  for (int i = 0; i < PAGES; i++) release(i);
  g.pages[0] = {VIDEO, g.fb.data()};
  if (mode == GRAPHICS_MODE) g.pages[1] = {VIDEO, video_page_1.data()};
  g.xmsinit = 0;
  g.emsinit = 0;
}

}  // namespace px

int PX_INITXMS() {
  if (!px_backend().has_pages()) return -1;
  g.xmsinit = 1;
  return 0;
}

int PX_ALLOCXMS(int page) { return alloc_page(page, g.xmsinit, EXTENDED); }

int PX_INITEMS() {
  if (!px_backend().has_pages()) return -1;
  g.emsinit = 1;
  return 0;
}

int PX_ALLOCEMS(int page) { return alloc_page(page, g.emsinit, EXPANDED); }

int PX_ALLOCCMS(int page) { return alloc_page(page, 1, CONVENTIONAL); }

void PX_COPYPAGE(int source, int destination) {
  if (!page_in_range(source) || !page_in_range(destination) || source == destination) return;
  const px::Page& from = g.pages[size_t(source)];
  const px::Page& to = g.pages[size_t(destination)];
  if (from.type == FREE || to.type == FREE || !from.data || !to.data) return;
  std::memcpy(to.data, from.data, PAGE_BYTES);
  if (destination == 0) px::touch();
}

int PX_FREEPAGE(int page) {
  if (page == 0 || !page_in_range(page)) return 1;
  const uint8_t type = g.pages[size_t(page)].type;
  if (type == FREE || type == VIDEO) return 9;
  release(page);
  return 0;
}
