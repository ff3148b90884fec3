// yaff, the plain-text font format: properties, labelled glyphs of '.' and '@'
// rows, per-glyph and global bearings and shift. Each kept glyph is placed on
// the line as the mapping to PXT says, every cut noted.
#include "formats/formats.h"
#include "formats/glyph_fit.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace {

using std::string_view;

struct METRICS {
  long left = 0, right = 0, shift_up = 0;
};

struct YAFF_GLYPH {
  int code = 0, rows = 0, cols = 0;
  std::vector<string_view> raster;
  METRICS metrics;
};

// The text a line at a time, the next line seen before it is taken, so a
// file of many short lines costs no memory per line.
struct LINES {
  string_view text;
  size_t at = 0, number = 0;  // number: of the line peek shows, from 0
  bool peek(string_view* line) const {
    if (at >= text.size()) return false;
    *line = text.substr(at, std::min(text.find('\n', at), text.size()) - at);
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    return true;
  }
  void take() {
    at = std::min(text.find('\n', at), text.size()) + 1;
    number++;
  }
};

constexpr size_t MAX_LABELS = 64;             // labels kept for one glyph
constexpr size_t MAX_KEPT_PROPERTIES = 256;   // global properties kept besides the ones read here

struct PARSE {
  LINES in;
  std::vector<std::pair<std::string, std::string>> properties;  // global, keys normalised
  METRICS global;
  std::vector<YAFF_GLYPH> kept;  // glyphs with a code from 32 to 127, first of each code
  bool seen[96] = {};
  long glyphs = 0;
  std::string* error = nullptr;
};

int fail(PARSE& p, size_t line, const std::string& reason) {
  *p.error = "line " + std::to_string(line + 1) + ": " + reason;
  return -1;
}

bool blank(string_view s) { return s.find_first_not_of(" \t") == string_view::npos; }
bool indented(string_view s) { return !s.empty() && (s[0] == ' ' || s[0] == '\t'); }

string_view trim(string_view s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Keys ignore case, and '-' and '_' are the same.
std::string normal_key(string_view key) {
  std::string k(trim(key));
  for (char& c : k) c = c == '_' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
  return k;
}

std::optional<long> whole(string_view s) {
  s = trim(s);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < -100000 || v > 100000) return std::nullopt;
  return v;
}

std::optional<long> number(string_view s, int base) {
  long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// A label's character (Unicode) or code; nullopt for a tag or a sequence.
struct LABEL {
  long value = -1;
  bool unicode = false;
};
LABEL label_of(string_view s) {
  if (s.size() > 2 && (s[0] == 'u' || s[0] == 'U') && s[1] == '+') return {number(s.substr(2), 16).value_or(-1), true};
  if (s.size() == 3 && (s[0] == '\'' || s[0] == '"') && s[2] == s[0]) return {static_cast<unsigned char>(s[1]), true};
  if (!s.empty() && s[0] >= '0' && s[0] <= '9') {
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return {number(s.substr(2), 16).value_or(-1), false};
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'o' || s[1] == 'O')) return {number(s.substr(2), 8).value_or(-1), false};
    return {number(s, 10).value_or(-1), false};
  }
  if (s.size() == 1 && static_cast<unsigned char>(s[0]) < 0x80) return {static_cast<unsigned char>(s[0]), true};
  return {};
}

// Where a line's key or label ends (at its ':'), a quoted character allowed.
size_t key_end(string_view line) {
  if (line.size() >= 4 && (line[0] == '\'' || line[0] == '"') && line[2] == line[0] && line[3] == ':') return 3;
  return line.find(':');
}

int apply_metric(PARSE& p, size_t line, METRICS& m, const std::string& key, string_view value) {
  const bool two = key == "offset";
  if (key != "left-bearing" && key != "right-bearing" && key != "shift-up" && key != "tracking" && !two) return 0;
  std::optional<long> a, b;
  if (two) {
    const string_view v = trim(value);
    const size_t space = v.find_first_of(" \t");
    a = whole(v.substr(0, space));
    b = space == string_view::npos ? std::nullopt : whole(v.substr(space));
  } else {
    a = b = whole(value);
  }
  if (!a || !b) return fail(p, line, "'" + key + "' is not a whole number");
  if (key == "left-bearing") m.left += *a;
  if (key == "right-bearing" || key == "tracking") m.right += *a;
  if (key == "shift-up") m.shift_up += *a;
  if (two) {
    m.left += *a;
    m.shift_up += *b;
  }
  return 0;
}

bool raster_row(string_view s) { return !s.empty() && s.find_first_not_of(".@") == string_view::npos; }

const std::string* property(const PARSE& p, const char* key) {
  for (const auto& [k, v] : p.properties)
    if (k == key) return &v;
  return nullptr;
}

// The first few hundred properties are kept for the font, and always the first
// of each that the line is built from.
void keep_property(PARSE& p, std::string key, std::string value) {
  const bool used = key == "ascent" || key == "descent" || key == "pixel-size" || key == "name" || key == "family";
  if (used ? property(p, key.c_str()) == nullptr : p.properties.size() < MAX_KEPT_PROPERTIES)
    p.properties.push_back({std::move(key), std::move(value)});
}

bool in_block(string_view line) { return blank(line) || indented(line) || line[0] == '#'; }

// The indented block after labels: a glyph (rows, then its properties) kept
// when a label gives it a code from 32 to 127.
int read_glyph(PARSE& p, const std::vector<string_view>& labels) {
  YAFF_GLYPH g;
  long unicode = -1, code = -1;
  for (string_view l : labels) {
    const LABEL lab = label_of(l);
    if (lab.unicode && unicode < 0) unicode = lab.value;
    if (!lab.unicode && code < 0) code = lab.value;
  }
  const long c = unicode >= 0 ? unicode : code;
  const bool keep = c >= FONT_FIRST && c <= FONT_LAST && !p.seen[c - FONT_FIRST];
  const size_t first = p.in.number;
  if (++p.glyphs > FONT_MAX_GLYPHS)
    return fail(p, first, "more than " + std::to_string(FONT_MAX_GLYPHS) + " glyphs");
  string_view line;
  p.in.peek(&line);
  const string_view indent = line.substr(0, line.find_first_not_of(" \t"));
  size_t rows = 0, cols = 0;
  if (trim(line) == "-") {
    p.in.take();
  } else {
    for (; p.in.peek(&line) && indented(line) && raster_row(trim(line)); p.in.take(), rows++) {
      const string_view row = trim(line);
      if (line.substr(0, indent.size()) != indent || line.find_first_not_of(" \t") != indent.size())
        return fail(p, p.in.number, "glyph rows not all indented alike");
      if (rows == 0) cols = row.size();
      if (row.size() != cols)
        return fail(p, p.in.number, "ragged glyph rows: " + std::to_string(row.size()) + " pixels after rows of " +
                                        std::to_string(cols));
      if (keep && rows <= size_t(FONT_MAX_ROWS)) g.raster.push_back(row);
    }
  }
  for (; p.in.peek(&line) && in_block(line); p.in.take()) {
    const string_view text = trim(line);
    if (text.empty() || line[0] == '#') continue;
    const size_t colon = text.find(':');
    if (colon == string_view::npos) {
      // A continuation of a multi-line glyph property sits deeper than the rows.
      if (line.find_first_not_of(" \t") > indent.size()) continue;
      return fail(p, p.in.number,
                  raster_row(text) ? "glyph rows after the glyph's properties" : "neither a glyph row nor a property");
    }
    if (apply_metric(p, p.in.number, g.metrics, normal_key(text.substr(0, colon)), text.substr(colon + 1)) != 0)
      return -1;
  }
  if (!keep) return 0;
  if (rows > size_t(FONT_MAX_ROWS) || cols > size_t(FONT_MAX_WIDTH))
    return fail(p, first, "the glyph for code " + std::to_string(c) + " is " + std::to_string(cols) + " by " +
                              std::to_string(rows) + " pixels; a character holds at most 64 by 48");
  g.rows = int(rows);
  g.cols = rows ? int(cols) : 0;
  g.code = int(c);
  p.seen[c - FONT_FIRST] = true;
  p.kept.push_back(std::move(g));
  return 0;
}

int parse(PARSE& p) {
  std::vector<string_view> labels;
  string_view line;
  while (p.in.peek(&line)) {
    if (blank(line) || line[0] == '#') {
      p.in.take();
      continue;
    }
    if (indented(line)) {
      // An indented block: a glyph, or the value of a multi-line property.
      if (labels.empty()) return fail(p, p.in.number, "indented lines with no label or key before them");
      const string_view head = trim(line);
      if (head == "-" || raster_row(head)) {
        if (read_glyph(p, labels) != 0) return -1;
      } else {
        std::string value;
        for (; p.in.peek(&line) && in_block(line); p.in.take()) {
          if (blank(line) || line[0] == '#') continue;
          if (!value.empty()) value += '\n';
          value += trim(line);
        }
        keep_property(p, normal_key(labels.back()), std::move(value));
      }
      labels.clear();
      continue;
    }
    const size_t colon = key_end(line);
    if (colon == string_view::npos || colon == 0)
      return fail(p, p.in.number, "neither a property, a label nor a glyph row");
    const string_view value = trim(line.substr(colon + 1));
    if (value.empty()) {
      if (labels.size() < MAX_LABELS) labels.push_back(trim(line.substr(0, colon)));
    } else {
      labels.clear();  // keys with empty values, as a property line follows
      std::string key = normal_key(line.substr(0, colon));
      if (apply_metric(p, p.in.number, p.global, key, value) != 0) return -1;
      keep_property(p, std::move(key), std::string(value));
    }
    p.in.take();
  }
  return 0;
}

// Ascent and descent from the properties, else from the glyphs' extents.
int vertical(PARSE& p, long* ascent, long* descent) {
  const std::string *a = property(p, "ascent"), *d = property(p, "descent"), *size = property(p, "pixel-size");
  long top = 0, low = 0;
  for (const YAFF_GLYPH& g : p.kept) {
    if (!g.rows) continue;
    top = std::max(top, p.global.shift_up + g.metrics.shift_up + g.rows);
    low = std::max(low, -(p.global.shift_up + g.metrics.shift_up));
  }
  const auto value = [&](const std::string* s, const char* key, long* out) {
    const std::optional<long> v = whole(*s);
    if (!v) {
      *p.error = std::string("'") + key + "' is not a whole number";
      return -1;
    }
    *out = *v;
    return 0;
  };
  *descent = low;
  if (d && value(d, "descent", descent) != 0) return -1;
  *ascent = top;
  if (a) {
    if (value(a, "ascent", ascent) != 0) return -1;
  } else if (size) {
    long pixels = 0;
    if (value(size, "pixel-size", &pixels) != 0) return -1;
    *ascent = pixels - *descent;
  }
  if (*ascent < 0 || *descent < 0 || *ascent + *descent < 1 || *ascent + *descent > FONT_MAX_ROWS) {
    *p.error = "the font's line is " + std::to_string(*ascent) + " rows above the baseline and " +
               std::to_string(*descent) + " below; a font has 1 to 48 rows";
    return -1;
  }
  return 0;
}

}  // namespace

bool YAFF_SNIFF(std::span<const unsigned char> bytes) {
  // A label line at the start of a line, then an indented row of '.' and '@' (or '-').
  const string_view text(reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(bytes.size(), 8192));
  if (text.find('\0') != string_view::npos) return false;
  bool after_label = false;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (blank(line) || line[0] == '#') continue;
    if (indented(line)) {
      if (after_label && (trim(line) == "-" || raster_row(trim(line)))) return true;
      after_label = false;
      continue;
    }
    const size_t colon = key_end(line);
    after_label = colon != string_view::npos && colon > 0 && trim(line.substr(colon + 1)).empty();
  }
  return false;
}

int YAFF_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, CELL_FONT* font, std::string* error) {
  PARSE p;
  p.error = error;
  p.in.text = string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (parse(p) != 0) return -1;
  if (p.kept.empty()) {
    *error = "no glyph for any code from 32 to 127";
    return -1;
  }
  long ascent = 0, descent = 0;
  if (vertical(p, &ascent, &descent) != 0) return -1;
  font->max_y = int(ascent + descent);
  font->drop = int(descent);
  bool mapped[96] = {};
  for (const YAFF_GLYPH& g : p.kept) {
    const long left = p.global.left + g.metrics.left, right = p.global.right + g.metrics.right;
    const long shift = p.global.shift_up + g.metrics.shift_up;
    const long advance = std::clamp(left + g.cols + right, -1000L, 1000L);
    GLYPH_PLACE(font, g.code, int(advance), int(std::clamp(left, -1000L, 1000L)), int(std::clamp(shift, -1000L, 1000L)),
                int(descent), g.rows, g.cols, [&g](int x, int y) { return g.raster[size_t(y)][size_t(x)] == '@'; },
                "yaff");
    mapped[g.code - FONT_FIRST] = true;
  }
  NOTE_MISSING_CODES(font, mapped, "yaff");
  if (p.glyphs > long(p.kept.size()))
    font->notes.push_back("yaff: " + std::to_string(p.glyphs - long(p.kept.size())) +
                          " glyphs stand for no code from 32 to 127 (or repeat one) and are left out");
  const std::string* family = property(p, "family");
  const std::string* name = property(p, "name");
  font->name = family ? *family : name ? *name : "";
  for (const auto& kv : p.properties)
    if (kv.second.find('\n') == std::string::npos) font->properties.push_back(kv);
  (void)options;
  return 0;
}
