// pxt sheet FONT -o OUT.png: the 96 characters in a chart of 16 columns by 6
// rows, each under its code, over its width, on a marked baseline.
#include "tools/pxt/pxt_tool.h"
#include "screen/px.h"

#include <algorithm>

namespace pxt_tool {

namespace {

// Labels are drawn in a 3 by 5 digit font of their own, so a font without
// digits still gets a readable chart.
constexpr uint16_t DIGITS[10] = {
    // 15 bits a digit, rows top first, 3 bits a row, bit 2 leftmost
    0b111'101'101'101'111, 0b010'110'010'010'111, 0b111'001'111'100'111, 0b111'001'111'001'111,
    0b101'101'111'001'001, 0b111'100'111'001'111, 0b111'100'111'101'111, 0b111'001'010'010'010,
    0b111'101'111'101'111, 0b111'101'111'001'111,
};
constexpr int LABEL_H = 5, DIGIT_W = 4;

void draw_number(Picture* p, int x, int y, int n, int colour) {
  const std::string s = std::to_string(n);
  for (size_t i = 0; i < s.size(); i++) {
    const uint16_t bits = DIGITS[s[i] - '0'];
    for (int r = 0; r < 5; r++)
      for (int c = 0; c < 3; c++)
        if ((bits >> (14 - r * 3 - c)) & 1) p->set(x + int(i) * DIGIT_W + c, y + r, colour);
  }
}

constexpr int INK = 0, PAPER = 15, FRAME = 7, BASELINE = 12, WIDTH_BAR = 2, LABEL = 1;
constexpr int PAD = 2, COLUMNS = 16, ROWS = 6;

}  // namespace

int sheet(const Options& o) {
  const std::string& path = o.args[0];
  CELL_FONT font;
  if (read_font(path, o, &font, nullptr) != OK) return FAILED;
  std::vector<unsigned char> image;
  if (define_font(font, &image, path) != OK) return FAILED;
  // A glyph box wide enough for every drawn byte, tall enough for every glyph.
  int box_w = 3 * DIGIT_W, box_h = font.max_y;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    box_w = std::max(box_w, FONT_DRAWN_WIDTH(FONT_WIDTH(font, c)));
    box_h = std::max(box_h, FONT_HEIGHT(font, c));
  }
  const int cell_w = box_w + 2 * PAD + 1;
  const int cell_h = LABEL_H + PAD + box_h + PAD + 1 + PAD + LABEL_H + PAD + 1;
  Picture out(COLUMNS * cell_w + 1, ROWS * cell_h + 1, PAPER);
  for (int x = 0; x < out.width; x++)
    for (int r = 0; r <= ROWS; r++) out.set(x, r * cell_h, FRAME);
  for (int y = 0; y < out.height; y++)
    for (int k = 0; k <= COLUMNS; k++) out.set(k * cell_w, y, FRAME);

  PXT_JUSTIFY(-1, -1);
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    const int i = c - FONT_FIRST;
    const int x0 = (i % COLUMNS) * cell_w + 1 + PAD, y0 = (i / COLUMNS) * cell_h + 1 + PAD;
    draw_number(&out, x0, y0, c, LABEL);
    // The glyph on the screen, its line bottom on row box_h - 1, the baseline row marked under it.
    const int glyph_y = y0 + LABEL_H + PAD;
    PX_SETCOLOR(PAPER);
    PX_RECT(0, box_w + 7, 0, box_h + 1);
    PX_SETCOLOR(BASELINE);
    const int baseline_row = box_h - font.drop;  // first row below the baseline
    PX_RECT(0, box_w - 1, baseline_row, baseline_row);
    PX_SETCOLOR(INK);
    const char ch = char(c);
    if (c != 127) {  // 127 is the renderer's escape: its glyph is never drawn, so it is shown here by hand
      PX_MOVE(0, box_h - 1 - PXT_DROP());
      PXT_PRINT(&ch, 1);
    } else {
      for (int row = PXT_CELL_ROWS - FONT_HEIGHT(font, c); row < PXT_CELL_ROWS; row++)
        for (int x = 0; x < FONT_DRAWN_WIDTH(FONT_WIDTH(font, c)); x++)
          if (FONT_PIXEL(font, c, x, row)) PX_POINT(x, box_h - (PXT_CELL_ROWS - row));
    }
    copy_screen(&out, 0, 0, box_w, box_h + 1, x0, glyph_y);
    // The width: a bar as long as the advance, and its number.
    const int bar_y = glyph_y + box_h + 1 + PAD;
    for (int x = 0; x < FONT_WIDTH(font, c); x++) out.set(x0 + x, bar_y, WIDTH_BAR);
    draw_number(&out, x0, bar_y + 2, FONT_WIDTH(font, c), WIDTH_BAR);
  }
  return write_picture(out, o.scale, o.out, path);
}

}  // namespace pxt_tool
