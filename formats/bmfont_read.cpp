// AngelCode BMFont, text form: the .fnt's lines and the PNG pages it names,
// which lie beside it (their names are taken only inside the .fnt's folder).
// A page pixel is ink when it is opaque and bright (white ink on clear or black
// paper), or, for a glyph of one channel (chnl 1, 2, 4 or 8), when that channel is.
#include "formats/formats.h"
#include "formats/png_image.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <string>
#include <string_view>

namespace {

// Turns a .fnt's text and its pages into a FONT in two passes. The first pass walks the lines,
// splits each into a tag and fields, checks the numbers and gathers chars and page names without
// opening a page. The bitmaps the boxes claim are then summed against a limit, and a glyph is
// added for each char. The second pass decodes the pages in use one after another and cuts the
// chars' boxes into those glyphs. A bad line, name, page or box ends the read with -1 and a reason
// in `error`.
constexpr int PAGE_READ_MAX_SIDE = 4096;  // pages past this are refused before decoding
constexpr long PAGES_MAX = 4096;

// A line's key=value fields, as views into the line (a million char lines
// make no strings); a key given twice has its last value.
using FIELDS = std::vector<std::pair<std::string_view, std::string_view>>;

// Searches from the back, which is what makes a repeated key's last value win. The pointer is into
// `f`, so it holds only until parse_line next clears the fields. A key present without a value
// gives a pointer to an empty view, not null.
const std::string_view* field(const FIELDS& f, std::string_view key) {
  for (auto it = f.rbegin(); it != f.rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}

// One line: its tag, then key=value pairs, a value quoted when it holds spaces.
std::string_view parse_line(std::string_view line, FIELDS* fields) {
  fields->clear();
  size_t i = 0;
  const auto blank = [&] { return i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'); };
  while (blank()) i++;
  const size_t tag_start = i;
  while (i < line.size() && !blank()) i++;
  const std::string_view tag = line.substr(tag_start, i - tag_start);
  while (i < line.size()) {
    while (blank()) i++;
    const size_t key_start = i;
    while (i < line.size() && line[i] != '=' && !blank()) i++;
    const std::string_view key = line.substr(key_start, i - key_start);
    std::string_view value;
    // The '=' must touch its key: "id = 5" gives "id" and "5" as two keys with empty values, and
    // number() then takes id as missing.
    if (i < line.size() && line[i] == '=') {
      i++;
      if (i < line.size() && line[i] == '"') {
        const size_t end = line.find('"', i + 1);
        // In face="Ab c" the quotes stand at 5 and 10, so the value is the 4 characters from 6 and
        // the scan goes on at 11. A quote left open takes the rest of the line.
        value = line.substr(i + 1, (end == std::string_view::npos ? line.size() : end) - i - 1);
        i = end == std::string_view::npos ? line.size() : end + 1;
      } else {
        const size_t start = i;
        while (i < line.size() && !blank()) i++;
        value = line.substr(start, i - start);
      }
    }
    // The key is empty after trailing blanks or at a stray '=', and such a piece is dropped.
    if (!key.empty()) fields->emplace_back(key, value);
  }
  return tag;
}

// A whole number within [lo, hi]; missing gives `absent`. false when malformed.
bool number(const FIELDS& f, const char* key, long lo, long hi, long absent, long* value) {
  const std::string_view* v = field(f, key);
  if (!v || v->empty()) {
    *value = absent;
    return true;
  }
  const std::string_view s = *v;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *value);
  return ec == std::errc() && end == s.data() + s.size() && *value >= lo && *value <= hi;
}

// Whether a page's name stays inside the .fnt's folder: relative, no "..".
bool inside_folder(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = name.find('/', start);
    // On the last part `slash` is npos; the count is then huge and substr stops at the end of the
    // name.
    if (name.substr(start, slash - start) == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

// A char line's values, kept until its page is decoded. BMFONT_READ fills it by position, so the
// order of the fields matters.
struct CHAR {
  int32_t id, x, y, width, height, xoffset, yoffset, xadvance, page, chnl;
};

// `p` is one RGBA pixel. White at alpha 0 is paper for chnl 15 but ink for chnl 4, since a single
// channel is judged without regard to alpha. Mixed values such as 3 take the default test.
bool is_ink(const unsigned char* p, long chnl) {
  switch (chnl) {
    case 1: return p[2] >= 128;  // blue
    case 2: return p[1] >= 128;  // green
    case 4: return p[0] >= 128;  // red
    case 8: return p[3] >= 128;  // alpha
    default: return p[3] >= 128 && std::max({p[0], p[1], p[2]}) >= 128;
  }
}

}  // namespace

// Looks no further than the first 4096 bytes: the text must open with an info line and have a
// common line begin within them.
bool BMFONT_SNIFF(std::span<const unsigned char> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(bytes.size(), 4096));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return (text.starts_with("info ") || text.starts_with("info\t")) &&
         (text.find("\ncommon ") != std::string_view::npos || text.find("\ncommon\t") != std::string_view::npos);
}

// On -1 the font may be partly filled and must not be used. After success FONT_READ and import_as
// call FONT_INDEX on the result.
int BMFONT_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, FONT* font, std::string* error) {
  // FONT_READ puts its own path in `input` when the caller left it empty.
  if (options.input.empty()) {
    *error = "a BMFont's pages are files beside its .fnt, and the .fnt's name is not known here";
    return -1;
  }
  const size_t slash = options.input.rfind('/');
  // Keeps the trailing slash, so "fonts/a.fnt" gives "fonts/" and a bare "a.fnt" gives "", to
  // which a page name can be joined directly.
  const std::string folder = slash == std::string::npos ? "" : options.input.substr(0, slash + 1);
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  FIELDS f;
  bool have_common = false;
  long line_height = 0, base = 0, page_count = 1, kernings = 0;
  std::map<long, std::string> page_files;
  std::vector<CHAR> chars;
  size_t line_no = 0;
  for (size_t start = 0; start < text.size();) {
    // A last line without a newline ends at the text's size. Lines with a tag not handled below
    // are passed over.
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view tag = parse_line(text.substr(start, end - start), &f);
    start = end + 1;
    line_no++;
    const auto where = [&] { return "line " + std::to_string(line_no) + ": "; };
    if (tag == "info") {
      long size = 0, bold = 0, italic = 0, unicode = 1;
      if (!number(f, "size", -10000, 10000, 0, &size) || !number(f, "bold", 0, 1, 0, &bold) ||
          !number(f, "italic", 0, 1, 0, &italic) || !number(f, "unicode", 0, 1, 1, &unicode)) {
        *error = where() + "a size, bold, italic or unicode that is no number BMFont gives";
        return -1;
      }
      if (const std::string_view* face = field(f, "face")) font->family = *face;
      font->pixel_size = int(size < 0 ? -size : size);  // a negative size matched the cell height
      if (bold) font->weight = "Bold";
      if (italic) font->slant = "I";
      font->unicode = unicode != 0;
      if (const std::string_view* charset = field(f, "charset"); charset && !charset->empty())
        font->properties.emplace_back("charset", *charset);
    } else if (tag == "common") {
      // Holding the base within the line height keeps the descent computed from them at zero or
      // more.
      if (!number(f, "lineHeight", 0, 4096, 0, &line_height) || !number(f, "base", 0, 4096, 0, &base) ||
          !number(f, "pages", 0, PAGES_MAX, 1, &page_count) || base > line_height) {
        *error = where() + "the line height, base and pages must be numbers, the base within the line";
        return -1;
      }
      have_common = true;
    } else if (tag == "page") {
      long id = 0;
      const std::string_view* file = field(f, "file");
      if (!number(f, "id", 0, PAGES_MAX - 1, -1, &id) || id < 0 || !file) {
        *error = where() + "a page needs an id (0 to " + std::to_string(PAGES_MAX - 1) + ") and a file";
        return -1;
      }
      std::string name(*file);
      // Done before the check, so "..\x.png" is seen as leaving the folder.
      std::replace(name.begin(), name.end(), '\\', '/');
      if (!inside_folder(name)) {
        *error = where() + "the page \"" + std::string(*file) + "\" is not a file inside the .fnt's folder (no absolute name, no ..)";
        return -1;
      }
      page_files[id] = name;
    } else if (tag == "char") {
      long id, x, y, width, height, xoffset, yoffset, xadvance, page, chnl;
      if (!number(f, "id", 0, 0x10FFFF, -1, &id) || id < 0 || !number(f, "x", 0, PAGE_READ_MAX_SIDE, 0, &x) ||
          !number(f, "y", 0, PAGE_READ_MAX_SIDE, 0, &y) ||
          !number(f, "width", 0, GLYPH_MAX_SIZE, 0, &width) ||
          !number(f, "height", 0, GLYPH_MAX_SIZE, 0, &height) ||
          !number(f, "xoffset", -4096, 4096, 0, &xoffset) || !number(f, "yoffset", -4096, 4096, 0, &yoffset) ||
          !number(f, "xadvance", -4096, 4096, 0, &xadvance) || !number(f, "page", 0, PAGES_MAX - 1, 0, &page) ||
          !number(f, "chnl", 0, 15, 15, &chnl)) {
        *error = where() + "a char needs an id (a code to U+10FFFF) and numbers BMFont gives, a glyph at most " +
                 std::to_string(GLYPH_MAX_SIZE) + " pixels a side";
        return -1;
      }
      if (long(chars.size()) >= FONT_MAX_GLYPHS) {
        *error = "more than " + std::to_string(FONT_MAX_GLYPHS) + " chars, more than a font file may have";
        return -1;
      }
      // Every value is held in 32 bits by the bounds above.
      chars.push_back({int32_t(id), int32_t(x), int32_t(y), int32_t(width), int32_t(height), int32_t(xoffset),
                       int32_t(yoffset), int32_t(xadvance), int32_t(page), int32_t(chnl)});
    } else if (tag == "chars") {
      // Room for the chars the file says it has, as many as its text can hold.
      long count = 0;
      // The count is a hint: a wrong or malformed one is no error. Dividing by 32 bounds the
      // memory by the real text, so a 3200-byte file reserves at most 100 chars whatever it says.
      if (number(f, "count", 0, FONT_MAX_GLYPHS, 0, &count) && count > 0 && chars.empty())
        chars.reserve(std::min(size_t(count), text.size() / 32));
    } else if (tag == "kerning") {
      kernings++;
    }
  }
  if (!have_common) {
    *error = "no common line (lineHeight, base): not a BMFont text file";
    return -1;
  }
  // Boxes may overlap on a page, so a small file could claim far more bitmap than it holds.
  size_t claimed = 0;
  // Summed before a glyph is allocated, so an oversized claim costs no bitmap memory.
  for (const CHAR& c : chars) claimed += size_t(c.height) * size_t(GLYPH_ROW_BYTES(int(c.width)));
  if (claimed > FONT_MAX_FILE_BYTES) {
    *error = "its chars' boxes claim " + std::to_string(claimed >> 20) + " MiB of bitmaps, more than " +
             std::to_string(FONT_MAX_FILE_BYTES >> 20);
    return -1;
  }
  font->ascent = int(base);
  font->descent = int(line_height - base);
  std::vector<uint32_t> glyph_of(chars.size(), 0);
  // One page decoded at a time, its chars cut out, then let go.
  std::vector<long> pages;
  // Only pages that chars use are opened: chars on pages 2, 0, 2 give 0, 2, and a named page
  // without chars is not read.
  for (const CHAR& c : chars) pages.push_back(c.page);
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  // Glyphs are added empty in file order first, because the loop below fills them page by page;
  // `glyph_of` leads from a char's index to its glyph.
  for (size_t k = 0; k < chars.size(); k++) glyph_of[k] = FONT_ADD_GLYPH(font, GLYPH{}, uint32_t(chars[k].id));
  for (long page : pages) {
    const auto it = page_files.find(page);
    // A page line is not enough: the id must also lie below the common line's pages, which is 1
    // when not given.
    if (it == page_files.end() || page >= page_count) {
      *error = "a char is on page " + std::to_string(page) + ", which the .fnt does not name";
      return -1;
    }
    const std::string path = folder + it->second;
    std::vector<unsigned char> png;
    std::string reason;
    // Goes through the same reader as fonts, so a page must be a regular file within the size
    // limit, and a gzipped one is unpacked.
    if (FONT_FILE_BYTES(path.c_str(), &png, &reason) != 0) {
      *error = "page " + path + ": " + reason;
      return -1;
    }
    PNG_PICTURE picture;
    if (PNG_DECODE(png, PAGE_READ_MAX_SIDE, &picture, &reason) != 0) {
      *error = "page " + path + ": " + reason;
      return -1;
    }
    for (size_t k = 0; k < chars.size(); k++) {
      const CHAR& c = chars[k];
      if (c.page != page) continue;
      // Tested against the decoded picture, not the size the .fnt states, because the pixel index
      // below relies on it. An empty box may sit right on the edge.
      if (c.x + c.width > picture.width || c.y + c.height > picture.height) {
        *error = "char " + std::to_string(c.id) + ": its box lies outside page " + std::to_string(page) + " (" +
                 std::to_string(picture.width) + " by " + std::to_string(picture.height) + " pixels)";
        return -1;
      }
      GLYPH g = GLYPH_BLANK(int(c.width), int(c.height));
      g.advance = int(c.xadvance);
      g.x_off = int(c.xoffset);
      // From rows below the line's top to the box's bottom relative to the baseline: base 12,
      // yoffset 3 and height 11 give -2, two rows below it. BMFONT_WRITE does the inverse, 12 -
      // (-2 + 11) = 3.
      g.y_off = int(base - c.yoffset - c.height);
      for (int y = 0; y < g.height; y++)
        for (int x = 0; x < g.width; x++)
          if (is_ink(picture.rgba.data() + (size_t(c.y + y) * size_t(picture.width) + size_t(c.x + x)) * 4, c.chnl))
            GLYPH_SET(g, x, y, true);
      font->glyphs[glyph_of[k]] = std::move(g);
    }
  }
  if (kernings)
    font->notes.push_back("bmfont: " + std::to_string(kernings) + (kernings == 1 ? " kerning pair" : " kerning pairs") +
                          " left out");
  return 0;
}
