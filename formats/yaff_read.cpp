// yaff, the plain-text font format, read whole: every property, every glyph
// with all its labels (characters and codes as the font's codes, sequences,
// tags as its name), its bitmap, and its bearings and shift, per glyph and
// global (they add).
#include "formats/formats.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace {

using std::string_view;

// Reads yaff text in one pass over its lines and turns it into a FONT. YAFF_READ runs parse, which
// gathers lines with empty values as pending labels until an indented block shows whether they
// head a glyph or a multi-line property. PARSE carries the shared state: glyphs and codes go
// straight into the font, while properties and bearings wait for the end. Then the bearings are
// added up, vertical settles the line from the placed glyphs, facts fills the font's fields, and
// FONT_INDEX runs last. YAFF_SNIFF stands apart and only looks for a label followed by a glyph
// row.
struct METRICS {
  long left = 0, right = 0, shift_up = 0;
};

// The text a line at a time, the next line seen before it is taken, so a
// file of many short lines costs no memory per line.
struct LINES {
  // The lines handed out are views into this text, as are the labels and raster rows made from
  // them, so the input bytes must outlive the parse.
  string_view text;
  size_t at = 0, number = 0;  // number: of the line peek shows, from 0
  // Shows the same line until take is called. At the end it returns false and leaves *line as it
  // was.
  bool peek(string_view* line) const {
    if (at >= text.size()) return false;
    *line = text.substr(at, std::min(text.find('\n', at), text.size()) - at);
    // Files with CRLF line ends read the same as those with LF.
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    return true;
  }
  void take() {
    // After a last line without '\n', at lands one past the size, which peek's >= test takes as
    // the end.
    at = std::min(text.find('\n', at), text.size()) + 1;
    number++;
  }
};

// Each property and label costs the font more than its bytes in the file:
// past these many, what is left out is said.
constexpr size_t MAX_KEPT_PROPERTIES = 65536;
// That is 2,228,224 labels. Those waiting for a glyph count toward it as well as those already
// used.
constexpr size_t MAX_KEPT_LABELS = size_t(2) * 0x110000;  // codes and sequences of the whole font

struct PARSE {
  LINES in;
  std::vector<std::pair<std::string, std::string>> properties;  // global, keys normalised, in order
  METRICS global;
  FONT* font = nullptr;
  // Entry i belongs to glyph i, so each glyph added needs its entry pushed along with it.
  std::vector<METRICS> own;  // each glyph's own metrics, added to the global ones at the end
  // Which kinds of label have supplied codes; facts uses them to decide whether the codes are
  // Unicode.
  bool char_labels = false, code_labels = false;
  // Unkept labels were read but had no place in their glyph; dropped ones came after the limits
  // above. They end as notes on the font and never fail the read.
  long dropped_properties = 0, unkept_labels = 0, dropped_labels = 0;
  size_t labels = 0;  // labels of every glyph so far
  std::string* error = nullptr;
};

// Returns -1 so that a caller can fail and return in one statement. line counts from 0, as in
// LINES, and the message from 1.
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
  // "Left_Bearing" becomes "left-bearing", the spelling the key comparisons below expect.
  std::string k(trim(key));
  for (char& c : k) c = c == '_' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
  return k;
}

// The whole text must be the number, so "3px" gives nothing. A leading '+' is removed because
// from_chars refuses it. The limit of 100000 either way lets the results be added, scaled by 10
// and stored as int without overflow.
std::optional<long> whole(string_view s) {
  s = trim(s);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < -100000 || v > 100000) return std::nullopt;
  return v;
}

// Takes no blanks and no '+', unlike whole. from_chars accepts a '-', so the range test is what
// turns away "U+-5".
std::optional<long> number(string_view s, int base) {
  long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < 0 || v > 0x10ffff) return std::nullopt;
  return v;
}

// The code point of s when it is exactly one UTF-8 character; -1 otherwise.
long one_character(string_view s) {
  if (s.empty()) return -1;
  const unsigned char lead = static_cast<unsigned char>(s[0]);
  // The lead byte tells the length: below 0x80 one byte, then 110, 1110 and 11110 as its top bits
  // for two, three and four. A continuation byte in front gives 0 and fails.
  const size_t n = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;
  if (n == 0 || s.size() != n) return -1;
  // The shifted mask keeps the lead byte's payload: 0x1f for two bytes, 0x0f for three, 0x07 for
  // four. For C3 A9 that is 3, and the loop makes 3 << 6 | 0x29 = 0xE9.
  long cp = n == 1 ? lead : lead & (0x7f >> n);
  for (size_t k = 1; k < n; k++) {
    if ((static_cast<unsigned char>(s[k]) & 0xc0) != 0x80) return -1;
    cp = cp << 6 | (s[k] & 0x3f);
  }
  // Four bytes can spell values up to 0x1FFFFF, past the last code point.
  return cp <= 0x10ffff ? cp : -1;
}

// A label: a character (Unicode), a code in the font's encoding, a sequence of
// characters, or a tag (a name).
struct LABEL {
  // TAG is the default, so text that fits no other form ends as a name and not as an error.
  enum KIND { CHAR, CODE, SEQUENCE, TAG } kind = TAG;
  long value = -1;
  std::vector<uint32_t> sequence;
};

// Takes U+ with hex digits, or one character in matching quotes. Anything else, a quoted word
// included, gives nothing and leaves label_of to try its other forms.
std::optional<long> unicode_label(string_view s) {
  s = trim(s);
  if (s.size() > 2 && (s[0] == 'u' || s[0] == 'U') && s[1] == '+') return number(s.substr(2), 16);
  if (s.size() >= 3 && (s[0] == '\'' || s[0] == '"') && s.back() == s[0]) {
    const long cp = one_character(s.substr(1, s.size() - 2));
    if (cp >= 0) return cp;
  }
  return std::nullopt;
}

LABEL label_of(string_view s) {
  LABEL l;
  if (const std::optional<long> u = unicode_label(s)) {
    l.kind = LABEL::CHAR;
    l.value = *u;
    return l;
  }
  // Tested before the single characters, so a bare 5 is code 5, while '5' in quotes has already
  // become U+0035. 0x41, 0o101 and 65 all give code 65.
  if (!s.empty() && s[0] >= '0' && s[0] <= '9') {
    std::optional<long> v;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) v = number(s.substr(2), 16);
    else if (s.size() > 2 && s[0] == '0' && (s[1] == 'o' || s[1] == 'O')) v = number(s.substr(2), 8);
    else v = number(s, 10);
    if (v) {
      l.kind = LABEL::CODE;
      l.value = *v;
    }
    return l;  // a malformed number names nothing: kept as a tag
  }
  // Characters separated by commas: a sequence drawn by one glyph.
  if (s.find(',') != string_view::npos) {
    std::vector<uint32_t> codes;
    // The <= lets a trailing comma yield an empty last part, which is no character and makes the
    // label a tag. "u+0066,u+0069" gives the sequence 0x66, 0x69.
    for (size_t at = 0; at <= s.size();) {
      const size_t comma = std::min(s.find(',', at), s.size());
      const std::optional<long> u = unicode_label(s.substr(at, comma - at));
      if (!u) return l;
      codes.push_back(uint32_t(*u));
      at = comma + 1;
    }
    l.kind = LABEL::SEQUENCE;
    l.sequence = std::move(codes);
    return l;
  }
  // Reached by unquoted text with no comma and no leading digit: "A" is the character U+0041,
  // "Aacute" stays a tag.
  const long cp = one_character(s);
  if (cp >= 0) {
    l.kind = LABEL::CHAR;
    l.value = cp;
  }
  return l;
}

// Where a line's key or label ends (at its ':'), a quoted character allowed.
size_t key_end(string_view line) {
  // For the label ':' in quotes the first colon sits inside them, at index 1; looking past the
  // closing quote finds the real end at 3.
  if (!line.empty() && (line[0] == '\'' || line[0] == '"')) {
    const size_t close = line.find(line[0], 1);
    if (close != string_view::npos && close + 1 < line.size() && line[close + 1] == ':') return close + 1;
  }
  return line.find(':');
}

bool metric_key(const std::string& key) {
  return key == "left-bearing" || key == "right-bearing" || key == "shift-up" || key == "tracking" || key == "offset";
}

int apply_metric(PARSE& p, size_t line, METRICS& m, const std::string& key, string_view value) {
  // offset takes two numbers, left then up, so "offset: 1 -2" adds 1 to left and -2 to shift_up.
  // With one number b stays empty and the line is an error.
  const bool two = key == "offset";
  if (!metric_key(key)) return 0;
  std::optional<long> a, b;
  if (two) {
    const string_view v = trim(value);
    const size_t space = v.find_first_of(" \t");
    a = whole(v.substr(0, space));
    b = space == string_view::npos ? std::nullopt : whole(v.substr(space));
  } else {
    // Setting both lets the one test below serve either form.
    a = b = whole(value);
  }
  if (!a || !b) return fail(p, line, "'" + key + "' is not a whole number");
  // Values add up instead of replacing, so a bearing beside an offset, or tracking beside a right
  // bearing, both count.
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
  // The first of a repeated key wins. The pointer leads into p.properties, so it holds only while
  // nothing is added there.
  for (const auto& [k, v] : p.properties)
    if (k == key) return &v;
  return nullptr;
}

void keep_property(PARSE& p, std::string key, std::string value) {
  if (metric_key(key)) return;  // already in every glyph's offsets
  if (p.properties.size() >= MAX_KEPT_PROPERTIES) {
    p.dropped_properties++;
    return;
  }
  p.properties.push_back({std::move(key), std::move(value)});
}

// blank comes first, so line[0] is never read from an empty line. Blank lines and comments do not
// end a block.
bool in_block(string_view line) { return blank(line) || indented(line) || line[0] == '#'; }

// The indented block after labels: a glyph's rows, then its properties.
int read_glyph(PARSE& p, const std::vector<string_view>& labels) {
  const size_t first = p.in.number;
  if (p.font->glyphs.size() >= size_t(FONT_MAX_GLYPHS))
    return fail(p, first, "more than " + std::to_string(FONT_MAX_GLYPHS) + " glyphs");
  string_view line;
  p.in.peek(&line);
  // The first row's exact blanks, tabs and spaces included. Later rows must start with the same
  // ones and no more, or a shifted row would pass for a narrower one.
  const string_view indent = line.substr(0, line.find_first_not_of(" \t"));
  std::vector<string_view> raster;
  size_t cols = 0;
  // A lone "-" is a glyph without pixels: raster stays empty, the glyph is 0 by 0, and properties
  // may still follow.
  if (trim(line) == "-") {
    p.in.take();
  } else {
    for (; p.in.peek(&line) && indented(line) && raster_row(trim(line)); p.in.take()) {
      const string_view row = trim(line);
      if (line.substr(0, indent.size()) != indent || line.find_first_not_of(" \t") != indent.size())
        return fail(p, p.in.number, "glyph rows not all indented alike");
      if (raster.empty()) cols = row.size();
      if (row.size() != cols)
        return fail(p, p.in.number, "ragged glyph rows: " + std::to_string(row.size()) + " pixels after rows of " +
                                        std::to_string(cols));
      // Tested before the row is stored, so an oversized glyph stops the read at the limit instead
      // of growing the list.
      if (raster.size() >= size_t(GLYPH_MAX_SIZE) || cols > size_t(GLYPH_MAX_SIZE))
        return fail(p, first, "a glyph of " + std::to_string(cols) + " by " + std::to_string(raster.size() + 1) +
                                  " pixels or more; a glyph holds at most " + std::to_string(GLYPH_MAX_SIZE) + " by " +
                                  std::to_string(GLYPH_MAX_SIZE));
      // Views only; the pixels are set once all rows are known to be equally wide.
      raster.push_back(row);
    }
  }
  METRICS own;
  for (; p.in.peek(&line) && in_block(line); p.in.take()) {
    const string_view text = trim(line);
    if (text.empty() || line[0] == '#') continue;
    const size_t colon = text.find(':');
    // After the rows, a line with no colon is accepted only when it sits deeper than they do, and
    // its text is ignored. This also catches rows that resume after a blank line.
    if (colon == string_view::npos) {
      // A continuation of a multi-line glyph property sits deeper than the rows.
      if (line.find_first_not_of(" \t") > indent.size()) continue;
      return fail(p, p.in.number,
                  raster_row(text) ? "glyph rows after the glyph's properties" : "neither a glyph row nor a property");
    }
    // Keys that are not metrics return 0 unread, so other properties of a glyph are passed over.
    if (apply_metric(p, p.in.number, own, normal_key(text.substr(0, colon)), text.substr(colon + 1)) != 0) return -1;
  }
  GLYPH g = GLYPH_BLANK(raster.empty() ? 0 : int(cols), int(raster.size()));
  for (size_t y = 0; y < raster.size(); y++)
    for (size_t x = 0; x < cols; x++)
      if (raster[y][x] == '@') GLYPH_SET(g, int(x), int(y), true);
  const uint32_t index = FONT_ADD_UNMAPPED(p.font, std::move(g));
  p.own.push_back(own);
  // Characters are the font's codes; a code label too when the glyph has no character.
  bool has_char = false;
  // Looks at all labels before any is used, so their order does not matter: with 0x41 and u+0041
  // on one glyph, only the character becomes a code and 0x41 counts as unkept.
  for (string_view l : labels) has_char = has_char || label_of(l).kind == LABEL::CHAR;
  p.labels += labels.size();
  for (string_view l : labels) {
    LABEL lab = label_of(l);
    GLYPH& kept = p.font->glyphs[index];
    if (lab.kind == LABEL::CHAR || (lab.kind == LABEL::CODE && !has_char)) {
      (lab.kind == LABEL::CHAR ? p.char_labels : p.code_labels) = true;
      // Two glyphs may claim the same code here; YAFF_READ counts such repeats after FONT_INDEX.
      p.font->codes.push_back({uint32_t(lab.value), index});
    } else if (lab.kind == LABEL::SEQUENCE) {
      p.font->sequences.push_back({std::move(lab.sequence), index});
    } else if (lab.kind == LABEL::TAG && kept.name.empty()) {
      kept.name = std::string(trim(l));
    } else {
      p.unkept_labels++;  // a second tag, or a code beside a character
    }
  }
  return 0;
}

int parse(PARSE& p) {
  std::vector<string_view> labels;
  string_view line;
  while (p.in.peek(&line)) {
    // Blank lines and comments leave the pending labels alone, so they may stand between a label
    // and its glyph.
    if (blank(line) || line[0] == '#') {
      p.in.take();
      continue;
    }
    if (indented(line)) {
      // An indented block: a glyph, or the value of a multi-line property.
      if (labels.empty()) return fail(p, p.in.number, "indented lines with no label or key before them");
      const string_view head = trim(line);
      // The block's first line decides: "-" or a row of '.' and '@' makes it a glyph, anything
      // else the text of a property.
      if (head == "-" || raster_row(head)) {
        if (read_glyph(p, labels) != 0) return -1;
      } else {
        std::string value;
        for (; p.in.peek(&line) && in_block(line); p.in.take()) {
          if (blank(line) || line[0] == '#') continue;
          if (!value.empty()) value += '\n';
          value += trim(line);
        }
        // The value belongs to the nearest key above it. Earlier pending ones are forgotten by the
        // clear below.
        keep_property(p, normal_key(labels.back()), std::move(value));
      }
      labels.clear();
      continue;
    }
    const size_t colon = key_end(line);
    if (colon == string_view::npos || colon == 0)
      return fail(p, p.in.number, "neither a property, a label nor a glyph row");
    // An empty value may mean a label or the key of a multi-line property; only the block that
    // follows can tell.
    const string_view value = trim(line.substr(colon + 1));
    if (value.empty()) {
      if (p.labels + labels.size() < MAX_KEPT_LABELS)
        labels.push_back(trim(line.substr(0, colon)));
      else
        p.dropped_labels++;
    } else {
      labels.clear();  // keys with empty values, as a property line follows
      std::string key = normal_key(line.substr(0, colon));
      // Needs the key before the next call moves it away. For keys that are not metrics it does
      // nothing, and keep_property in turn passes over the metrics.
      if (apply_metric(p, p.in.number, p.global, key, value) != 0) return -1;
      keep_property(p, std::move(key), std::string(value));
    }
    p.in.take();
  }
  return 0;
}

int value_of(PARSE& p, const std::string& s, const char* key, long* out) {
  const std::optional<long> v = whole(s);
  if (!v) {
    *p.error = std::string("'") + key + "' is not a whole number";
    return -1;
  }
  *out = *v;
  return 0;
}

// Ascent and descent from the properties, else from the glyphs' extents.
int vertical(PARSE& p, long* ascent, long* descent) {
  const std::string *a = property(p, "ascent"), *d = property(p, "descent"), *size = property(p, "pixel-size");
  long top = 0, low = 0;
  for (const GLYPH& g : p.font->glyphs) {
    // A glyph without rows has an offset but no extent, so it must not stretch the line.
    if (!g.height) continue;
    top = std::max(top, long(g.y_off) + g.height);
    low = std::max(low, -long(g.y_off));
  }
  *descent = low;
  // The descent is settled before the ascent, because a pixel size without an ascent gives the
  // ascent as what is left: 16 with a descent of 3 makes 13.
  if (d && value_of(p, *d, "descent", descent) != 0) return -1;
  *ascent = top;
  if (a) {
    if (value_of(p, *a, "ascent", ascent) != 0) return -1;
  } else if (size) {
    long pixels = 0;
    if (value_of(p, *size, "pixel-size", &pixels) != 0) return -1;
    *ascent = pixels - *descent;
  }
  constexpr long MOST = 4 * GLYPH_MAX_SIZE;
  // A descent larger than the pixel size makes the ascent negative and ends here.
  if (*ascent < 0 || *descent < 0 || *ascent + *descent > MOST) {
    *p.error = "the font's line is " + std::to_string(*ascent) + " rows above the baseline and " +
               std::to_string(*descent) + " below; a font has 0 to " + std::to_string(MOST) + " rows";
    return -1;
  }
  return 0;
}

// The properties that are the font's own facts go to their fields; the rest stay, in order.
int facts(PARSE& p) {
  FONT& f = *p.font;
  // Values are copied out and p.properties stays whole, so the lookups of name and encoding after
  // the loop still find theirs.
  for (auto& [key, value] : p.properties) {
    std::string* field = key == "family" ? &f.family : key == "foundry" ? &f.foundry : key == "weight" ? &f.weight
                       : key == "slant" ? &f.slant : key == "setwidth" ? &f.setwidth : key == "style" ? &f.add_style
                       : key == "spacing" ? &f.spacing : key == "copyright" ? &f.copyright : key == "notice" ? &f.notice
                                                                                                 : nullptr;
    long n = 0;
    if (field) {
      *field = value;
    } else if (key == "pixel-size") {
      if (value_of(p, value, "pixel-size", &n) != 0) return -1;
      f.pixel_size = int(std::max(0L, n));
    } else if (key == "point-size" && whole(value)) {
      // Points become decipoints: 12 is stored as 120. A size such as 10.5 is not whole, misses
      // this branch and is kept as a property.
      f.point_size = int(std::max(0L, *whole(value)) * 10);
    } else if (key == "dpi") {
      const string_view v = trim(value);
      const size_t space = v.find_first_of(" \t");
      // One number serves both directions: "100" gives 100 by 100, "100 75" gives res_x 100 and
      // res_y 75.
      const std::optional<long> x = whole(v.substr(0, space)),
                                y = space == string_view::npos ? x : whole(v.substr(space));
      if (!x || !y) f.properties.push_back({key, value});
      else f.res_x = int(std::max(0L, *x)), f.res_y = int(std::max(0L, *y));
    } else if (key == "default-char") {
      const LABEL l = label_of(value);
      if (l.kind == LABEL::CHAR || l.kind == LABEL::CODE) f.default_char = l.value;
      else f.properties.push_back({key, value});
    } else if (key != "ascent" && key != "descent") {
      // ascent and descent are left out because vertical has already turned them into the font's
      // line.
      f.properties.push_back({key, value});
    }
  }
  if (f.family.empty())
    if (const std::string* name = property(p, "name")) f.family = *name;
  // Codes are Unicode unless the file gives only codes in an encoding of its own.
  const std::string* encoding = property(p, "encoding");
  // Only a font with code labels, no character labels and a named encoding other than unicode gets
  // false. Codes with no encoding named count as Unicode.
  f.unicode = p.char_labels || !p.code_labels || !encoding || normal_key(*encoding) == "unicode";
  return 0;
}

}  // namespace

bool YAFF_SNIFF(std::span<const unsigned char> bytes) {
  // A label line at the start of a line, then an indented row of '.' and '@' (or '-').
  const string_view text(reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(bytes.size(), 8192));
  // A NUL marks the bytes as something other than text, and YAFF_READ would refuse them as well.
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
    // Only a line with nothing after its colon can head a glyph; a property with a value clears
    // the flag again.
    after_label = colon != string_view::npos && colon > 0 && trim(line.substr(colon + 1)).empty();
  }
  return false;
}

int YAFF_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, FONT* font, std::string* error) {
  *font = FONT{};
  PARSE p;
  p.error = error;
  p.font = font;
  p.in.text = string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const size_t nul = p.in.text.find('\0');
  if (nul != string_view::npos) {
    *error = "line " + std::to_string(std::count(p.in.text.begin(), p.in.text.begin() + long(nul), '\n') + 1) +
             ": a NUL byte; yaff is UTF-8 text";
    return -1;
  }
  if (parse(p) != 0) return -1;
  if (font->glyphs.empty()) {
    *error = "no glyphs";
    return -1;
  }
  for (size_t i = 0; i < font->glyphs.size(); i++) {
    GLYPH& g = font->glyphs[i];
    // Global and own bearings add. A left of 1, a width of 5 and a right of 1 make an advance of
    // 7. Repeated metrics can push the sums far out, so they are clamped before becoming int.
    const long left = p.global.left + p.own[i].left, right = p.global.right + p.own[i].right;
    const long shift = p.global.shift_up + p.own[i].shift_up;
    g.x_off = int(std::clamp(left, -100000L, 100000L));
    g.y_off = int(std::clamp(shift, -100000L, 100000L));
    g.advance = int(std::clamp(left + g.width + right, -100000L, 100000L));
  }
  long ascent = 0, descent = 0;
  // Must follow the loop above, as it reads the y_off set there.
  if (vertical(p, &ascent, &descent) != 0) return -1;
  font->ascent = int(ascent);
  font->descent = int(descent);
  if (facts(p) != 0) return -1;
  const size_t given = font->codes.size();
  FONT_INDEX(font);
  // The codes that FONT_INDEX removed are the repeats, so their number is taken before and after
  // the call.
  const long repeats = long(given - font->codes.size());
  if (repeats)
    font->notes.push_back("yaff: " + std::to_string(repeats) + (repeats == 1 ? " code labels" : " codes label") +
                          " a second glyph too; the first glyph keeps each");
  if (p.unkept_labels)
    font->notes.push_back("yaff: " + std::to_string(p.unkept_labels) +
                          (p.unkept_labels == 1 ? " label is" : " labels are") +
                          " not kept: a glyph keeps one tag as its name, and its code labels only without a character label");
  if (p.dropped_labels)
    font->notes.push_back("yaff: " + FORMAT_COUNT(long(p.dropped_labels), "label", "labels") + " past the font's first " +
                          std::to_string(MAX_KEPT_LABELS) + (p.dropped_labels == 1 ? " is" : " are") + " left out");
  if (p.dropped_properties)
    font->notes.push_back("yaff: " + FORMAT_COUNT(long(p.dropped_properties), "property", "properties") +
                          " past the first " + std::to_string(MAX_KEPT_PROPERTIES) +
                          (p.dropped_properties == 1 ? " is" : " are") + " left out");
  (void)options;
  return 0;
}
