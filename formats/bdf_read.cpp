// BDF read in one pass into the whole font: every glyph a code reaches, with
// its name, box, advance and SWIDTH, every property in the file's order, and
// the comments. Each line is read as FreeType's BDF driver reads it (the tests
// hold the two together), and also what X11's tools take where FreeType
// refuses or misreads it: fields apart by tabs, a UTF-8 byte-order mark, a
// last line with no line end, lines it does not know, and BDF 2.2's lines
// (counted and left out: the font has no vertical metrics to keep them in).
#include "formats/formats.h"
#include "formats/freetype_read.h"
#include "formats/xlfd.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using namespace std::string_view_literals;

// The last code a glyph may have; FreeType takes any past it for none.
constexpr long LAST_CODE = 0x10FFFF;
// Bitmaps a font may take in memory, every glyph's box together.
constexpr uint64_t MAX_BITMAP_BYTES = FONT_MAX_FILE_BYTES;
// Properties a font keeps (a file of nothing but short property lines would take gigabytes).
constexpr size_t MAX_PROPERTIES = 65536;
constexpr std::string_view UTF8_MARK = "\xEF\xBB\xBF";

bool has_mark(std::span<const unsigned char> bytes) {
  return bytes.size() >= UTF8_MARK.size() && std::memcmp(bytes.data(), UTF8_MARK.data(), UTF8_MARK.size()) == 0;
}

// The keywords read, told by a line's first word.
enum class Key { OTHER, BBX, BITMAP, CHARS, COMMENT, DWIDTH, ENCODING, ENDCHAR, ENDFONT, ENDPROPERTIES, FONT,
                 FONTBOUNDINGBOX, SIZE, STARTCHAR, STARTFONT, STARTPROPERTIES, SWIDTH, REFUSED };
Key key_of(std::string_view w) {
  switch (w.size()) {
    case 3: return w == "BBX"sv ? Key::BBX : Key::OTHER;
    case 4: return w == "FONT"sv ? Key::FONT : w == "SIZE"sv ? Key::SIZE : Key::OTHER;
    case 5: return w == "CHARS"sv ? Key::CHARS : Key::OTHER;
    case 6:
      return w == "SWIDTH"sv ? Key::SWIDTH : w == "DWIDTH"sv ? Key::DWIDTH : w == "BITMAP"sv ? Key::BITMAP : Key::OTHER;
    case 7:
      if (w == "SWIDTH1"sv || w == "DWIDTH1"sv || w == "VVECTOR"sv) return Key::REFUSED;
      return w == "COMMENT"sv ? Key::COMMENT : w == "ENDCHAR"sv ? Key::ENDCHAR : w == "ENDFONT"sv ? Key::ENDFONT : Key::OTHER;
    case 8: return w == "ENCODING"sv ? Key::ENCODING : Key::OTHER;
    case 9: return w == "STARTCHAR"sv ? Key::STARTCHAR : w == "STARTFONT"sv ? Key::STARTFONT : Key::OTHER;
    case 10: return w == "METRICSSET"sv ? Key::REFUSED : Key::OTHER;
    case 13: return w == "ENDPROPERTIES"sv ? Key::ENDPROPERTIES : Key::OTHER;
    case 14: return w == "CONTENTVERSION"sv ? Key::REFUSED : Key::OTHER;
    case 15:
      return w == "FONTBOUNDINGBOX"sv ? Key::FONTBOUNDINGBOX : w == "STARTPROPERTIES"sv ? Key::STARTPROPERTIES : Key::OTHER;
    default: return Key::OTHER;
  }
}

// The lines every BDF has: a file without one is told which it lacks.
constexpr std::pair<Key, const char*> NEEDED[] = {{Key::STARTFONT, "STARTFONT"},
                                                  {Key::FONT, "FONT"},
                                                  {Key::SIZE, "SIZE"},
                                                  {Key::FONTBOUNDINGBOX, "FONTBOUNDINGBOX"},
                                                  {Key::CHARS, "CHARS"},
                                                  {Key::ENDFONT, "ENDFONT"}};
constexpr size_t NEEDED_LINES = std::size(NEEDED);

std::string_view rest_of(std::string_view line, size_t from) {
  std::string_view r = from < line.size() ? line.substr(from) : std::string_view();
  while (!r.empty() && (r.front() == ' ' || r.front() == '\t')) r.remove_prefix(1);
  while (!r.empty() && (r.back() == ' ' || r.back() == '\t')) r.remove_suffix(1);
  return r;
}

// The first blank-separated fields of a line's rest, each read as a number as
// FreeType reads one: a minus and the digits the field starts with, 0 when it
// starts with none, one too large to hold the largest or smallest a long
// holds. How many fields there were, at most `most`, a line that ends in a
// space having one more, empty (0), as FreeType parts it; out past them is kept.
int fields(std::string_view r, long* out, int most) {
  const char *p = r.data(), *e = r.data() + r.size();
  int n = 0;
  while (n < most) {
    const char* blank = p;
    while (p < e && (*p == ' ' || *p == '\t')) p++;
    if (p == e) {
      if (p > blank && e[-1] == ' ') out[n++] = 0;
      break;
    }
    const bool minus = *p == '-';
    if (minus) p++;
    const unsigned long most_held = minus ? 0ul - static_cast<unsigned long>(LONG_MIN) : static_cast<unsigned long>(LONG_MAX);
    unsigned long v = 0;
    bool held = true;
    for (; p < e && *p >= '0' && *p <= '9'; p++) {
      const unsigned digit = unsigned(*p - '0');
      if (v > (most_held - digit) / 10) held = false;
      else v = v * 10 + digit;
    }
    out[n++] = !held ? (minus ? LONG_MIN : LONG_MAX) : minus ? long(0ul - v) : long(v);
    while (p < e && *p != ' ' && *p != '\t') p++;
  }
  return n;
}

// The first a or b in [p, e), or e: eight bytes at a time, as most lines of a
// BDF are a few bytes (bitmap rows) and a call to memchr would cost more.
const char* first_of(const char* p, const char* e, char a, char b) {
  constexpr uint64_t ONES = 0x0101010101010101u, HIGHS = 0x8080808080808080u;
  // The word's first byte is its lowest only on a little-endian machine.
  for (; std::endian::native == std::endian::little && e - p >= 8; p += 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    const uint64_t x = w ^ (ONES * static_cast<unsigned char>(a)), y = w ^ (ONES * static_cast<unsigned char>(b));
    // A byte of x or y that is zero is a match; the lowest flagged byte is always a true one.
    const uint64_t hit = (((x - ONES) & ~x) | ((y - ONES) & ~y)) & HIGHS;
    if (hit) return p + std::countr_zero(hit) / 8;
  }
  while (p < e && *p != a && *p != b) p++;
  return p;
}

// Tabs outside quoted text read as spaces, as X11's tools part fields.
std::string spaced(std::string_view s) {
  std::string out(s);
  bool quoted = false;
  for (char& c : out) {
    if (c == '"') quoted = !quoted;
    else if (c == '\t' && !quoted) c = ' ';
  }
  return out;
}

// X11's properties that hold numbers, signed and unsigned; every other holds text.
constexpr std::string_view INTEGERS[] = {
    "AVERAGE_WIDTH", "AVG_CAPITAL_WIDTH", "AVG_LOWERCASE_WIDTH", "CAP_HEIGHT", "END_SPACE", "FIGURE_WIDTH",
    "FONT_ASCENT", "FONT_DESCENT", "ITALIC_ANGLE", "MAX_SPACE", "MIN_SPACE", "NORM_SPACE", "PIXEL_SIZE",
    "POINT_SIZE", "QUAD_WIDTH", "RAW_ASCENT", "RAW_AVERAGE_WIDTH", "RAW_AVG_CAPITAL_WIDTH",
    "RAW_AVG_LOWERCASE_WIDTH", "RAW_CAP_HEIGHT", "RAW_DESCENT", "RAW_END_SPACE", "RAW_FIGURE_WIDTH",
    "RAW_MAX_SPACE", "RAW_MIN_SPACE", "RAW_NORM_SPACE", "RAW_PIXEL_SIZE", "RAW_POINT_SIZE", "RAW_PIXELSIZE",
    "RAW_POINTSIZE", "RAW_QUAD_WIDTH", "RAW_SMALL_CAP_SIZE", "RAW_STRIKEOUT_ASCENT", "RAW_STRIKEOUT_DESCENT",
    "RAW_SUBSCRIPT_SIZE", "RAW_SUBSCRIPT_X", "RAW_SUBSCRIPT_Y", "RAW_SUPERSCRIPT_SIZE", "RAW_SUPERSCRIPT_X",
    "RAW_SUPERSCRIPT_Y", "RAW_UNDERLINE_POSITION", "RAW_UNDERLINE_THICKNESS", "RAW_X_HEIGHT", "RESOLUTION",
    "SMALL_CAP_SIZE", "STRIKEOUT_ASCENT", "STRIKEOUT_DESCENT", "SUBSCRIPT_SIZE", "SUBSCRIPT_X", "SUBSCRIPT_Y",
    "SUPERSCRIPT_SIZE", "SUPERSCRIPT_X", "SUPERSCRIPT_Y", "UNDERLINE_POSITION", "UNDERLINE_THICKNESS",
    "X_HEIGHT", "_MULE_BASELINE_OFFSET", "_MULE_RELATIVE_COMPOSE",
};
constexpr std::string_view CARDINALS[] = {"DEFAULT_CHAR", "DESTINATION", "RELATIVE_SETWIDTH", "RELATIVE_WEIGHT",
                                          "RESOLUTION_X", "RESOLUTION_Y", "WEIGHT"};

// A property's value as FreeType reads it: a number up to its first character
// that is no digit (0 when none is), held to 32 bits; else text, less the
// quotes around it.
std::string property_value(std::string_view name, std::string_view rest) {
  const bool integer = std::find(std::begin(INTEGERS), std::end(INTEGERS), name) != std::end(INTEGERS);
  const bool cardinal = std::find(std::begin(CARDINALS), std::end(CARDINALS), name) != std::end(CARDINALS);
  if (integer || cardinal) {
    long v = 0;
    fields(rest, &v, 1);
    const int64_t n = v;
    return std::to_string(cardinal ? std::clamp<int64_t>(n, 0, UINT32_MAX) : std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
  }
  std::string text = rest.find('\t') == std::string_view::npos ? std::string(rest) : spaced(rest);
  if (!text.empty() && text.front() == '"') {
    text.erase(0, 1);
    if (!text.empty() && text.back() == '"') text.pop_back();
  }
  return text;
}

// One glyph as its lines give it.
struct Parsed {
  GLYPH glyph;     // the bitmap as kept (at most GLYPH_MAX_SIZE square)
  long code = -1;
  long box[4] = {0, 0, 0, 0};  // its BBX: width, height, x and y offset
  long dwidth = -1;            // -1: no DWIDTH line
  bool has_box = false, has_code = false;
  int rows_read = 0;
};

// What the file says, line by line.
struct Reading {
  std::string_view text;
  bool seen[NEEDED_LINES] = {};
  std::string fault;  // the first thing that stops the font being read, beside a missing line
  bool stopped = false;  // whether the fault ended the reading (what lines follow it is not known)
  uint64_t startchars = 0, claimed = 0, kept_bytes = 0, unencoded = 0, beyond = 0, refused = 0, properties_left = 0;
  bool storing = true;  // false once a limit is passed: only counted after that
  bool has_nul = false;   // whether any line holds a NUL byte
  std::string font_name;
  long size[3] = {0, 0, 0};  // the SIZE line: points, x and y resolution
  int depth = 1;                 // bits a pixel (a grey font's SIZE gives 2, 4 or 8)
  long box[4] = {0, 0, 0, 0};  // the FONTBOUNDINGBOX line
  std::vector<std::string> property_names;  // in the file's order, each once
  std::vector<std::string> property_values;
  std::unordered_map<std::string, size_t> property_at;  // a name's place in both
  std::vector<std::string> comments;
  size_t comment_bytes = 0;
  std::vector<Parsed> glyphs;  // the encoded ones, in file order
};

// One of the lines every BDF has was read.
void see(Reading& r, Key key) {
  for (size_t n = 0; n < NEEDED_LINES; n++)
    if (NEEDED[n].first == key) r.seen[n] = true;
}

void set_fault(Reading& r, std::string why) {
  if (r.fault.empty()) r.fault = std::move(why);
}

std::string glyph_called(std::string_view name) {
  return name.empty() ? "a glyph" : "glyph '" + XLFD_CUT(name, 64) + "'";
}

void add_property(Reading& r, std::string_view line, std::string_view word) {
  if (word.size() > 255 || word == "_XFREE86_GLYPH_RANGES"sv) return;  // FreeType keeps neither
  std::string value = property_value(word, rest_of(line, word.size()));
  const auto [it, added] = r.property_at.try_emplace(std::string(word), r.property_names.size());
  if (!added) {
    r.property_values[it->second] = std::move(value);  // the last one given holds
  } else if (r.property_names.size() < MAX_PROPERTIES) {
    r.property_names.emplace_back(word);
    r.property_values.push_back(std::move(value));
  } else {
    r.property_at.erase(it);
    r.properties_left++;
  }
}

// A BITMAP row as FreeType reads it: hex digits up to the first other
// character, the rest of the row blank; a row that stops inside a byte leaves
// its digits at the byte's right. Bytes past `kept` are read and dropped.
void read_hex_row(std::string_view line, size_t full_bytes, unsigned bits, unsigned char* row, size_t kept) {
  const size_t nibbles = full_bytes * 2;
  size_t at = 0;  // the byte being filled
  for (size_t i = 0; i < nibbles && i < line.size(); i++) {
    const int v = FORMAT_HEX_DIGIT(line[i]);
    if (v < 0) break;
    if (at < kept) row[at] = static_cast<unsigned char>(row[at] << 4 | v);
    if ((i & 1) && i + 1 < nibbles) at++;
  }
  if (at < kept && bits % 8) row[at] &= static_cast<unsigned char>(0xFF00 >> (bits % 8));
}

// A row into the glyph: of a grey font, a pixel is ink from half its depth up.
// Rows past the box's, and every row once nothing more is kept, are dropped.
void read_row(const Reading& r, std::string_view line, Parsed& p) {
  if (p.rows_read >= p.glyph.height || !r.storing) return;
  const unsigned bits = unsigned(p.box[0]) * unsigned(r.depth);
  const size_t row_bytes = size_t(GLYPH_ROW_BYTES(p.glyph.width));
  unsigned char* row = p.glyph.rows.data() + size_t(p.rows_read) * row_bytes;
  p.rows_read++;
  if (r.depth == 1) return read_hex_row(line, (bits + 7) / 8, bits, row, row_bytes);
  unsigned char grey[GLYPH_MAX_SIZE] = {};  // the kept pixels, at 8 bits at most
  const int d = r.depth;
  read_hex_row(line, (bits + 7) / 8, bits, grey, (size_t(p.glyph.width) * size_t(d) + 7) / 8);
  for (int x = 0; x < p.glyph.width; x++) {
    const int at = x * d, v = (grey[at / 8] >> (8 - d - at % 8)) & ((1 << d) - 1);
    if (v >= 1 << (d - 1)) row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
  }
}

// A box (width, height, x and y offset) as FreeType holds it: its sides in 16
// bits, its offsets in 16 signed.
void hold_box(long box[4]) {
  box[0] = std::clamp(box[0], 0L, 65535L);
  box[1] = std::clamp(box[1], 0L, 65535L);
  box[2] = std::clamp(box[2], -32767L, 32767L);
  box[3] = std::clamp(box[3], -32767L, 32767L);
}

// The BBX line: the glyph's box, and the bitmap kept of it.
void read_box(Reading& r, std::string_view line, Parsed& p) {
  long v[4] = {0, 0, 0, 0};
  fields(line.substr(3), v, 4);
  std::copy(std::begin(v), std::end(v), p.box);
  hold_box(p.box);
  p.has_box = true;
  p.rows_read = 0;
  // What the box claims, as large as the line says (each side held to 2^31, so the product holds).
  const auto side = [](long n) { return uint64_t(std::clamp<int64_t>(n, 0, int64_t(1) << 31)); };
  r.claimed += (side(v[0]) + 7) / 8 * side(v[1]);
  if (r.claimed > MAX_BITMAP_BYTES) r.storing = false;  // refused at the end: nothing more is kept
  const int w = int(std::min<long>(p.box[0], GLYPH_MAX_SIZE)), h = int(std::min<long>(p.box[1], GLYPH_MAX_SIZE));
  p.glyph.width = w;
  p.glyph.height = h;
  p.glyph.rows.assign(r.storing ? size_t(GLYPH_ROW_BYTES(w)) * size_t(h) : 0, 0);
}

// A glyph whose lines are read, kept when it has a code a font may have.
void end_glyph(Reading& r, std::string_view name, Parsed& p) {
  if (p.code > LAST_CODE) {
    r.beyond++;
  } else if (p.code < 0) {
    r.unencoded++;
  } else if (r.storing) {
    p.glyph.name = XLFD_CUT(name, 255);
    p.glyph.advance = int(std::min<long>(p.dwidth >= 0 ? p.dwidth : p.box[0], 32767));
    r.kept_bytes += p.glyph.rows.size() + sizeof(GLYPH);
    if (r.kept_bytes > MAX_BITMAP_BYTES) r.storing = false;
    else r.glyphs.push_back(std::move(p));
  }
}

// Reads every line; what stops the font being read is left in r.fault, or in
// the lines not seen.
void read_lines(Reading& r) {
  enum class State { START, HEADER, PROPERTIES, GLYPHS, GLYPH, BITMAP, DONE };
  State state = State::START;
  Parsed p;
  std::string_view name;  // the open glyph's
  const std::string_view text = r.text;
  const auto start_glyph = [&](std::string_view line) {
    r.startchars++;
    if (r.startchars > uint64_t(FONT_MAX_GLYPHS)) r.storing = false;
    name = rest_of(line, 9);
    p = Parsed{};
    state = State::GLYPH;
  };
  for (size_t at = has_mark({reinterpret_cast<const unsigned char*>(text.data()), text.size()}) ? UTF8_MARK.size() : 0;
       at < text.size() && state != State::DONE;) {
    const size_t end = size_t(first_of(text.data() + at, text.data() + text.size(), '\n', '\r') - text.data());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // To FreeType's and X11's readers, written in C, a line ends at a NUL byte.
    if (r.has_nul) line = line.substr(0, std::min(line.size(), line.find('\0')));
    // A CR LF's second half, a blank line, and a line that starts with '#' or
    // Ctrl-Z (a DOS end of file), as FreeType skips them.
    if (line.empty() || line[0] == '#' || line[0] == '\x1A') continue;
    // Most lines are rows: read before any keyword is looked for.
    if (state == State::BITMAP && FORMAT_HEX_DIGIT(line[0]) >= 0 && (line.size() < 2 || FORMAT_HEX_DIGIT(line[1]) >= 0)) {
      read_row(r, line, p);
      continue;
    }
    const size_t word_end = size_t(first_of(line.data(), line.data() + line.size(), ' ', '\t') - line.data());
    const std::string_view word = line.substr(0, word_end);
    const Key key = key_of(word);
    if (key == Key::COMMENT) {
      const std::string_view c = rest_of(line, 7);
      if (r.comment_bytes + c.size() < (size_t(1) << 20)) {
        r.comments.emplace_back(c);
        r.comment_bytes += c.size();
      }
      continue;
    }
    // Among a glyph's rows such a line is a row, as FreeType takes it.
    if (key == Key::REFUSED && state != State::PROPERTIES && state != State::BITMAP) {
      r.refused++;
      continue;
    }
    switch (state) {
      case State::START:
        state = State::HEADER;
        if (key == Key::STARTFONT) {
          see(r, Key::STARTFONT);
          break;
        }
        [[fallthrough]];  // no STARTFONT first: read on, to say what else it lacks
      case State::HEADER:
        if (key == Key::FONT) {
          see(r, Key::FONT);
          if (r.font_name.empty()) r.font_name = XLFD_CUT(rest_of(line, 4), 255);
        } else if (key == Key::SIZE) {
          see(r, Key::SIZE);
          long v[5] = {0, 0, 0, 0, 0};
          const int given = fields(line.substr(4), v, 5);
          std::copy(v, v + 3, r.size);
          // As FreeType takes it: only from a line of just four fields, and
          // then 2 is 2, 3 and 4 are 4, more is 8, anything else 1.
          r.depth = given != 4 ? 1 : v[3] >= 5 ? 8 : v[3] >= 3 ? 4 : v[3] == 2 ? 2 : 1;
        } else if (key == Key::FONTBOUNDINGBOX) {
          see(r, Key::FONTBOUNDINGBOX);
          fields(line.substr(15), r.box, 4);
          hold_box(r.box);
        } else if (key == Key::STARTPROPERTIES) {
          state = State::PROPERTIES;
        } else if (key == Key::CHARS) {
          see(r, Key::CHARS);
          long n = 0;
          // Room for the glyphs the font says it has, as many as the file can hold.
          if (fields(line.substr(5), &n, 1) >= 1 && n > 0)
            r.glyphs.reserve(size_t(std::min({n, FONT_MAX_GLYPHS, long(text.size() / 32)})));
          state = State::GLYPHS;
        } else if (key == Key::STARTCHAR) {
          // Read on as glyphs, to say what else it lacks.
          set_fault(r, "its glyphs start before its CHARS line");
          start_glyph(line);
        } else if (key == Key::ENDFONT) {
          see(r, Key::ENDFONT);
          return;
        }
        break;  // a line of no meaning here is passed over
      case State::PROPERTIES:
        // Every line up to ENDPROPERTIES is a property, whatever its name.
        if (key == Key::ENDPROPERTIES) state = State::HEADER;
        else if (!word.empty()) add_property(r, line, word);
        break;
      case State::GLYPHS:
        if (key == Key::STARTCHAR) {
          start_glyph(line);
        } else if (key == Key::ENDFONT) {
          see(r, Key::ENDFONT);
          state = State::DONE;
        } else if (key == Key::CHARS || key == Key::STARTPROPERTIES) {
          set_fault(r, "it has a second header after its CHARS line");
          r.stopped = true;
          return;
        }
        break;
      case State::GLYPH:
      case State::BITMAP:
        if (key == Key::ENDCHAR) {
          state = State::GLYPHS;
          end_glyph(r, name, p);
        } else if (key == Key::STARTCHAR || key == Key::ENDFONT) {
          set_fault(r, glyph_called(name) + " has no ENDCHAR line");
          r.stopped = true;
          return;
        } else if (key == Key::ENCODING) {
          // A second ENCODING, even among the rows, ends the glyph so far and
          // starts another of the same name, as FreeType reads it: nothing
          // the lines gave is lost. The new one's box and advance are empty
          // (its rows are dropped), but its BBX and DWIDTH lines count as seen.
          if (p.has_code) {
            const bool had_box = p.has_box, had_dwidth = p.dwidth >= 0;
            end_glyph(r, name, p);
            p = Parsed{};
            p.has_box = had_box;
            p.dwidth = had_dwidth ? 0 : -1;
          }
          p.has_code = true;
          // As FreeType takes it: below -1 is -1, and -1 with a second number is
          // that number (the glyph's code in the font's own encoding).
          long v[2] = {0, 0};
          const int given = fields(line.substr(8), v, 2);
          p.code = v[0] < -1 ? -1 : v[0];
          if (p.code == -1 && given == 2) p.code = v[1] < -1 ? -1 : v[1];
        } else if (state == State::BITMAP) {
          read_row(r, line, p);
        } else if (key == Key::SWIDTH) {
          long v[1] = {-1};
          const std::string_view rest = rest_of(line, 6);
          if (!rest.empty() && rest[0] >= '0' && rest[0] <= '9' && fields(rest, v, 1) == 1 && v[0] <= 2147483647L)
            p.glyph.swidth = int(v[0]);
        } else if (key == Key::DWIDTH) {
          // FreeType holds it in 16 bits, and takes a leftward one for 0.
          long v[1] = {0};
          fields(line.substr(6), v, 1);
          p.dwidth = std::clamp(v[0], 0L, 65535L);
        } else if (key == Key::BBX) {
          read_box(r, line, p);
        } else if (key == Key::BITMAP) {
          if (!p.has_box) {
            set_fault(r, glyph_called(name) + " has no BBX line before its BITMAP");
            r.stopped = true;
            return;
          }
          state = State::BITMAP;
        }
        break;
      case State::DONE: break;
    }
  }
  if (state == State::GLYPH || state == State::BITMAP) set_fault(r, glyph_called(name) + " has no ENDCHAR line");
  if (state == State::PROPERTIES) set_fault(r, "its properties have no ENDPROPERTIES line");
}

// What the FONT and SIZE lines say that the properties do not: the XLFD
// name's fields (a BDF made by hand often has no properties but the line).
void font_lines(const Reading& r, FONT* font) {
  std::vector<std::string> f;
  if (r.font_name.starts_with("-")) {
    std::string_view rest = std::string_view(r.font_name).substr(1);
    for (size_t dash; (dash = rest.find('-')) != std::string_view::npos; rest.remove_prefix(dash + 1))
      f.emplace_back(rest.substr(0, dash));
    f.emplace_back(rest);
  }
  long n = 0;
  auto number = [&](size_t i, int* field) {
    if (*field <= 0 && i < f.size() && XLFD_WHOLE_NUMBER(f[i], &n) && n > 0 && n < (1L << 30)) *field = int(n);
  };
  if (f.size() == 14) {
    for (auto [i, field] : {std::pair{0, &font->foundry}, {1, &font->family}, {2, &font->weight}, {3, &font->slant},
                            {4, &font->setwidth}, {5, &font->add_style}, {10, &font->spacing},
                            {12, &font->registry}, {13, &font->encoding}})
      if (field->empty()) *field = f[size_t(i)];
    number(6, &font->pixel_size);
    number(7, &font->point_size);
    if (!FONT_PROPERTY(*font, "AVERAGE_WIDTH") && XLFD_WHOLE_NUMBER(f[11], &n))
      font->properties.emplace_back("AVERAGE_WIDTH", f[11]);
    number(8, &font->res_x);
    number(9, &font->res_y);
  }
  if (font->point_size <= 0 && r.size[0] > 0 && r.size[0] < (1L << 26)) font->point_size = int(r.size[0] * 10);
  if (font->res_x <= 0 && r.size[1] > 0 && r.size[1] < (1L << 30)) font->res_x = int(r.size[1]);
  if (font->res_y <= 0 && r.size[2] > 0 && r.size[2] < (1L << 30)) font->res_y = int(r.size[2]);
}

// The glyphs in code order (most files are in it already), with what a glyph
// too large to keep whole was cut to.
void add_glyphs(Reading& r, FONT* font) {
  const auto by_code = [](const Parsed& a, const Parsed& b) { return a.code < b.code; };
  if (!std::is_sorted(r.glyphs.begin(), r.glyphs.end(), by_code))
    std::stable_sort(r.glyphs.begin(), r.glyphs.end(), by_code);
  font->glyphs.reserve(r.glyphs.size());
  font->codes.reserve(r.glyphs.size());
  for (Parsed& p : r.glyphs) {
    const uint32_t code = uint32_t(p.code);
    GLYPH& g = p.glyph;
    // Held to what a BDF offset reads back as through FreeType (and a PCF metric holds).
    const long top = p.box[3] + p.box[1];
    g.x_off = int(std::clamp(p.box[2], -32767L, 32767L));
    g.y_off = int(std::clamp(top, -32767L, 32767L)) - g.height;
    if (g.x_off != p.box[2] || g.y_off + g.height != top)
      font->notes.push_back(FORMAT_CHARACTER(code) + ": its offset from the origin is held to 32,767 pixels");
    if (p.box[0] > g.width || p.box[1] > g.height)
      font->notes.push_back(FORMAT_CHARACTER(code) + ": its bitmap of " + std::to_string(p.box[0]) + " by " +
                            std::to_string(p.box[1]) + " pixels is cut to " + std::to_string(g.width) + " by " +
                            std::to_string(g.height) + ", the most a glyph may have");
    font->codes.push_back({code, FONT_ADD_UNMAPPED(font, std::move(g))});
  }
}

}  // namespace

bool BDF_SNIFF(std::span<const unsigned char> bytes) {
  size_t i = has_mark(bytes) ? UTF8_MARK.size() : 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) i++;
  constexpr std::string_view MAGIC = "STARTFONT";
  return bytes.size() - i >= MAGIC.size() && std::memcmp(bytes.data() + i, MAGIC.data(), MAGIC.size()) == 0;
}

int BDF_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS&, FONT* font, std::string* error) {
  if (bytes.empty()) {
    *error = "the file is empty";
    return -1;
  }
  Reading r;
  r.text = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  r.has_nul = std::memchr(bytes.data(), 0, bytes.size()) != nullptr;
  read_lines(r);
  if (r.startchars > uint64_t(FONT_MAX_GLYPHS)) {
    *error = "it holds " + std::to_string(r.startchars) + " glyphs, more than the " + std::to_string(FONT_MAX_GLYPHS) +
             " a font file may have";
    return -1;
  }
  if (r.claimed > MAX_BITMAP_BYTES) {
    *error = "its glyphs' boxes claim " + std::to_string(r.claimed >> 20) + " MiB of bitmaps, more than " +
             std::to_string(MAX_BITMAP_BYTES >> 20);
    return -1;
  }
  if (!r.storing) {
    *error = "its glyphs take more than " + std::to_string(MAX_BITMAP_BYTES >> 20) + " MiB of bitmaps";
    return -1;
  }
  std::string missing;
  for (size_t n = 0; n < NEEDED_LINES; n++)
    if (!r.seen[n]) missing += std::string(missing.empty() ? "" : " or ") + NEEDED[n].second;
  if (!missing.empty() || !r.fault.empty()) {
    *error = "it cannot be read as a BDF font (truncated or malformed); " +
             (r.stopped || missing.empty() ? r.fault : "it has no " + missing + " line");
    return -1;
  }
  *font = FONT{};
  const auto value_of = [&](const std::string& key, std::string* value) {
    const auto it = r.property_at.find(key);
    if (it == r.property_at.end()) return false;
    *value = r.property_values[it->second];
    return true;
  };
  XLFD_READ_PROPERTIES(value_of, r.property_names, font);
  // The line: FONT_ASCENT and FONT_DESCENT, else the font's box above and below the baseline.
  long ascent = r.box[1] + r.box[3], descent = -r.box[3];
  if (std::string v; value_of("FONT_ASCENT", &v)) XLFD_WHOLE_NUMBER(v, &ascent);
  if (std::string v; value_of("FONT_DESCENT", &v)) XLFD_WHOLE_NUMBER(v, &descent);
  if (!FONT_LINE_FITS(ascent, descent, error)) return -1;
  font->ascent = int(ascent);
  font->descent = int(descent);
  font_lines(r, font);
  if (font->pixel_size <= 0) font->pixel_size = font->ascent + font->descent;
  font->comments = std::move(r.comments);
  font->unicode = XLFD_UNICODE(font->registry, font->encoding);
  if (r.depth > 1)
    font->notes.push_back("its pixels of " + std::to_string(r.depth) + " bits are ink from " +
                          std::to_string(1 << (r.depth - 1)) + " up, blank below: a glyph's pixel is one bit");
  if (r.refused)
    font->notes.push_back(FORMAT_COUNT(long(r.refused), "line", "lines") +
                          " of BDF 2.2 (METRICSSET, CONTENTVERSION and the vertical metrics SWIDTH1, DWIDTH1, VVECTOR) left out");
  if (r.properties_left)
    font->notes.push_back(FORMAT_COUNT(long(r.properties_left), "property", "properties") + " past the first " +
                          std::to_string(MAX_PROPERTIES) + " left out");
  if (r.beyond)
    font->notes.push_back(FORMAT_COUNT(long(r.beyond), "glyph", "glyphs") + " with a code beyond U+10FFFF left out");
  if (r.unencoded)
    font->notes.push_back(FORMAT_COUNT(long(r.unencoded), "glyph", "glyphs") + " with no code (ENCODING -1) left out");
  add_glyphs(r, font);
  if (font->glyphs.empty()) {
    *error = "it holds no glyph";
    return -1;
  }
  // A declared box wider than the glyphs' own is kept (the maximum width an editor set).
  if (r.box[0] > XLFD_BOUNDS(*font).width && r.box[0] <= GLYPH_MAX_SIZE) font->box_width = int(r.box[0]);
  return 0;
}
