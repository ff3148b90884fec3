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

struct GLYPH {
  int code = 0, rows = 0, cols = 0;
  std::vector<string_view> raster;
  METRICS metrics;
};

struct PARSE {
  std::vector<string_view> lines;
  size_t next = 0;
  std::vector<std::pair<std::string, std::string>> properties;  // global, keys normalised
  METRICS global;
  std::vector<GLYPH> kept;  // glyphs with a code from 32 to 127, first of each code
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

// The indented block after labels: a glyph (rows, then its properties) kept
// when a label gives it a code from 32 to 127.
int read_glyph(PARSE& p, const std::vector<string_view>& labels, size_t first, size_t end) {
  GLYPH g;
  long unicode = -1, code = -1;
  for (string_view l : labels) {
    const LABEL lab = label_of(l);
    if (lab.unicode && unicode < 0) unicode = lab.value;
    if (!lab.unicode && code < 0) code = lab.value;
  }
  const long c = unicode >= 0 ? unicode : code;
  const bool keep = c >= FONT_FIRST && c <= FONT_LAST && !p.seen[c - FONT_FIRST];
  if (++p.glyphs > FONT_MAX_GLYPHS)
    return fail(p, first, "more than " + std::to_string(FONT_MAX_GLYPHS) + " glyphs");
  const string_view indent = p.lines[first].substr(0, p.lines[first].find_first_not_of(" \t"));
  size_t i = first;
  if (trim(p.lines[i]) == "-") {
    i++;
  } else {
    for (; i < end && raster_row(trim(p.lines[i])); i++) {
      const string_view row = trim(p.lines[i]);
      if (p.lines[i].substr(0, indent.size()) != indent || p.lines[i].find_first_not_of(" \t") != indent.size())
        return fail(p, i, "glyph rows not all indented alike");
      if (!g.raster.empty() && row.size() != g.raster[0].size())
        return fail(p, i, "ragged glyph rows: " + std::to_string(row.size()) + " pixels after rows of " +
                              std::to_string(g.raster[0].size()));
      g.raster.push_back(row);
    }
  }
  for (; i < end; i++) {
    const string_view line = trim(p.lines[i]);
    if (line.empty() || p.lines[i][0] == '#') continue;
    const size_t colon = line.find(':');
    if (colon == string_view::npos) {
      // A continuation of a multi-line glyph property sits deeper than the rows.
      if (p.lines[i].find_first_not_of(" \t") > indent.size()) continue;
      return fail(p, i, raster_row(line) ? "glyph rows after the glyph's properties" : "neither a glyph row nor a property");
    }
    if (apply_metric(p, i, g.metrics, normal_key(line.substr(0, colon)), line.substr(colon + 1)) != 0) return -1;
  }
  if (!keep) return 0;
  g.rows = int(g.raster.size());
  g.cols = g.rows ? int(g.raster[0].size()) : 0;
  if (g.rows > FONT_MAX_ROWS || g.cols > FONT_MAX_WIDTH)
    return fail(p, first, "the glyph for code " + std::to_string(c) + " is " + std::to_string(g.cols) + " by " +
                              std::to_string(g.rows) + " pixels; a character holds at most 64 by 48");
  g.code = int(c);
  p.seen[c - FONT_FIRST] = true;
  p.kept.push_back(std::move(g));
  return 0;
}

int parse(PARSE& p) {
  std::vector<string_view> labels;
  for (size_t i = 0; i < p.lines.size();) {
    const string_view line = p.lines[i];
    if (blank(line) || line[0] == '#') {
      i++;
      continue;
    }
    if (indented(line)) {
      // An indented block: a glyph, or the value of a multi-line property.
      size_t end = i;
      while (end < p.lines.size() && (blank(p.lines[end]) || indented(p.lines[end]) || p.lines[end][0] == '#')) end++;
      if (labels.empty()) return fail(p, i, "indented lines with no label or key before them");
      const string_view head = trim(line);
      if (head == "-" || raster_row(head)) {
        if (read_glyph(p, labels, i, end) != 0) return -1;
      } else {
        std::string value;
        for (size_t k = i; k < end; k++)
          if (!blank(p.lines[k])) {
            if (!value.empty()) value += '\n';
            value += trim(p.lines[k]);
          }
        for (string_view l : labels) p.properties.push_back({normal_key(l), value});
      }
      labels.clear();
      i = end;
      continue;
    }
    const size_t colon = key_end(line);
    if (colon == string_view::npos || colon == 0) return fail(p, i, "neither a property, a label nor a glyph row");
    const string_view value = trim(line.substr(colon + 1));
    if (value.empty()) {
      labels.push_back(trim(line.substr(0, colon)));
    } else {
      labels.clear();  // keys with empty values, as a property line follows
      const std::string key = normal_key(line.substr(0, colon));
      if (apply_metric(p, i, p.global, key, value) != 0) return -1;
      p.properties.push_back({key, std::string(value)});
    }
    i++;
  }
  return 0;
}

const std::string* property(const PARSE& p, const char* key) {
  for (const auto& [k, v] : p.properties)
    if (k == key) return &v;
  return nullptr;
}

// Ascent and descent from the properties, else from the glyphs' extents.
int vertical(PARSE& p, long* ascent, long* descent) {
  const std::string *a = property(p, "ascent"), *d = property(p, "descent"), *size = property(p, "pixel-size");
  long top = 0, low = 0;
  for (const GLYPH& g : p.kept) {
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

int YAFF_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, FONT* font, std::string* error) {
  PARSE p;
  p.error = error;
  const string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    p.lines.push_back(line);
    at = end + 1;
  }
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
  for (const GLYPH& g : p.kept) {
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
