// pxt sheet FONT -o OUT.png: the 96 characters in a chart of 16 columns by 6
// rows, each under its code, over its width, on a marked baseline; a font with
// other codes in pages of 256 codes (or the --chars codes), labelled in hex.
#include "tools/pxt/pxt_tool.h"
#include "screen/px.h"

#include <algorithm>
#include <cstdio>

namespace pxt_tool {

namespace {

// Labels are drawn in a 3 by 5 digit font of their own, so a font without
// digits still gets a readable chart.
constexpr uint16_t DIGITS[16] = {
    // 15 bits a digit, rows top first, 3 bits a row, bit 2 leftmost
    0b111'101'101'101'111, 0b010'110'010'010'111, 0b111'001'111'100'111, 0b111'001'111'001'111,
    0b101'101'111'001'001, 0b111'100'111'001'111, 0b111'100'111'101'111, 0b111'001'010'010'010,
    0b111'101'111'101'111, 0b111'101'111'001'111, 0b010'101'111'101'101, 0b110'101'110'101'110,
    0b011'100'100'100'011, 0b110'101'101'101'110, 0b111'100'110'100'111, 0b111'100'110'100'100,
};
constexpr int LABEL_H = 5, DIGIT_W = 4;

// Digits 0-9 and A-F of a number written out.
void draw_digits(Picture* p, int x, int y, const std::string& s, int colour) {
  for (size_t i = 0; i < s.size(); i++) {
    const uint16_t bits = DIGITS[s[i] <= '9' ? s[i] - '0' : s[i] - 'A' + 10];
    for (int r = 0; r < 5; r++)
      for (int c = 0; c < 3; c++)
        if ((bits >> (14 - r * 3 - c)) & 1) p->set(x + int(i) * DIGIT_W + c, y + r, colour);
  }
}

void draw_number(Picture* p, int x, int y, int n, int colour) { draw_digits(p, x, y, std::to_string(n), colour); }

std::string hex(uint32_t n, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, unsigned(n));
  return text;
}

constexpr int INK = 0, PAPER = 15, FRAME = 7, BASELINE = 12, WIDTH_BAR = 2, LABEL = 1;
constexpr int PAD = 2, COLUMNS = 16, ROWS = 6;

// One cell a code, 16 a row, from `codes` (a code of UINT32_MAX leaves its cell
// empty): the code in hex over the glyph, its origin on the marked baseline,
// its advance a bar with its number under it.
// Written to path; a chart of more than 64 Mi pixels is refused before it is drawn.
int whole_chart(const FONT& font, const std::vector<uint32_t>& codes, const Options& o, const std::string& path) {
  const FONT_BOX box = FONT_BOUNDS(font);
  uint32_t highest = 0;
  for (uint32_t c : codes)
    if (c != UINT32_MAX) highest = std::max(highest, c);
  const int digits = std::max(font.unicode ? 4 : 2, int(hex(highest, 1).size()));
  const int origin = std::max(0, -box.left);                    // the origin's column in the glyph box
  const int top = std::max(font.ascent, box.bottom + box.height);  // rows above the baseline
  const int box_h = std::max(1, top + std::max(font.descent, -box.bottom));
  int box_w = std::max(digits * DIGIT_W, origin + std::max(box.left + box.width, FONT_MAX_ADVANCE(font)));
  box_w = std::max(box_w, 3 * DIGIT_W);
  const int cell_w = box_w + 2 * PAD + 1;
  const int cell_h = LABEL_H + PAD + box_h + PAD + 1 + PAD + LABEL_H + PAD + 1;
  const int rows = int((codes.size() + COLUMNS - 1) / COLUMNS);
  const long width = long(COLUMNS) * cell_w + 1, height = long(rows) * cell_h + 1;
  if (width * height * o.scale * o.scale > (64L << 20))
    return fail(path + ": a chart of " + std::to_string(codes.size()) + " codes would be " +
                std::to_string(width * o.scale) + " x " + std::to_string(height * o.scale) +
                " pixels; chart fewer with --chars");
  Picture out(int(width), int(height), PAPER);
  for (int x = 0; x < out.width; x++)
    for (int r = 0; r <= rows; r++) out.set(x, r * cell_h, FRAME);
  for (int y = 0; y < out.height; y++)
    for (int k = 0; k <= COLUMNS; k++) out.set(k * cell_w, y, FRAME);
  for (size_t i = 0; i < codes.size(); i++) {
    if (codes[i] == UINT32_MAX) continue;
    const GLYPH* g = FONT_GLYPH(font, codes[i]);
    const int x0 = int(i % COLUMNS) * cell_w + 1 + PAD, y0 = int(i / COLUMNS) * cell_h + 1 + PAD;
    draw_digits(&out, x0, y0, hex(codes[i], digits), LABEL);
    const int glyph_y = y0 + LABEL_H + PAD;
    for (int x = 0; x < box_w; x++) out.set(x0 + x, glyph_y + top, BASELINE);
    if (!g) continue;
    for (int y = 0; y < g->height; y++)
      for (int x = 0; x < g->width; x++)
        if (GLYPH_INK(*g, x, y)) out.set(x0 + origin + g->x_off + x, glyph_y + top - g->y_off - g->height + y, INK);
    const int bar_y = glyph_y + box_h + 1 + PAD;
    for (int x = 0; x < g->advance; x++) out.set(x0 + origin + x, bar_y, WIDTH_BAR);
    draw_number(&out, x0, bar_y + 2, g->advance, WIDTH_BAR);
  }
  return write_picture(out, o.scale, path, o.args[0]);
}

// OUT.png's page name: OUT-XX.png, XX the page (code / 256) in hex.
std::string page_name(const std::string& out, uint32_t page) {
  std::string stem = out;
  if (FORMAT_NAME_ENDS(stem, ".png")) stem.resize(stem.size() - 4);
  return stem + "-" + hex(page, 2) + ".png";
}

int whole_sheet(const Options& o, const FONT& font) {
  const std::string& path = o.args[0];
  if (o.chars_given) {
    std::vector<uint32_t> codes;
    for (const FONT_CODE& c : font.codes) codes.push_back(c.code);
    if (codes.empty()) return fail(path + ": the font has none of the codes --chars gives");
    return whole_chart(font, codes, o, o.out);
  }
  for (size_t i = 0; i < font.codes.size();) {
    const uint32_t page = font.codes[i].code / 256;
    std::vector<uint32_t> codes(256, UINT32_MAX);
    for (; i < font.codes.size() && font.codes[i].code / 256 == page; i++) codes[font.codes[i].code % 256] = font.codes[i].code;
    const std::string name = page_name(o.out, page);
    if (whole_chart(font, codes, o, name) != OK) return FAILED;
    std::printf("%s\n", name.c_str());
  }
  return OK;
}

}  // namespace

int sheet(const Options& o) {
  const std::string& path = o.args[0];
  FONT whole;
  const FORMAT* found = nullptr;
  if (read_whole(path, o, &whole, &found) != OK) return FAILED;
  if (o.chars_given || !ONLY_PXT_CODES(whole)) return whole_sheet(o, whole);
  CELL_FONT font;
  FONT_TO_CELLS(whole, found->name, &font);
  if (const char* problem = FONT_CHECK(font)) return fail(path + ": " + problem);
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
