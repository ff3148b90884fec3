// yaff out of a whole font: the font's facts and every other property, then
// every glyph with all its labels (u+XXXX for each code, sequences, its name
// as a tag), its rows, and the bearings and shift that place it: a global
// shift-up of minus the descent, and per glyph what differs from it.
#include "formats/formats.h"

#include <algorithm>
#include <cstdio>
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

  // Each glyph's codes in code order, as one list (first[i] to first[i + 1]):
  // a font of a million glyphs gets no list of its own for each.
  const size_t glyphs = font.glyphs.size();
  std::vector<uint32_t> first(glyphs + 1, 0), codes(font.codes.size());
  for (const FONT_CODE& c : font.codes)
    if (c.glyph < glyphs) first[c.glyph + 1]++;
  for (size_t i = 0; i < glyphs; i++) first[i + 1] += first[i];
  {
    std::vector<uint32_t> next(first.begin(), first.end() - 1);
    for (const FONT_CODE& c : font.codes)
      if (c.glyph < glyphs) codes[next[c.glyph]++] = c.code;
  }
  std::vector<std::pair<uint32_t, std::string>> sequences;  // by glyph, in the font's order
  for (const FONT_SEQUENCE& s : font.sequences) {
    if (s.glyph >= glyphs || s.codes.empty()) continue;
    std::string label;
    for (uint32_t cp : s.codes) label += (label.empty() ? "" : ", ") + code_label(cp, true);
    sequences.emplace_back(s.glyph, label);
  }
  std::stable_sort(sequences.begin(), sequences.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  auto sequence = sequences.begin();
  // Room for every glyph's rows and labels, so that the text is never moved as it grows.
  size_t estimate = out.bytes.size() + 4096;
  for (const GLYPH& g : font.glyphs)
    estimate += 96 + g.name.size() + size_t(g.height) * size_t(columns_of(g) + 5);
  out.bytes.reserve(estimate + 16 * font.codes.size());
  long unlabelled = 0, unnamed = 0;
  std::vector<std::string> labels;
  for (size_t i = 0; i < glyphs; i++) {
    const GLYPH& g = font.glyphs[i];
    labels.clear();
    for (uint32_t k = first[i]; k < first[i + 1]; k++) labels.push_back(code_label(codes[k], font.unicode));
    for (; sequence != sequences.end() && sequence->first == i; ++sequence) labels.push_back(sequence->second);
    if (tag_name(g.name)) labels.push_back(g.name);
    else if (!g.name.empty()) unnamed++;
    if (labels.empty()) {
      unlabelled++;
      continue;
    }
    out += '\n';
    for (const std::string& l : labels) out += l + ":\n";
    const int cols = columns_of(g);
    if (cols == 0) out += "    -\n";
    for (int y = 0; y < g.height && cols > 0; y++) {
      unsigned char* at = out.grow(4 + size_t(cols) + 1);
      at = std::fill_n(at, 4, ' ');
      for (int x = 0; x < cols; x++) *at++ = GLYPH_INK(g, x, y) ? '@' : '.';
      *at = '\n';
    }
    std::string metrics;
    if (g.x_off != 0) metrics += "    left-bearing: " + std::to_string(g.x_off) + "\n";
    if (g.advance != g.x_off + cols) metrics += "    right-bearing: " + std::to_string(g.advance - g.x_off - cols) + "\n";
    if (g.y_off != -font.descent)
      metrics += "    shift-up: " + std::to_string(g.y_off + font.descent) + "\n";
    if (!metrics.empty()) out += "\n" + metrics;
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
  files->push_back({path, std::move(out.bytes), std::move(notes)});
  return 0;
}
