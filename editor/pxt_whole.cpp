// The whole font behind the editor's pages. Page n shows codes 32 + 96n to
// 127 + 96n in the working buffer, page 0 being the system's own 32..127; each
// page the run visits keeps its buffer, and a save folds every character that
// changed back into the font's glyphs, leaving every other glyph as it was read.
#include "editor/editor.h"
#include "formats/formats.h"
#include "screen/px.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

int EDIT_PAGE = 0;

namespace {

// A page's working buffer as it stands (when not shown) and as it was first shown.
struct PAGE_STORE {
  std::vector<unsigned char> now, loaded;
};

FONT whole;                        // the font as read (a PXT font: its 96 characters)
bool have_whole = false;           // the input was another format, read whole
std::string whole_format;          // the format it was read as, for the notes
std::map<int, PAGE_STORE> pages;   // every page shown so far, page 0 always
int start_max_x = 0, start_max_y = 0, start_drop = 0;  // the font-wide values as loaded
std::set<uint32_t> told;           // codes whose hidden ink was noted

uint32_t code_of(int page, int c) { return uint32_t(c + PXT_CHARS * page); }

// The codes of a page as a font of its own, at the cells' codes 32..127.
FONT page_font(int page) {
  FONT t;
  t.ascent = whole.ascent;
  t.descent = whole.descent;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++)
    if (const GLYPH* g = FONT_GLYPH(whole, code_of(page, c))) FONT_ADD_GLYPH(&t, *g, uint32_t(c));
  return t;
}

// A page's view in the working-buffer layout, through the PXT bytes as an
// imported font is loaded, so every page is what loading it as PXT would give.
std::vector<unsigned char> page_view(int page) {
  std::vector<unsigned char> buffer(PXT_BUFFER_SIZE);
  CELL_FONT cells;
  const FONT codes = page_font(page);
  FONT_TO_CELLS(codes, whole_format.c_str(), &cells);
  // A code with no glyph gets the box of the default character (or the widest
  // advance) on the whole line, so what is painted there is kept; page 0 stays
  // as the system's import shows it.
  if (page != 0) {
    const GLYPH* fallback = whole.default_char >= 0 ? FONT_GLYPH(whole, uint32_t(whole.default_char)) : nullptr;
    const int width = std::clamp(fallback ? fallback->advance : FONT_MAX_ADVANCE(whole), 0, FONT_MAX_WIDTH);
    for (int c = FONT_FIRST; c <= FONT_LAST; c++)
      if (!FONT_GLYPH(codes, uint32_t(c))) FONT_SET_SIZE(cells, c, width, cells.max_y);
  }
  const std::vector<unsigned char> bytes = FONT_TO_PXT(cells, nullptr);
  if (!bytes.empty()) PXT_DECODE(bytes.data(), bytes.size(), buffer.data());
  return buffer;
}

int width_of(const unsigned char* buffer, int c) { return reinterpret_cast<const PXT_HEAD*>(buffer)->x_size[c - 32]; }
int height_of(const unsigned char* buffer, int c) { return reinterpret_cast<const PXT_HEAD*>(buffer)->y_size[c - 32]; }

bool cell_changed(const std::vector<unsigned char>& now, const std::vector<unsigned char>& loaded, int c) {
  return width_of(now.data(), c) != width_of(loaded.data(), c) ||
         height_of(now.data(), c) != height_of(loaded.data(), c) ||
         std::memcmp(PXT_CELL(const_cast<unsigned char*>(now.data()), c),
                     PXT_CELL(const_cast<unsigned char*>(loaded.data()), c), PXT_CELL_SIZE) != 0;
}

// Whether the grid shows pixel (x, y) of a glyph (x from the origin, y rows
// above the baseline's row 0): inside the 64 by 48 cell and the pixels its
// advance's bytes draw.
bool shown(int x, int y, int advance, int descent) {
  const int row = PXT_CELL_ROWS - 1 - (y + descent);
  return x >= 0 && x < FONT_DRAWN_WIDTH(std::clamp(advance, 0, 64)) && row >= 0 && row < PXT_CELL_ROWS;
}

// The glyph an edited cell stands for: the cell's box (its height rows on the
// line bottom, the pixels its width's bytes draw), together with whatever of the
// glyph as read the grid never showed, in the glyph's own box widened to the ink.
GLYPH fold_glyph(const unsigned char* buffer, int c, const GLYPH* before) {
  const int width = width_of(buffer, c), height = std::min(height_of(buffer, c), PXT_CELL_ROWS);
  const int descent = whole.descent;
  std::vector<std::pair<int, int>> ink;  // (x, y) from the origin, y rows above the baseline
  const int drawn = FONT_DRAWN_WIDTH(width);
  const unsigned char* cell = PXT_CELL(const_cast<unsigned char*>(buffer), c);
  for (int row = PXT_CELL_ROWS - height; row < PXT_CELL_ROWS; row++)
    for (int x = 0; x < drawn; x++)
      if ((cell[row * PXT_CELL_ROW_BYTES + x / 8] >> (7 - x % 8)) & 1) ink.push_back({x, PXT_CELL_ROWS - 1 - row - descent});
  if (before)
    for (int y = 0; y < before->height; y++)
      for (int x = 0; x < before->width; x++) {
        const int fx = before->x_off + x, fy = before->y_off + before->height - 1 - y;
        if (GLYPH_INK(*before, x, y) && !shown(fx, fy, before->advance, descent)) ink.push_back({fx, fy});
      }
  GLYPH g;
  if (before) {
    g.name = before->name;
    if (before->advance == width) g.swidth = before->swidth;
  }
  g.advance = width;
  const bool boxed = before && before->width > 0 && before->height > 0;
  if (ink.empty() && !boxed) return g;
  int left = boxed ? before->x_off : ink[0].first, bottom = boxed ? before->y_off : ink[0].second;
  int right = boxed ? left + before->width - 1 : left, top = boxed ? bottom + before->height - 1 : bottom;
  for (const auto& [x, y] : ink) {
    left = std::min(left, x), right = std::max(right, x);
    bottom = std::min(bottom, y), top = std::max(top, y);
  }
  GLYPH box = GLYPH_BLANK(right - left + 1, top - bottom + 1);
  box.name = g.name, box.swidth = g.swidth, box.advance = g.advance;
  box.x_off = left;
  box.y_off = bottom;
  for (const auto& [x, y] : ink) GLYPH_SET(box, x - left, top - y, true);
  return box;
}

// Folds every changed character of every page into the whole font, and the
// font-wide values the markers set.
FONT folded(const unsigned char* buffer) {
  FONT font = whole;
  font.notes.clear();
  for (const auto& [page, store] : pages) {
    const std::vector<unsigned char>& now =
        page == EDIT_PAGE ? std::vector<unsigned char>(buffer, buffer + PXT_BUFFER_SIZE) : store.now;
    for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
      if (!cell_changed(now, store.loaded, c)) continue;
      const uint32_t code = code_of(page, c);
      GLYPH* before = FONT_GLYPH(&font, code);
      GLYPH g = fold_glyph(now.data(), c, before);
      if (before) *before = std::move(g);  // a glyph shared by several codes changes for all of them
      else FONT_ADD_GLYPH(&font, std::move(g), code);
    }
  }
  FONT_INDEX(&font);
  // The drop marker moves the baseline over the line bottom the glyphs stand on.
  if (EDIT_DROP != start_drop) {
    const int shift = font.descent - EDIT_DROP;
    for (GLYPH& g : font.glyphs) g.y_off += shift;
    font.descent = EDIT_DROP;
  }
  if (MAX_Y != start_max_y || EDIT_DROP != start_drop) font.ascent = MAX_Y - font.descent;
  if (MAX_X != start_max_x) font.box_width = MAX_X;  // written where the format has a place (FONTBOUNDINGBOX)
  return font;
}

}  // namespace

uint32_t EDIT_CODE() { return code_of(EDIT_PAGE, static_cast<unsigned char>(EDIT_CHAR)); }

int WHOLE_OPEN(const char* path, int size_px, const FORMAT** format, std::string* error) {
  have_whole = false;
  std::vector<unsigned char> bytes;
  std::string reason;
  // What cannot be read here is the import's to judge (a broken gzip is named)
  // or the PXT loader's (a file that does not open), as it always was.
  const bool readable = FONT_FILE_BYTES(path, &bytes, &reason) == 0;
  const FORMAT* f = readable ? FORMAT_DETECT(bytes, path) : nullptr;
  int import = 1;
  std::string import_error;
  if (f && f->scalable) {
    // Only a face with outlines needs a size: a bitmap-only sfnt reads at its strike.
    FONT probe;
    if (size_px <= 0 && f->read(bytes, FORMAT_OPTIONS{}, &probe, &reason) != 0) {
      *error = std::string(path) + ": " + reason;  // the reader names --size
      return -1;
    }
  } else {
    // The import decides what is the PXT loader's, as for every earlier run.
    CELL_FONT cells;
    import = FONT_IMPORT(path, &cells, &import_error);
    if (import == 0) return 0;
  }
  FORMAT_OPTIONS options;
  options.size_px = size_px;
  options.input = path;
  FONT font;
  if (FONT_READ(path, nullptr, options, &font, &f, error) != 0) {
    if (import < 0) *error = import_error;
    return -1;
  }
  if (font.ascent + font.descent > FONT_MAX_ROWS || FONT_MAX_ADVANCE(font) > FONT_MAX_WIDTH) {
    *error = std::string(path) + ": the font's line is " + std::to_string(font.ascent + font.descent) +
             " rows and its widest advance " + std::to_string(FONT_MAX_ADVANCE(font)) +
             " pixels, more than the grid's 48 rows by 64 pixels; pxt convert can make a copy that fits";
    return -1;
  }
  if (import < 0) {
    *error = import_error;
    return -1;
  }
  whole = std::move(font);
  whole_format = f->name;
  have_whole = true;
  if (format) *format = f;
  return 1;
}

void WHOLE_NOTE_PXT_OUTPUT(const char* filename) {
  if (!have_whole) return;
  // PXT holds codes 32..127: the view's own count of what it leaves out.
  CELL_FONT cells;
  FONT_TO_CELLS(whole, whole_format.c_str(), &cells);
  for (const std::string& note : cells.notes)
    if (note.ends_with("outside 32..127 left out")) std::fprintf(stderr, "%s: %s\n", filename, note.c_str());
}

int WHOLE_LOAD(char* filename, unsigned char* buffer) {
  CELL_FONT cells;
  FONT_TO_CELLS(page_font(0), whole_format.c_str(), &cells);
  for (const std::string& note : whole.notes) std::fprintf(stderr, "%s: %s\n", filename, note.c_str());
  for (const std::string& note : cells.notes) std::fprintf(stderr, "%s: %s\n", filename, note.c_str());
  // The editor takes the font as its PXT bytes: what their records cut is listed too.
  std::string warning;
  FONT_TO_PXT(cells, &warning);
  for (size_t start = 0; start < warning.size();) {
    const size_t end = std::min(warning.find('\n', start), warning.size());
    std::fprintf(stderr, "%s: %s\n", filename, warning.substr(start, end - start).c_str());
    start = end + 1;
  }
  const int rv = FONT_LOAD_IMPORTED(filename, cells, buffer);
  MAX_X = std::max(MAX_X, std::min(whole.box_width, FONT_MAX_WIDTH));  // a maximum width the file declares
  return rv;
}

void WHOLE_START(const unsigned char* buffer) {
  if (!have_whole) {
    // A PXT font (or a blank one): its 96 characters are the whole font.
    CELL_FONT cells;
    cells.buffer.assign(buffer, buffer + PXT_BUFFER_SIZE);
    cells.max_x = MAX_X, cells.max_y = MAX_Y, cells.drop = std::clamp(EDIT_DROP, 0, MAX_Y);
    whole = FONT_FROM_CELLS(cells);
    whole_format = "pxt";
  }
  pages.clear();
  told.clear();
  EDIT_PAGE = 0;
  pages[0].loaded.assign(buffer, buffer + PXT_BUFFER_SIZE);
  start_max_x = MAX_X, start_max_y = MAX_Y, start_drop = EDIT_DROP;
}

const FORMAT* WHOLE_VARIANT(const FORMAT* source) {
  if (!source || std::strcmp(source->name, "psf") != 0) return source;
  const std::string* version = FONT_PROPERTY(whole, "psf-version");
  return version && *version == "1" ? FORMAT_NAMED("psf1") : source;
}

int WHOLE_LAST_PAGE() { return (0x10FFFF - FONT_LAST) / PXT_CHARS; }

int WHOLE_INKED_PAGE(int from, int step) {
  for (int p = from + step; p >= 0 && p <= WHOLE_LAST_PAGE(); p += step) {
    if (pages.count(p)) return p;
    // The first code at or after the page's start tells whether it holds one.
    const auto it = std::lower_bound(whole.codes.begin(), whole.codes.end(), code_of(p, FONT_FIRST),
                                     [](const FONT_CODE& k, uint32_t v) { return k.code < v; });
    if (it == whole.codes.end()) {
      if (step > 0) return -1;
      continue;
    }
    if (it->code <= code_of(p, FONT_LAST)) return p;
    if (step > 0) p = int((it->code - FONT_FIRST) / PXT_CHARS) - 1;  // straight to the next page with a code
  }
  return -1;
}

void WHOLE_GO_PAGE(int page, unsigned char* buffer) {
  if (page == EDIT_PAGE || page < 0 || page > WHOLE_LAST_PAGE() || !buffer) return;
  PX_MOUSEVIS(0);
  const int c = static_cast<unsigned char>(EDIT_CHAR);
  FOLD_BACK(buffer);  // the edits go with their page
  pages[EDIT_PAGE].now.assign(buffer, buffer + PXT_BUFFER_SIZE);
  auto it = pages.find(page);
  if (it == pages.end()) {
    PAGE_STORE store;
    store.loaded = page_view(page);
    store.now = store.loaded;
    it = pages.emplace(page, std::move(store)).first;
  }
  std::memcpy(buffer, it->second.now.data(), PXT_BUFFER_SIZE);
  EDIT_PAGE = page;
  SHOW_CHAR(PXT_CELL(buffer, c));
  CHR_STATUS(EDIT_CHAR, buffer);
  WHOLE_NOTE_HIDDEN();
  UNDO_TITLE();
  PX_MOUSEVIS(1);
}

void WHOLE_NOTE_HIDDEN() {
  if (!have_whole) return;
  const uint32_t code = EDIT_CODE();
  const GLYPH* g = FONT_GLYPH(whole, code);
  if (!g || told.count(code)) return;
  int hidden = 0;
  for (int y = 0; y < g->height; y++)
    for (int x = 0; x < g->width; x++)
      if (GLYPH_INK(*g, x, y) && !shown(g->x_off + x, g->y_off + g->height - 1 - y, g->advance, whole.descent)) hidden++;
  if (hidden == 0) return;
  told.insert(code);
  std::fprintf(stderr, "U+%04X: %d ink pixel%s outside the grid's cell %s kept as %s when it is edited\n",
               unsigned(code), hidden, hidden == 1 ? "" : "s", hidden == 1 ? "is" : "are", hidden == 1 ? "it is" : "they are");
}

bool WHOLE_CHANGED(const unsigned char* buffer) {
  if (MAX_X != start_max_x || MAX_Y != start_max_y || EDIT_DROP != start_drop) return true;
  for (const auto& [page, store] : pages) {
    const std::vector<unsigned char> now =
        page == EDIT_PAGE ? std::vector<unsigned char>(buffer, buffer + PXT_BUFFER_SIZE) : store.now;
    if (!store.loaded.empty() && !now.empty() && now != store.loaded) return true;
  }
  return false;
}

unsigned char* WHOLE_PAGE_ZERO(unsigned char* buffer) {
  return EDIT_PAGE == 0 ? buffer : pages[0].now.data();
}

int WHOLE_SAVE(const char* path, const FORMAT* format, const unsigned char* buffer, std::string* error) {
  FORMAT_OPTIONS options;
  std::vector<std::string> notes;
  const int rv = FONT_WRITE(path, format, folded(buffer), options, error, &notes);
  for (const std::string& note : notes) std::fprintf(stderr, "%s: %s\n", path, note.c_str());
  return rv;
}
