// The preview strip: a line of sample text in the font being edited, in the
// free band below the control panel and the grid. It draws the file a save
// would write now (the grid's edits folded into a copy), through the renderer,
// so it shows what the font will show: a pixel outside a box is missing here.
#include "editor/editor.h"
#include "screen/px.h"

#include <string>
#include <vector>

int PREVIEW_ON = 0;

namespace {

// The strip's window: interior x 38..624, y 412..468; its frame and shadow
// reach x 36..630, y 410..474, all in the band the system leaves empty.
constexpr int STRIP_LEFT = 38, STRIP_TOP = 412, STRIP_X_DIST = 586, STRIP_Y_DIST = 56, STRIP_BORDER = 2;
constexpr int STRIP_RIGHT = STRIP_LEFT + STRIP_X_DIST, STRIP_BOTTOM = STRIP_TOP + STRIP_Y_DIST;
constexpr int AREA_MINX = STRIP_LEFT - STRIP_BORDER, AREA_MAXX = STRIP_RIGHT + 3 * STRIP_BORDER;
constexpr int AREA_MINY = STRIP_TOP - STRIP_BORDER, AREA_MAXY = STRIP_BOTTOM + 3 * STRIP_BORDER;
// Bottom row of every glyph: a character of 48 rows still starts inside.
constexpr int TEXT_X = STRIP_LEFT + 4, TEXT_BOTTOM = STRIP_BOTTOM - 4;
constexpr int TEXT_MAX = 128;  // bytes of sample text kept, a line longer than the strip

std::string text = "The quick brown fox jumps over the lazy dog 0123456789";
unsigned char* font_buffer = nullptr;     // MAIN's working buffer, once the strip was on
std::vector<unsigned char> shown;         // the file image the strip shows
std::vector<uint8_t> under;               // the screen the strip covers, row by row

void keep_under() {
  under.clear();
  for (int y = AREA_MINY; y <= AREA_MAXY; y++)
    for (int x = AREA_MINX; x <= AREA_MAXX; x++) under.push_back(uint8_t(PX_GETPIXEL(x, y)));
}

void give_back_under() {
  const int w = AREA_MAXX - AREA_MINX + 1;
  for (int y = AREA_MINY, k = 0; y <= AREA_MAXY && size_t(k + w) <= under.size(); y++, k += w)
    PX_PUTROW(AREA_MINX, y, under.data() + k, w);
}

// The file a save would write now, the edits on the grid in it; empty when
// the font could not be saved as it stands (a height of 0).
std::vector<unsigned char> file_now() {
  std::vector<unsigned char> copy(font_buffer, font_buffer + PXT_BUFFER_SIZE);
  const int c = static_cast<unsigned char>(EDIT_CHAR);
  if (c >= 32 && c <= 127) SAVE_GRID(PXT_CELL(copy.data(), c));  // the grid always shows this character
  return PXT_ENCODE(copy.data(), MAX_X, MAX_Y, nullptr);
}

// Each glyph as the renderer draws it, left to right; a glyph whose bytes
// would pass the strip's right edge ends the line.
void draw_text(std::vector<unsigned char>& image) {
  if (image.empty() || PXT_PUSH_FONT(image.data(), image.size()) == 0) return;
  PXT_JUSTIFY(-1, -1);
  PX_SETCOLOR(2);
  PX_MOVE(TEXT_X, TEXT_BOTTOM - PXT_DROP());
  for (const char ch : text) {
    const int w = PXT_WIDTH(&ch, 1);
    if (PX_GETXPOS() + 8 * (w / 8 + 1) - 1 > STRIP_RIGHT) break;
    PXT_PRINT(&ch, 1);
  }
  PXT_POP_FONT();
}

void draw(std::vector<unsigned char> image) {
  shown = image;
  const int old_color = PX_GETCOLOR();
  PX_MOUSEVIS(0);
  PX_SETCOLOR(8);
  PX_RECT(STRIP_LEFT, STRIP_RIGHT, STRIP_TOP, STRIP_BOTTOM);
  draw_text(image);
  PX_SETCOLOR(old_color);
  PX_MOUSEVIS(1);
}

}  // namespace

void PREVIEW_SET_TEXT(const char* s) {
  text.clear();
  // Only printable bytes: 127 would be taken as a colour change.
  for (; s && *s && text.size() < size_t(TEXT_MAX); s++)
    if (*s >= 32 && *s < 127) text += *s;
}

void PREVIEW_TOGGLE(unsigned char* buffer) {
  if (!buffer) return;
  font_buffer = buffer;
  const int old_color = PX_GETCOLOR();
  PX_MOUSEVIS(0);
  if (PREVIEW_ON) {
    give_back_under();
    PREVIEW_ON = 0;
  } else {
    keep_under();
    OPEN_WINDOW(STRIP_LEFT, STRIP_TOP, STRIP_X_DIST, STRIP_Y_DIST, STRIP_BORDER);
    PREVIEW_ON = 1;
    draw(file_now());
  }
  PX_SETCOLOR(old_color);
  PX_MOUSEVIS(1);
}

void PREVIEW_REFRESH() {
  if (!PREVIEW_ON || !font_buffer) return;
  std::vector<unsigned char> now = file_now();
  if (now != shown) draw(std::move(now));
}
