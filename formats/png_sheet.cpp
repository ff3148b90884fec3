// A PNG sheet: 16 columns by 6 rows of equal cells holding codes 32 to 127,
// left to right, top to bottom; ink is any pixel unlike the top-left one. A font
// with other codes is written as a labelled sheet: a row of 16 cells for each
// run of 16 codes it has, each row labelled with its first code in hex in a
// strip on the left, and a tEXt chunk "pxt-sheet" that gives programs the cell,
// the origin and every row's first code (the labels are for people). There ink
// is dark, paper light, and a cell all mid grey has no glyph.
#include "formats/formats.h"
#include "formats/glyph_fit.h"
#include "formats/png_image.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// Turns fonts into PNG sheets and back, in two layouts. For reading, the pxt-sheet text decides:
// with it, read_labelled takes the geometry from parse_layout and fills a FONT directly; without
// it, read_cells fills a CELL_FONT that must pass FONT_CHECK before it is converted. For writing,
// fits_cells picks between write_cells and write_labelled, which put their file on the list only
// once the picture is encoded. Readers and writers share the constants below and must agree on
// them. Failures return -1 with the reason in error.
constexpr int SHEET_COLUMNS = 16, SHEET_ROWS = 6;
constexpr int SHEET_MAX_SIDE = 2048;  // pictures past this are refused before decoding
constexpr unsigned char PAPER = 255, INK = 0;
constexpr unsigned char PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The cell along one side: given, or the picture's side shared out evenly.
int cell_side(int given, int picture, int cells, int limit, const char* side, std::string* error) {
  // A given size wins, even where the picture doesn't divide evenly. A width of 130 with no size
  // given is refused, as 130 % 16 is 2; with 8 given it passes, and read_cells notes the 2 columns
  // left over.
  const int cell = given > 0 ? given : picture / cells;
  if (given <= 0 && picture % cells != 0) {
    *error = "the picture's " + std::string(side) + " of " + std::to_string(picture) + " pixels is no multiple of " +
             std::to_string(cells) + " cells; give the cell size";
    return -1;
  }
  // The limit is checked before the product below, so a huge size in the options can't overflow
  // cell * cells.
  if (cell < 1 || cell > limit) {
    *error = "a cell " + std::to_string(cell) + " pixels in " + side + "; at most " + std::to_string(limit);
    return -1;
  }
  if (cell * cells > picture) {
    *error = "the picture's " + std::string(side) + " of " + std::to_string(picture) + " pixels holds no " +
             std::to_string(cells) + " cells of " + std::to_string(cell);
    return -1;
  }
  return cell;
}

// Compares all four RGBA bytes exactly, so a shade or alpha one step away from the paper already
// counts as ink.
bool alike(const unsigned char* a, const unsigned char* b) {
  return (a[3] == 0 && b[3] == 0) || std::memcmp(a, b, 4) == 0;  // all clear pixels look the same
}


// The 16 by 6 sheet of codes 32..127 into the PXT view.
int read_cells(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, CELL_FONT* font,
               std::string* error) {
  PNG_PICTURE picture;
  if (PNG_DECODE(bytes, SHEET_MAX_SIDE, &picture, error) != 0) return -1;
  const int cw = cell_side(options.cell_w, picture.width, SHEET_COLUMNS, FONT_MAX_WIDTH, "width", error);
  if (cw < 0) return -1;
  const int ch = cell_side(options.cell_h, picture.height, SHEET_ROWS, FONT_MAX_ROWS, "height", error);
  if (ch < 0) return -1;
  // The top-left pixel is both the paper sample and the base address for every pixel looked up
  // below.
  const unsigned char* paper = picture.rgba.data();
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    // Code 65 is 33 places after 32: column 33 % 16 = 1, row 33 / 16 = 2. With cells of 8 by 16
    // its corner is at left 8, top 32.
    const int left = (c - FONT_FIRST) % SHEET_COLUMNS * cw, top = (c - FONT_FIRST) / SHEET_COLUMNS * ch;
    FONT_SET_SIZE(*font, c, cw, ch);
    for (int y = 0; y < ch; y++)
      for (int x = 0; x < cw; x++) {
        const unsigned char* p = paper + (size_t(top + y) * size_t(picture.width) + size_t(left + x)) * 4;
        // Cells sit at the bottom of the PXT_CELL_ROWS grid: the last picture row lands on row
        // PXT_CELL_ROWS - 1 whatever the cell height. write_cells reads with the same offset, so
        // both must change together.
        if (!alike(p, paper)) FONT_SET_PIXEL(*font, c, x, PXT_CELL_ROWS - ch + y, true);
      }
  }
  font->max_y = ch;
  font->drop = FONT_DROP_FROM_A(*font);
  // Only a given cell size can leave a remainder; a side shared out by cell_side divides exactly.
  if (picture.width > cw * SHEET_COLUMNS || picture.height > ch * SHEET_ROWS)
    font->notes.push_back("png: the picture past the 16 by 6 cells of " + std::to_string(cw) + " by " +
                          std::to_string(ch) + " is left out");
  return 0;
}

int write_cells(const CELL_FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
                std::vector<FORMAT_FILE>* files, std::string* error) {
  FIXED_CELL cell = FIXED_CELL_OF(font);
  // Each side is overridden on its own, so giving only a width keeps the height found from the
  // font.
  if (options.cell_w > 0) cell.width_px = options.cell_w;
  if (options.cell_h > 0) cell.height_rows = options.cell_h;
  if (cell.width_px > FONT_MAX_WIDTH || cell.height_rows > FONT_MAX_ROWS) {
    *error = "a cell of " + std::to_string(cell.width_px) + " by " + std::to_string(cell.height_rows) +
             " is larger than a character can be (64 by 48)";
    return -1;
  }
  const int width = cell.width_px * SHEET_COLUMNS, height = cell.height_rows * SHEET_ROWS;
  std::vector<unsigned char> pixels(size_t(width) * size_t(height), PAPER);
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    const int left = (c - FONT_FIRST) % SHEET_COLUMNS * cell.width_px;
    const int top = (c - FONT_FIRST) / SHEET_COLUMNS * cell.height_rows;
    for (int y = 0; y < cell.height_rows; y++)
      for (int x = 0; x < cell.width_px; x++)
        if (GLYPH_DRAWN(font, c, x, PXT_CELL_ROWS - cell.height_rows + y))
          pixels[size_t(top + y) * size_t(width) + size_t(left + x)] = INK;
  }
  std::vector<unsigned char> png = PNG_ENCODE(pixels, width, height, 1);
  if (png.empty()) {
    *error = "the PNG encoder refused the picture";
    return -1;
  }
  std::vector<std::string> notes = FIXED_CELL_NOTES(font, cell, "png");
  // Code 32 has the first cell, so pixels[0] is its corner. With ink there, read_cells would take
  // dark for paper and turn every light pixel into ink.
  if (pixels[0] == INK)
    notes.push_back("png: the space's top-left pixel is ink; a reader takes that pixel for the paper");
  files->push_back({path, std::move(png), std::move(notes)});
  return 0;
}

// The tEXt keyword by which PNG_SHEET_READ recognises a labelled sheet; a sheet under another
// keyword would be read as 16 by 6 cells.
constexpr char LABELLED_KEY[] = "pxt-sheet";
constexpr int LABELLED_COLUMNS = 16;
// Must stay within 64 to 191, the band read_labelled takes for grey; outside it, missing glyphs
// would come back as solid ink or as blank glyphs.
constexpr unsigned char ABSENT = 128;  // a cell with no glyph, and the labels
// Three columns of dots and one blank column make up DIGIT_W.
constexpr int DIGIT_W = 4, DIGIT_H = 5;
constexpr uint16_t HEX_DIGITS[16] = {
    // 15 bits a digit, rows top first, 3 bits a row, bit 2 leftmost
    0b111'101'101'101'111, 0b010'110'010'010'111, 0b111'001'111'100'111, 0b111'001'111'001'111,
    0b101'101'111'001'001, 0b111'100'111'001'111, 0b111'100'111'101'111, 0b111'001'010'010'010,
    0b111'101'111'101'111, 0b111'101'111'001'111, 0b010'101'111'101'101, 0b110'101'110'101'110,
    0b011'100'100'100'011, 0b110'101'101'101'110, 0b111'100'110'100'111, 0b111'100'110'100'100,
};

// What the pxt-sheet text says of a labelled sheet.
struct LAYOUT {
  // origin counts columns from the cell's left edge to the glyph origin, baseline counts rows from
  // the cell's top down to the baseline, and label_w is the width of the strip before the first
  // cell.
  int cell_w = 0, cell_h = 0, origin = 0, baseline = 0, advance = 0, label_w = 0, ascent = 0, descent = 0;
  bool unicode = true;
  // Multiples of 16 in strictly rising order; parse_layout refuses anything else.
  std::vector<uint32_t> rows;  // each row's first code
};

// Fields are parted by spaces and row codes by commas, so no value may hold a space. Rows 0x20,
// 0x40 and 0x2500 end the text as "rows=20,40,2500". The fixed part fits the 200 bytes even with
// all eight numbers at their longest.
std::string layout_text(const LAYOUT& l) {
  char head[200];
  std::snprintf(head, sizeof head, "cell=%dx%d origin=%d baseline=%d advance=%d label=%d ascent=%d descent=%d unicode=%d rows=",
                l.cell_w, l.cell_h, l.origin, l.baseline, l.advance, l.label_w, l.ascent, l.descent, l.unicode ? 1 : 0);
  std::string text = head;
  for (size_t i = 0; i < l.rows.size(); i++) {
    char code[16];
    std::snprintf(code, sizeof code, "%s%X", i ? "," : "", unsigned(l.rows[i]));
    text += code;
  }
  return text;
}

// The number must fill the whole string: "12x", an empty string and a leading space or plus sign
// all fail. *v may already hold an out-of-range number when this returns false, so callers use it
// only on true.
bool whole_number(std::string_view s, long lo, long hi, long* v, int base = 10) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *v, base);
  return ec == std::errc() && end == s.data() + s.size() && *v >= lo && *v <= hi;
}

// Splits the text into key=value words first, then checks each known key, so the order of fields
// is free and unknown keys are ignored. A word without '=' is skipped, and a repeated key keeps
// its last value.
int parse_layout(const std::string& text, LAYOUT* l, std::string* error) {
  std::map<std::string, std::string, std::less<>> fields;
  for (size_t start = 0; start < text.size();) {
    // At the last word find gives npos; min turns that into the text's size, and start = end + 1
    // then ends the loop.
    const size_t end = std::min(text.find(' ', start), text.size());
    const std::string item = text.substr(start, end - start);
    const size_t eq = item.find('=');
    if (eq != std::string::npos) fields[item.substr(0, eq)] = item.substr(eq + 1);
    start = end + 1;
  }
  *error = "png: the pxt-sheet text is damaged";
  const auto get = [&](const char* key, long lo, long hi, int* out) {
    long v = 0;
    const auto it = fields.find(key);
    if (it == fields.end() || !whole_number(it->second, lo, hi, &v)) return false;
    *out = int(v);
    return true;
  };
  const auto cell = fields.find("cell");
  if (cell == fields.end()) return -1;
  const size_t x = cell->second.find('x');
  long w = 0, h = 0;
  if (x == std::string::npos || !whole_number(std::string_view(cell->second).substr(0, x), 1, GLYPH_MAX_SIZE, &w) ||
      !whole_number(std::string_view(cell->second).substr(x + 1), 1, GLYPH_MAX_SIZE, &h))
    return -1;
  l->cell_w = int(w);
  l->cell_h = int(h);
  int unicode = 1;
  // origin and baseline are bounded by the cell, so the cell size has to be parsed before them.
  if (!get("origin", 0, l->cell_w, &l->origin) || !get("baseline", 0, l->cell_h, &l->baseline) ||
      !get("advance", 0, 4096, &l->advance) || !get("label", 0, 64, &l->label_w) || !get("ascent", -4096, 4096, &l->ascent) ||
      !get("descent", -4096, 4096, &l->descent) || !get("unicode", 0, 1, &unicode))
    return -1;
  l->unicode = unicode != 0;
  const auto rows = fields.find("rows");
  // A missing list fails here. An empty one gives no rows, and read_labelled then refuses it,
  // because the expected height of 0 matches no decoded picture.
  if (rows == fields.end()) return -1;
  const std::string& list = rows->second;
  for (size_t start = 0; start < list.size();) {
    const size_t end = std::min(list.find(',', start), list.size());
    long code = 0;
    // 0x10FFF0 is the highest row start, as its 16 cells end at 0x10FFFF. Demanding a rise from
    // row to row also keeps out duplicates, so no code gets two cells.
    if (!whole_number(std::string_view(list).substr(start, end - start), 0, 0x10FFF0, &code, 16) || code % 16 != 0 ||
        (!l->rows.empty() && uint32_t(code) <= l->rows.back()))
      return -1;
    if (long(l->rows.size()) * LABELLED_COLUMNS >= FONT_MAX_GLYPHS) {
      *error = "png: the sheet has more than " + std::to_string(FONT_MAX_GLYPHS) + " cells, more than a font file may have";
      return -1;
    }
    l->rows.push_back(uint32_t(code));
    start = end + 1;
  }
  // The message was set ahead so that the plain returns above carry it; success has to clear it
  // again.
  error->clear();
  return 0;
}

// The weights add up to 1000, so the result stays within 0 to 255. Pure red gives 76, which
// read_labelled counts as grey and not as ink.
int luminance(const unsigned char* p) { return (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000; }

int read_labelled(std::span<const unsigned char> bytes, const std::string& text, const FORMAT_OPTIONS& options,
                  FONT* font, std::string* error) {
  LAYOUT l;
  if (parse_layout(text, &l, error) != 0) return -1;
  // Its cells are what its text says: a cell given otherwise would read other pixels.
  if ((options.cell_w > 0 && options.cell_w != l.cell_w) || (options.cell_h > 0 && options.cell_h != l.cell_h)) {
    *error = "png: the labelled sheet's cells are " + std::to_string(l.cell_w) + " by " + std::to_string(l.cell_h) +
             " pixels (its pxt-sheet text), not the cell given";
    return -1;
  }
  PNG_PICTURE picture;
  if (PNG_DECODE(bytes, 1 << 20, &picture, error) != 0) return -1;
  // The exact match keeps the pixel offsets below inside the decoded buffer, since they come from
  // the text's numbers and not from the picture's.
  if (picture.width != l.label_w + LABELLED_COLUMNS * l.cell_w || size_t(picture.height) != l.rows.size() * size_t(l.cell_h)) {
    *error = "png: the picture is " + std::to_string(picture.width) + " by " + std::to_string(picture.height) +
             " pixels, not the size its pxt-sheet text gives";
    return -1;
  }
  // No failure return follows, so a refused sheet leaves the caller's font as it was.
  font->ascent = l.ascent;
  font->descent = l.descent;
  font->unicode = l.unicode;
  for (size_t r = 0; r < l.rows.size(); r++)
    for (int k = 0; k < LABELLED_COLUMNS; k++) {
      const int left = l.label_w + k * l.cell_w, top = int(r) * l.cell_h;
      GLYPH g = GLYPH_BLANK(l.cell_w, l.cell_h);
      bool all_grey = true;
      for (int y = 0; y < l.cell_h; y++)
        for (int x = 0; x < l.cell_w; x++) {
          const unsigned char* p = picture.rgba.data() + (size_t(top + y) * size_t(picture.width) + size_t(left + x)) * 4;
          // Below 64 is ink, 64 to 191 is grey, and anything lighter is paper.
          const int lum = p[3] < 128 ? 255 : luminance(p);  // clear is paper
          all_grey = all_grey && lum >= 64 && lum < 192;
          if (lum < 64) GLYPH_SET(g, x, y, true);
        }
      // One pixel outside the grey band makes the cell a glyph, so an all-white cell becomes a
      // glyph without ink, such as a space, while an all-grey one leaves its code unmapped.
      if (all_grey) continue;
      g.advance = l.advance;
      // The glyph is the whole cell, placed by its offsets. With cell_h 16 and baseline 12, y_off
      // is -4: the cell reaches 4 rows below the baseline. write_labelled's formulas turn these
      // offsets back into the same cell positions.
      g.x_off = -l.origin;
      g.y_off = l.baseline - l.cell_h;
      FONT_ADD_GLYPH(font, std::move(g), l.rows[r] + uint32_t(k));
    }
  return 0;
}

// Whether the font is all in codes 32..127, which the 16 by 6 sheet holds by place.
bool fits_cells(const FONT& font) {
  for (const FONT_CODE& c : font.codes)
    if (c.code < uint32_t(FONT_FIRST) || c.code > uint32_t(FONT_LAST)) return false;
  // A sequence of codes has no place in the 16 by 6 sheet, so having one sends the font to
  // write_labelled, which notes what it drops.
  return font.sequences.empty();
}

int write_labelled(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
                   std::vector<FORMAT_FILE>* files, std::string* error) {
  const FONT_BOX box = FONT_BOUNDS(font);
  // The cell must cover the ink, the origin, the widest advance, the ascent and the descent. With
  // left -1 and right 8 it is 9 wide and the origin is at column 1.
  const int left = std::min(0, box.left), right = std::max(box.left + box.width, FONT_MAX_ADVANCE(font));
  const int bottom = std::min(box.bottom, -std::max(font.descent, 0));
  const int top = std::max(box.bottom + box.height, font.ascent);
  LAYOUT l;
  l.cell_w = options.cell_w > 0 ? options.cell_w : std::max(1, right - left);
  l.cell_h = options.cell_h > 0 ? options.cell_h : std::max(1, top - bottom);
  if (l.cell_w > GLYPH_MAX_SIZE || l.cell_h > GLYPH_MAX_SIZE) {
    *error = "a cell of " + std::to_string(l.cell_w) + " by " + std::to_string(l.cell_h) +
             " pixels holds the font's glyphs; a labelled sheet's cell is at most 256 by 256";
    return -1;
  }
  // A given cell may be smaller than the font needs; origin and baseline are then held within it,
  // because parse_layout refuses values past the cell.
  l.origin = std::min(-left, l.cell_w);
  l.baseline = std::clamp(top, 0, l.cell_h);
  l.advance = FONT_MAX_ADVANCE(font);
  l.ascent = font.ascent;
  l.descent = font.descent;
  l.unicode = font.unicode;
  uint32_t highest = 0;
  for (const FONT_CODE& c : font.codes) {
    // Only the last row is compared, and highest simply takes the latest code, so both count on
    // font.codes being in rising order. Code 0x41 opens row 0x40.
    if (l.rows.empty() || l.rows.back() != c.code / 16 * 16) l.rows.push_back(c.code / 16 * 16);
    highest = c.code;
  }
  char digits_text[16];
  // The highest row start sets the number of digits for every label, at least two. 0x2500 needs 4,
  // making the strip 4 * 4 + 1 = 17 pixels wide with its blank first column.
  const int digits = std::max(2, std::snprintf(digits_text, sizeof digits_text, "%X", unsigned(highest / 16 * 16)));
  l.label_w = digits * DIGIT_W + 1;
  const int width = l.label_w + LABELLED_COLUMNS * l.cell_w;
  const size_t height = l.rows.size() * size_t(l.cell_h);
  // The same limits read_labelled decodes with, a side of 1 << 20 and 1 << 25 pixels in all, so an
  // oversized sheet is refused before its pixels are allocated.
  if (height > size_t(1 << 20) || size_t(width) * height > (size_t(1) << 25)) {
    *error = "a sheet of " + std::to_string(width) + " by " + std::to_string(height) + " pixels is more than a reader takes";
    return -1;
  }
  std::vector<unsigned char> pixels(size_t(width) * height, PAPER);
  long cut = 0;
  for (size_t r = 0; r < l.rows.size(); r++) {
    const int y0 = int(r) * l.cell_h;
    char label[16];
    std::snprintf(label, sizeof label, "%0*X", digits, unsigned(l.rows[r]));
    for (int i = 0; label[i]; i++) {
      // %X prints capitals, so 'A' maps to entry 10. Bit 14 is the digit's top-left dot and bit 0
      // its bottom-right one.
      const uint16_t bits = HEX_DIGITS[label[i] <= '9' ? label[i] - '0' : label[i] - 'A' + 10];
      for (int dy = 0; dy < DIGIT_H && dy < l.cell_h; dy++)  // a short cell shows the label's top
        for (int dx = 0; dx < 3; dx++)
          if ((bits >> (14 - dy * 3 - dx)) & 1) pixels[size_t(y0 + dy) * size_t(width) + size_t(1 + i * DIGIT_W + dx)] = ABSENT;
    }
    for (int k = 0; k < LABELLED_COLUMNS; k++) {
      const uint32_t code = l.rows[r] + uint32_t(k);
      const GLYPH* g = FONT_GLYPH(font, code);
      const int x0 = l.label_w + k * l.cell_w;
      if (!g) {
        for (int y = 0; y < l.cell_h; y++)
          std::fill_n(pixels.begin() + long(size_t(y0 + y) * size_t(width) + size_t(x0)), l.cell_w, ABSENT);
        continue;
      }
      for (int y = 0; y < g->height; y++)
        for (int x = 0; x < g->width; x++) {
          if (!GLYPH_INK(*g, x, y)) continue;
          // y_off is measured upwards from the baseline to the glyph's bottom edge, while picture
          // rows run down. With baseline 12, height 9 and y_off 0, row 0 lands on 3 and row 8 on
          // 11, just above the baseline.
          const int cx = l.origin + g->x_off + x, cy = l.baseline - g->y_off - g->height + y;
          // Without this test, ink past the cell would spill into neighbouring cells or outside
          // the buffer.
          if (cx < 0 || cy < 0 || cx >= l.cell_w || cy >= l.cell_h) {
            cut++;
            continue;
          }
          pixels[size_t(y0 + cy) * size_t(width) + size_t(x0 + cx)] = INK;
        }
    }
  }
  std::vector<unsigned char> png = PNG_ENCODE(pixels, width, int(height), 1);
  if (png.empty()) {
    *error = "the PNG encoder refused the picture";
    return -1;
  }
  // Added to the finished file right after its header, since PNG_TEXT stops looking at the first
  // IDAT.
  PNG_ADD_TEXT(&png, LABELLED_KEY, layout_text(l));
  std::vector<std::string> notes;
  if (cut) notes.push_back("png: " + std::to_string(cut) + (cut == 1 ? " ink pixel" : " ink pixels") + " outside the " +
                           std::to_string(l.cell_w) + " by " + std::to_string(l.cell_h) + " cell cut");
  // The layout holds one advance for the whole sheet, so differing widths are lost when it is read
  // back.
  if (!FONT_MONOSPACE(font))
    notes.push_back("png: every glyph gets the widest advance, " + std::to_string(l.advance) + " pixels");
  // Starts at all glyphs and drops by one the first time a code reaches each, so a glyph shared by
  // two codes is counted once.
  size_t unmapped = font.glyphs.size();
  std::vector<bool> reached(font.glyphs.size(), false);
  for (const FONT_CODE& c : font.codes)
    if (c.glyph < reached.size() && !reached[c.glyph]) reached[c.glyph] = true, unmapped--;
  if (unmapped) notes.push_back("png: " + std::to_string(unmapped) + (unmapped == 1 ? " glyph" : " glyphs") + " with no code left out");
  if (!font.sequences.empty())
    notes.push_back("png: " + std::to_string(font.sequences.size()) +
                    (font.sequences.size() == 1 ? " sequence" : " sequences") + " of codes left out");
  files->push_back({path, std::move(png), std::move(notes)});
  return 0;
}

}  // namespace

// Looks at the 8 signature bytes alone, so true promises neither an intact picture nor a font
// sheet. The size test must come first, as equal reads all 8.
bool PNG_SHEET_SNIFF(std::span<const unsigned char> bytes) {
  return bytes.size() >= sizeof PNG_SIGNATURE && std::equal(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE), bytes.begin());
}

int PNG_SHEET_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, FONT* font, std::string* error) {
  std::string text;
  // Once the text is found its verdict is final: a damaged layout is an error, with no second try
  // as a plain sheet.
  if (PNG_TEXT(bytes, LABELLED_KEY, &text)) return read_labelled(bytes, text, options, font, error);
  // The cells are gathered in a local, so the caller's font is replaced only after both the
  // reading and FONT_CHECK succeed.
  CELL_FONT cells;
  if (read_cells(bytes, options, &cells, error) != 0) return -1;
  if (const char* problem = FONT_CHECK(cells)) {
    *error = problem;
    return -1;
  }
  *font = FONT_FROM_CELLS(cells);
  return 0;
}

int PNG_SHEET_WRITE(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
                    std::vector<FORMAT_FILE>* files, std::string* error) {
  if (!fits_cells(font)) return write_labelled(font, path, options, files, error);
  CELL_FONT cells;
  FONT_TO_CELLS(font, "png", &cells);
  // FONT_CHECK gives null when the font is in order, otherwise the message to pass on; it runs
  // before any file is added.
  if (const char* problem = FONT_CHECK(cells)) {
    *error = problem;
    return -1;
  }
  if (write_cells(cells, path, options, files, error) != 0) return -1;
  // What the view had to cut goes with the picture, after the font's own notes.
  for (size_t i = font.notes.size(); i < cells.notes.size(); i++) files->front().notes.push_back(cells.notes[i]);
  return 0;
}
