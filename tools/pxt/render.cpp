// pxt render FONT TEXT -o OUT.png: a PXT font's TEXT drawn by the editor's own
// renderer, one line at a time on the 640 by 480 screen, gathered into one
// picture; any other font's drawn glyph by glyph, every glyph it has.
#include "tools/pxt/pxt_tool.h"
#include "screen/px.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace pxt_tool {

namespace {

constexpr int SCREEN_W = 640, SCREEN_H = 480;
constexpr int PRINT_MAX = 128;  // PXT_PRINT takes at most 128 bytes a call
constexpr size_t TEXT_MAX = size_t(1) << 20;

// On the command line a newline is hard to type: there the two characters \n
// end a line too (standard input is taken as it is).
std::string typed_newlines(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    const bool typed = text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n';
    out += typed ? '\n' : text[i];
    i += typed ? 1 : 0;
  }
  return out;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();  // the last newline ends a line
  return lines;
}

// Prints a line in pieces of at most 128 bytes, never parting an escape from its colour.
void print_line(const std::string& line) {
  size_t at = 0;
  while (at < line.size()) {
    size_t n = std::min<size_t>(PRINT_MAX, line.size() - at);
    if (n == PRINT_MAX && static_cast<unsigned char>(line[at + n - 1]) == 127) n--;
    PXT_PRINT(line.data() + at, int(n));
    at += n;
  }
}

// The last column with ink on the screen's rows [0, h), or -1.
int last_ink(int h, int bg) {
  for (int x = SCREEN_W - 1; x >= 0; x--)
    for (int y = 0; y < h; y++)
      if (PX_GETPIXEL(x, y) != bg) return x;
  return -1;
}

// The last column with ink of a line drawn on the screen: its width in the picture.
int drawn_width(const std::string& line, int line_h, int bg) {
  const int colour = PX_GETCOLOR();
  PX_SETCOLOR(bg);
  PX_RECT(0, SCREEN_W - 1, 0, SCREEN_H - 1);
  PX_SETCOLOR(colour);
  // Cursor on the baseline: the line bottom is the renderer's drop below it.
  PX_MOVE(0, line_h - 1 - PXT_DROP());
  print_line(line);
  return std::max(PX_GETXPOS(), last_ink(line_h, bg) + 1);
}

// The editor's renderer: each line drawn twice, once to measure the picture and
// once into it, so the picture is the only copy of what was drawn.
int render_pxt(const Options& o, const CELL_FONT& font, const std::vector<std::string>& lines, int fg, int bg) {
  const std::string& path = o.args[0];
  std::vector<unsigned char> image;
  if (define_font(font, &image, path) != OK) return FAILED;
  int tallest = font.max_y;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) tallest = std::max(tallest, FONT_HEIGHT(font, c));
  const int line_h = tallest;  // every glyph fits above the line bottom
  if (long(lines.size()) * line_h > 30000) return fail("the text has too many lines for one picture");
  PXT_JUSTIFY(-1, -1);
  int width = 1;
  for (int pass = 0; pass < 2; pass++) {
    PX_SETCOLOR(fg);  // an escape's colour carries on into the lines after it
    Picture out(pass ? width : 1, pass ? int(lines.size()) * line_h : 1, bg);
    for (size_t k = 0; k < lines.size(); k++) {
      if (PXT_WIDTH(lines[k].data(), int(lines[k].size())) > SCREEN_W - 8)
        return fail("a line of the text is wider than the 632 pixels drawn at once");
      const int w = drawn_width(lines[k], line_h, bg);
      if (pass == 0) width = std::max(width, w);
      else copy_screen(&out, 0, 0, width, line_h, 0, int(k) * line_h);
    }
    if (pass) return write_picture(out, o.scale, o.out, path);
  }
  return FAILED;
}

// One thing a line draws: a glyph (or a code the font lacks), a tab, or a colour.
struct ITEM {
  enum { CODE, TAB, COLOUR } kind;
  uint32_t value;
};

// A line's UTF-8 as items; a byte 127 and the byte after it change the colour,
// as the editor's renderer takes them. A malformed byte is U+FFFD.
std::vector<ITEM> items_of(const std::string& line) {
  std::vector<ITEM> items;
  for (size_t i = 0; i < line.size();) {
    const unsigned char b = static_cast<unsigned char>(line[i]);
    if (b == 127) {
      if (i + 1 < line.size()) items.push_back({ITEM::COLOUR, static_cast<unsigned char>(line[i + 1]) & 15u});
      i += 2;
      continue;
    }
    if (b == '\t') {
      items.push_back({ITEM::TAB, 0});
      i++;
      continue;
    }
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t code = n == 1 ? b : b & (0x7Fu >> n);
    bool good = n > 0 && i + n <= line.size();
    for (size_t k = 1; good && k < n; k++) {
      const unsigned char c = static_cast<unsigned char>(line[i + k]);
      good = (c >> 6) == 2;
      code = code << 6 | (c & 0x3F);
    }
    static constexpr uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    good = good && code >= least[n] && code <= CODE_MAX && !(code >= 0xD800 && code <= 0xDFFF);
    items.push_back({ITEM::CODE, good ? code : 0xFFFD});
    i += good ? n : 1;
  }
  return items;
}

// Every glyph at its own offset and advance from the pen, the pen on the
// baseline; a code the font lacks draws its default character, else nothing.
int render_whole(const Options& o, const FONT& font, const std::vector<std::string>& lines, int fg, int bg) {
  const std::string& path = o.args[0];
  const FONT_BOX box = FONT_BOUNDS(font);
  const int above = std::max(font.ascent, box.bottom + box.height), below = std::max(font.descent, -box.bottom);
  const int line_h = std::max(1, above + below);
  const int start_x = std::max(0, -box.left);  // ink left of the first origin stays in the picture
  const GLYPH* fallback = font.default_char >= 0 ? FONT_GLYPH(font, uint32_t(font.default_char)) : nullptr;
  const GLYPH* space = FONT_GLYPH(font, 32);
  const int tab = 8 * (space && space->advance > 0 ? space->advance : std::max(1, FONT_MAX_ADVANCE(font)));
  constexpr long SIDE_MAX = 30000;
  if (long(lines.size()) * line_h > SIDE_MAX) return fail("the text has too many lines for one picture");
  // One past each glyph's last column of ink, found once a glyph.
  std::vector<int> ends(font.glyphs.size(), -1);
  const auto ink_end = [&](const GLYPH& g) {
    int& end = ends[size_t(&g - font.glyphs.data())];
    if (end < 0) end = GLYPH_INK_END(g);
    return end;
  };
  std::set<uint32_t> missing;
  std::vector<std::vector<ITEM>> items;
  for (const std::string& line : lines) items.push_back(items_of(line));
  int width = 1;
  for (int pass = 0; pass < 2; pass++) {
    Picture out(pass ? width : 1, pass ? int(lines.size()) * line_h : 1, bg);
    int colour = fg;
    for (size_t k = 0; k < items.size(); k++) {
      long pen = start_x;
      const int baseline = int(k) * line_h + above;  // first row below the baseline
      for (const ITEM& item : items[k]) {
        if (item.kind == ITEM::COLOUR) {
          colour = int(item.value);
          continue;
        }
        if (item.kind == ITEM::TAB) {
          pen = start_x + ((pen - start_x) / tab + 1) * tab;
          continue;
        }
        const GLYPH* g = FONT_GLYPH(font, item.value);
        if (!g) {
          if (pass == 0) missing.insert(item.value);
          g = fallback;
        }
        if (!g) continue;
        const long left = pen + g->x_off;
        for (int y = 0; pass && y < g->height; y++)
          for (int x = 0; x < g->width; x++)
            if (GLYPH_INK(*g, x, y)) out.set(int(left + x), baseline - g->y_off - g->height + y, colour);
        if (pass == 0) width = int(std::clamp<long>(std::max<long>(width, left + ink_end(*g)), 1, SIDE_MAX + 1));
        pen += g->advance;
        if (pass == 0) width = int(std::clamp<long>(std::max<long>(width, pen), 1, SIDE_MAX + 1));
      }
    }
    if (pass == 0 && width > SIDE_MAX) return fail("a line of the text is wider than the 30000 pixels of one picture");
    if (pass == 0 && long(width) * o.scale * long(lines.size()) * line_h * o.scale > (64L << 20))
      return fail(o.out + ": a picture of " + std::to_string(long(width) * o.scale) + " x " +
                  std::to_string(long(lines.size()) * line_h * o.scale) + " pixels is not written");
    if (pass == 0 && !missing.empty()) {
      std::string list;
      for (uint32_t c : missing) list += (list.empty() ? "" : ", ") + CODE_LABEL(font, c);
      std::fprintf(stderr, "pxt: %s: no glyph for %s; %s\n", path.c_str(), list.c_str(),
                   fallback ? "drawn as the default character" : "left out");
    }
    if (pass) return write_picture(out, o.scale, o.out, path);
  }
  return FAILED;
}

}  // namespace

int render(const Options& o) {
  const std::string& path = o.args[0];
  std::string text = typed_newlines(o.args[1]);
  if (o.args[1] == "-") {
    text.clear();
    char chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) {
      text.append(chunk, n);
      if (text.size() > TEXT_MAX) return fail("standard input: more than 1 MiB of text");
    }
    if (std::ferror(stdin)) return fail("standard input: cannot be read");
  }
  const std::vector<std::string> lines = split_lines(text);
  const int fg = o.fg >= 0 ? o.fg : 0, bg = o.bg >= 0 ? o.bg : 15;
  FONT font;
  const FORMAT* found = nullptr;
  if (read_whole(path, o, &font, &found) != OK) return FAILED;
  if (std::string_view(found->name) != "pxt") return render_whole(o, font, lines, fg, bg);
  CELL_FONT cells;
  FONT_TO_CELLS(font, found->name, &cells);
  if (const char* problem = FONT_CHECK(cells)) return fail(path + ": " + problem);
  return render_pxt(o, cells, lines, fg, bg);
}

}  // namespace pxt_tool
