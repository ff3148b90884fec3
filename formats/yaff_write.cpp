// yaff out of a whole font: the font's facts and every other property, then
// every glyph with all its labels (u+XXXX for each code, sequences, its name
// as a tag), its rows, and the bearings and shift that place it: a global
// shift-up of minus the descent, and per glyph what differs from it.
#include "formats/formats.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// A value as yaff can hold it: control characters (a NUL would make the file
// no longer text) become spaces, and so do line ends unless `lines` keeps them.
std::string clean(const std::string& s, bool lines, long* replaced) {
  std::string out;
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\n' && lines) {
      out += c;
    } else if (u < 0x20 || u == 0x7f) {
      if (c != '\n' && c != '\r' && c != '\t') ++*replaced;
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

bool raster_like(const std::string& line) {
  return !line.empty() && (line == "-" || line.find_first_not_of(".@") == std::string::npos);
}

// key: value, or key: and the value's lines indented below it (on one line
// when its first line would read as a glyph's row). A value that is empty
// once cleaned cannot be written (key: alone is a label): counted in *empty.
struct OUT {
  FORMAT_TEXT text;
  long replaced = 0, empty = 0;
};
void property(OUT& out, const std::string& key, const std::string& value) {
  std::string v = clean(value, true, &out.replaced);
  std::vector<std::string> lines;
  for (size_t at = 0; at <= v.size();) {
    const size_t end = std::min(v.find('\n', at), v.size());
    const std::string line = trimmed(v.substr(at, end - at));
    if (!line.empty()) lines.push_back(line);
    at = end + 1;
  }
  if (lines.empty()) {
    out.empty++;
    return;
  }
  out.text += key + ':';
  if (lines.size() == 1 || raster_like(lines[0])) {
    out.text += ' ';
    for (size_t i = 0; i < lines.size(); i++) out.text += (i ? " " : "") + lines[i];
  } else {
    for (const std::string& line : lines) out.text += "\n    " + line;
  }
  out.text += '\n';
}

// A property key as yaff writes one: letters, digits, '-', '_' and '.'.
std::string key_of(const std::string& key) {
  std::string k;
  for (char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
    k += ok ? c : '-';
  }
  return k.empty() ? "property" : k;
}

// The keys this writer writes itself, and the metrics it writes per glyph.
bool own_key(std::string key) {
  for (char& c : key) c = c == '_' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* k : {"name", "family", "converter", "spacing", "pixel-size", "line-height", "ascent", "descent",
                        "shift-up", "left-bearing", "right-bearing", "tracking", "offset", "foundry", "weight", "slant",
                        "setwidth", "style", "copyright", "notice", "point-size", "dpi", "default-char"})
    if (key == k) return true;
  return false;
}

// Whether a glyph name reads back as a tag: two or more name characters, not
// a number, a u+ label or a quoted character.
bool tag_name(const std::string& name) {
  if (name.size() < 2 || (name[0] >= '0' && name[0] <= '9')) return false;
  if ((name[0] == 'u' || name[0] == 'U') && name[1] == '+') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::string code_label(uint32_t code, bool unicode) {
  char text[24];
  std::snprintf(text, sizeof text, unicode ? "u+%04x" : "0x%02x", unsigned(code));
  return text;
}


// yaff's word for the spacing: XLFD's letters as yaff names them, else as given or seen.
std::string spacing_of(const FONT& font) {
  const std::string& s = font.spacing;
  if (s == "C" || s == "c") return "character-cell";
  if (s == "M" || s == "m") return "monospace";
  if (s == "P" || s == "p") return "proportional";
  if (!s.empty()) return s;
  return FONT_MONOSPACE(font) ? "monospace" : "proportional";
}

// The columns a glyph's rows are written with: as far as the ink or the advance
// reach, whichever is wider; a row needs a pixel at least.
int columns_of(const GLYPH& g) {
  return g.height > 0 ? std::max({1, GLYPH_INK_END(g), std::min(g.width, g.advance - g.x_off)}) : 0;
}

// The text of a glyph's rows: eight pixels of a byte at a time.
struct PIXEL_TEXT {
  char text[256][8];
  PIXEL_TEXT() {
    for (int b = 0; b < 256; b++)
      for (int x = 0; x < 8; x++) text[b][x] = (b >> (7 - x)) & 1 ? '@' : '.';
  }
};

constexpr size_t PIECE_BYTES = size_t(1) << 20;

// Every glyph with its labels, rows and metrics, in the font's order, written a
// few at a time.
struct GLYPH_TEXT {
  const FONT& font;
  // Each glyph's codes in code order, as one list (codes[first[i]] to codes[first[i + 1]]):
  // a font of a million glyphs gets no list of its own for each.
  std::vector<uint32_t> first, codes;
  std::vector<std::pair<uint32_t, std::string>> sequences;  // by glyph, in the font's order
  size_t next = 0, sequence = 0;  // the glyph and the sequence to write next
  std::vector<std::string> labels;

  explicit GLYPH_TEXT(const FONT& f) : font(f), first(f.glyphs.size() + 1, 0), codes(f.codes.size()) {
    const size_t glyphs = f.glyphs.size();
    for (const FONT_CODE& c : f.codes)
      if (c.glyph < glyphs) first[c.glyph + 1]++;
    for (size_t i = 0; i < glyphs; i++) first[i + 1] += first[i];
    std::vector<uint32_t> at(first.begin(), first.end() - 1);
    for (const FONT_CODE& c : f.codes)
      if (c.glyph < glyphs) codes[at[c.glyph]++] = c.code;
    for (const FONT_SEQUENCE& s : f.sequences) {
      if (s.glyph >= glyphs || s.codes.empty()) continue;
      std::string label;
      for (uint32_t cp : s.codes) label += (label.empty() ? "" : ", ") + code_label(cp, true);
      sequences.emplace_back(s.glyph, label);
    }
    std::stable_sort(sequences.begin(), sequences.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }

  // The next glyph, unless it has no label to be written under.
  void write_next(FORMAT_TEXT& out) {
    static const PIXEL_TEXT pixels;
    const size_t i = next++;
    const GLYPH& g = font.glyphs[i];
    labels.clear();
    for (uint32_t k = first[i]; k < first[i + 1]; k++) labels.push_back(code_label(codes[k], font.unicode));
    for (; sequence < sequences.size() && sequences[sequence].first == i; ++sequence)
      labels.push_back(sequences[sequence].second);
    if (tag_name(g.name)) labels.push_back(g.name);
    if (labels.empty()) return;
    out += '\n';
    for (const std::string& l : labels) {
      out += l;
      out += ":\n";
    }
    const int cols = columns_of(g);
    if (cols == 0) out += "    -\n";
    const size_t row_bytes = size_t(GLYPH_ROW_BYTES(g.width));
    for (int y = 0; y < g.height && cols > 0; y++) {
      unsigned char* at = std::fill_n(out.grow(4 + size_t(cols) + 1), 4, ' ');
      // Columns past a bitmap of no width are blank; otherwise cols is within the width.
      if (g.width == 0) at = std::fill_n(at, cols, '.');
      for (int x = 0; x < cols && g.width > 0; x += 8) {
        const char* eight = pixels.text[g.rows[size_t(y) * row_bytes + size_t(x / 8)]];
        at = std::copy_n(eight, std::min(8, cols - x), at);
      }
      *at = '\n';
    }
    std::string metrics;
    if (g.x_off != 0) metrics += "    left-bearing: " + std::to_string(g.x_off) + "\n";
    if (g.advance != g.x_off + cols) metrics += "    right-bearing: " + std::to_string(g.advance - g.x_off - cols) + "\n";
    if (g.y_off != -font.descent) metrics += "    shift-up: " + std::to_string(g.y_off + font.descent) + "\n";
    if (!metrics.empty()) out += "\n" + metrics;
  }
};

}  // namespace

int YAFF_WRITE(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
               std::vector<FORMAT_FILE>* files, std::string* error) {
  OUT o;
  const std::string family = trimmed(clean(!options.name.empty() ? options.name : font.family, false, &o.replaced));
  const std::string* own_name = FONT_PROPERTY(font, "name");
  const int line = font.ascent + font.descent;
  FORMAT_TEXT& out = o.text;
  out += "# yaff font written by PXT_EDIT's pxt\n";
  for (const std::string& c : font.comments) out += "# " + trimmed(clean(c, false, &o.replaced)) + "\n";
  if (!family.empty() || own_name) property(o, "name", options.name.empty() && own_name ? *own_name : family);
  if (!family.empty()) property(o, "family", family);
  const std::pair<const char*, const std::string*> named[] = {
      {"foundry", &font.foundry}, {"weight", &font.weight},       {"slant", &font.slant},
      {"setwidth", &font.setwidth}, {"style", &font.add_style},   {"copyright", &font.copyright},
      {"notice", &font.notice}};
  for (const auto& [key, value] : named)
    if (!value->empty()) property(o, key, *value);
  property(o, "converter", "PXT_EDIT");
  property(o, "spacing", spacing_of(font));
  // The nominal size as the source gave it; the line only when it gave none.
  property(o, "pixel-size", std::to_string(font.pixel_size > 0 ? font.pixel_size : line));
  if (font.point_size > 0) property(o, "point-size", std::to_string((font.point_size + 5) / 10));
  if (font.res_x > 0 || font.res_y > 0)
    property(o, "dpi", std::to_string(font.res_x) + " " + std::to_string(font.res_y));
  if (font.default_char >= 0)
    property(o, "default-char", code_label(uint32_t(font.default_char), font.unicode));
  if (!FONT_PROPERTY(font, "line-height")) property(o, "line-height", std::to_string(line));
  property(o, "ascent", std::to_string(font.ascent));
  property(o, "descent", std::to_string(font.descent));
  for (const auto& [key, value] : font.properties) {
    if (own_key(key) && key != "line-height") continue;
    // A key made writable must not become one that means something here (a shift, the ascent).
    const std::string k = key_of(key);
    property(o, own_key(k) && k != key ? "x-" + k : k, value);
  }
  // Every glyph's raster ends on the line bottom unless it says otherwise.
  property(o, "shift-up", std::to_string(-font.descent));

  auto glyphs = std::make_shared<GLYPH_TEXT>(font);
  long unlabelled = 0, unnamed = 0;
  for (size_t i = 0, sequence = 0; i < font.glyphs.size(); i++) {
    bool labelled = glyphs->first[i] < glyphs->first[i + 1] || tag_name(font.glyphs[i].name);
    for (; sequence < glyphs->sequences.size() && glyphs->sequences[sequence].first == i; sequence++) labelled = true;
    if (!tag_name(font.glyphs[i].name) && !font.glyphs[i].name.empty()) unnamed++;
    if (!labelled) unlabelled++;
  }
  if (unlabelled == long(font.glyphs.size())) {
    *error = "the font has no glyph with a code or a name; a yaff glyph needs a label";
    return -1;
  }
  std::vector<std::string> notes;
  if (unlabelled)
    notes.push_back("yaff: " + std::to_string(unlabelled) + (unlabelled == 1 ? " glyph" : " glyphs") +
                    " with no code and no name left out: a yaff glyph needs a label");
  if (unnamed)
    notes.push_back("yaff: " + std::to_string(unnamed) + (unnamed == 1 ? " glyph name" : " glyph names") +
                    " left out: a tag is two or more letters, digits, '-', '_' or '.'");
  if (o.replaced)
    notes.push_back("yaff: " + std::to_string(o.replaced) + (o.replaced == 1 ? " control character" : " control characters") +
                    " in the font's names and properties written as spaces");
  if (o.empty)
    notes.push_back("yaff: " + std::to_string(o.empty) + (o.empty == 1 ? " property" : " properties") +
                    " with an empty value left out: a key with no value is a glyph's label");
  // The glyphs' text is made as the file is written: spelling every pixel, it
  // may be several times the size of the font.
  PXT_MORE more = [glyphs](std::vector<unsigned char>* piece) {
    FORMAT_TEXT text;
    text.bytes.swap(*piece);
    while (glyphs->next < glyphs->font.glyphs.size() && text.bytes.size() < PIECE_BYTES) glyphs->write_next(text);
    piece->swap(text.bytes);
  };
  files->push_back({path, std::move(out.bytes), std::move(notes), std::move(more)});
  return 0;
}
