// The text renderer: draws strings in PXT fonts straight from their images.
#include "font/pxt.h"
#include "screen/px.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int SLOTS = 32;
constexpr int PRINT_MAX = 128;  // bytes of a string PXT_PRINT looks at
constexpr unsigned char ESCAPE = 127;

// Font table, slot k at index k - 1. A record size of 0 marks a free slot.
std::array<uint16_t, SLOTS> FONT_SIZES{};
std::array<unsigned char*, SLOTS> FONT_TABLE{};  // each image's x_size table (image + 2)
std::array<uint16_t, SLOTS> FONT_DROPS{};

// The current font.
int FONT_NUM = 0;                    // 0 before any font is defined
unsigned char* FONT_ADDR = nullptr;  // x_size; y_size 96 and record 0 192 bytes on
int FONT_SIZE = 0;                   // record size in bytes
int FONT_DROP = 0;

int8_t FONT_XJUST = -1;
int8_t FONT_YJUST = -1;

// Print workspace.
std::array<unsigned char, PRINT_MAX> text;

int row_bytes(int width_px) { return (width_px >> 3) + 1; }

int floor_div2(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// Calls f(index) for each printable byte, passing over ignored bytes and
// escapes with their colour byte (an escape with no colour byte is ignored).
template <typename F>
void for_each_glyph(const unsigned char* s, int n, F&& f, void (*on_color)(int) = nullptr) {
  for (int k = 0; k < n; k++) {
    const unsigned char c = s[k];
    if (c == ESCAPE) {
      if (k + 1 < n && on_color) on_color(s[k + 1]);
      k++;
    } else if (c >= 32 && c < ESCAPE) {
      f(c - 32);
    }
  }
}

// Checks an image as PXT_DEFINE does, reverses its rows in place and measures
// its drop; false (the image untouched) when it would be drawn from outside itself.
bool prepare(unsigned char* image, size_t length, int* size_out, int* drop_out) {
  if (image == nullptr || length < size_t(PXT_HEAD_SIZE)) return false;
  const int size = image[0] * image[1];
  // Refused whole: an image shorter than its header says, or a character whose
  // rows do not fit in its record, would be drawn from outside the image.
  if (size == 0 || length < PXT_HEAD_SIZE + size_t(PXT_CHARS) * size) return false;
  const unsigned char* x_size = image + 2;
  const unsigned char* y_size = image + 2 + PXT_CHARS;
  for (int i = 0; i < PXT_CHARS; i++)
    if (row_bytes(x_size[i]) * y_size[i] > size) return false;

  for (int i = 0; i < PXT_CHARS; i++) {
    const int r = row_bytes(x_size[i]);
    unsigned char* record = image + PXT_HEAD_SIZE + size_t(i) * size;
    // Bottom row first, the order PX_DRAWMAP draws in.
    for (int lo = 0, hi = y_size[i] - 1; lo < hi; lo++, hi--)
      std::swap_ranges(record + lo * r, record + (lo + 1) * r, record + hi * r);
  }

  // Wholly blank rows at the bottom of A; a blank A has none.
  const int ra = row_bytes(x_size[33]);
  const unsigned char* a = image + PXT_HEAD_SIZE + size_t(33) * size;
  const int a_bytes = ra * y_size[33];
  const int z = int(std::find_if(a, a + a_bytes, [](unsigned char b) { return b != 0; }) - a);
  *size_out = size;
  *drop_out = z < a_bytes ? z / ra : 0;
  return true;
}

// The current font PXT_PUSH_FONT put aside, for PXT_POP_FONT.
struct Current {
  int num = 0;
  unsigned char* addr = nullptr;
  int size = 0, drop = 0;
};
Current pushed;
bool have_pushed = false;

}  // namespace

int PXT_DEFINE(unsigned char* image, size_t length) {
  int slot = 0;
  while (slot < SLOTS && FONT_SIZES[slot] != 0) slot++;
  int size = 0, drop = 0;
  if (slot == SLOTS || !prepare(image, length, &size, &drop)) return 0;
  FONT_SIZES[slot] = uint16_t(size);
  FONT_TABLE[slot] = image + 2;
  FONT_DROPS[slot] = uint16_t(drop);
  FONT_NUM = slot + 1;
  FONT_ADDR = image + 2;
  FONT_SIZE = size;
  FONT_DROP = drop;
  return FONT_NUM;
}

int PXT_PUSH_FONT(unsigned char* image, size_t length) {
  if (have_pushed) return 0;
  int size = 0, drop = 0;
  if (!prepare(image, length, &size, &drop)) return 0;
  pushed = {FONT_NUM, FONT_ADDR, FONT_SIZE, FONT_DROP};
  have_pushed = true;
  FONT_NUM = SLOTS + 1;  // in no slot, but a font to print with
  FONT_ADDR = image + 2;
  FONT_SIZE = size;
  FONT_DROP = drop;
  return 1;
}

void PXT_POP_FONT() {
  if (!have_pushed) return;
  FONT_NUM = pushed.num;
  FONT_ADDR = pushed.addr;
  FONT_SIZE = pushed.size;
  FONT_DROP = pushed.drop;
  have_pushed = false;
}

int PXT_WIDTH(const char* s, int n) {
  if (n <= 0 || FONT_NUM == 0 || s == nullptr) return 0;
  int w = 0;
  for_each_glyph(reinterpret_cast<const unsigned char*>(s), n, [&](int i) { w += FONT_ADDR[i]; });
  return w;
}

int PXT_HEIGHT(const char* s, int n) {
  if (n <= 0 || FONT_NUM == 0 || s == nullptr) return 0;
  int h = 0;
  for_each_glyph(reinterpret_cast<const unsigned char*>(s), n,
                 [&](int i) { h = std::max(h, int(FONT_ADDR[PXT_CHARS + i])); });
  return h;
}

void PXT_PRINT(const char* s, int n) {
  if (n <= 0 || FONT_NUM == 0 || s == nullptr) return;
  n = std::min(n, PRINT_MAX);
  int x = PX_GETXPOS();
  const int y0 = PX_GETYPOS();
  std::memcpy(text.data(), s, size_t(n));
  const char* copy = reinterpret_cast<const char*>(text.data());

  int y = y0 + FONT_DROP;
  // A string without a printable byte leaves the cursor where it was; one of
  // zero-width glyphs still shifts, as half of W - 1 = -1 rounds down to -1.
  bool printable = false;
  for_each_glyph(text.data(), n, [&](int) { printable = true; });
  const int w = PXT_WIDTH(copy, n);
  if (FONT_XJUST >= 0 && printable) x -= floor_div2((FONT_XJUST + 1) * (w - 1));
  if (FONT_YJUST >= 0) {
    const int h = PXT_HEIGHT(copy, n);
    if (h > 0) y += floor_div2((FONT_YJUST + 1) * (h - FONT_DROP - 1));
  }

  const unsigned char* records = FONT_ADDR + 2 * PXT_CHARS;
  for_each_glyph(
      text.data(), n,
      [&](int i) {
        const int r = row_bytes(FONT_ADDR[i]);
        const int h = FONT_ADDR[PXT_CHARS + i];
        // Checked again here in case the image's sizes changed since definition.
        if (h > 0 && r * h <= FONT_SIZE) {
          PX_MOVE(x, y);
          PX_DRAWMAP(records + size_t(i) * FONT_SIZE, r, h);
        }
        x += FONT_ADDR[i];
      },
      [](int color) { PX_SETCOLOR(color); });
  PX_MOVE(x, y0);
}

int PXT_DROP() { return FONT_DROP; }

void PXT_JUSTIFY(int horizontal, int vertical) {
  FONT_XJUST = int8_t(horizontal & 0xFF);
  FONT_YJUST = int8_t(vertical & 0xFF);
}

void PXT_RESET_FONTS() {
  have_pushed = false;
  FONT_SIZES.fill(0);
  FONT_TABLE.fill(nullptr);
  FONT_DROPS.fill(0);
  FONT_NUM = 0;
  FONT_ADDR = nullptr;
  FONT_SIZE = 0;
  FONT_DROP = 0;
  FONT_XJUST = -1;
  FONT_YJUST = -1;
}
