// XLFD names and BDF/PCF property kinds, from X11's list of standard properties.
#include "formats/xlfd.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace {

// Turns a font's fields into the X11 name and properties that a BDF or PCF carries, and such
// properties back into fields. Reading goes through XLFD_READ_PROPERTIES, which fills the fields
// and leaves other keys in FONT::properties. Writing starts at XLFD_OF, which settles the
// defaults; its XLFD then feeds XLFD_NAME, XLFD_PROPERTIES and XLFD_SWIDTH, so these agree on
// sizes and resolution. The two key tables decide which keys belong to fields and which values
// stay text.
constexpr std::string_view NAMED[] = {
    "FONT",           "FOUNDRY",      "FAMILY_NAME",  "WEIGHT_NAME",      "SLANT",
    "SETWIDTH_NAME",  "ADD_STYLE_NAME", "PIXEL_SIZE", "POINT_SIZE",       "RESOLUTION_X",
    "RESOLUTION_Y",   "SPACING",      "CHARSET_REGISTRY", "CHARSET_ENCODING", "COPYRIGHT",
    "NOTICE",         "FONT_ASCENT",  "FONT_DESCENT", "DEFAULT_CHAR",
};

// X11's standard properties whose values are strings (atoms).
constexpr std::string_view STRINGS[] = {
    "FONT",         "FOUNDRY",     "FAMILY_NAME",      "WEIGHT_NAME",        "SLANT",
    "SETWIDTH_NAME", "ADD_STYLE_NAME", "SPACING",       "CHARSET_REGISTRY",   "CHARSET_ENCODING",
    "COPYRIGHT",    "NOTICE",      "FACE_NAME",        "FULL_NAME",          "FONTNAME_REGISTRY",
    "CHARSET_COLLECTIONS", "FONT_TYPE", "FONT_VERSION", "RASTERIZER_NAME",  "RASTERIZER_VERSION",
    "DEVICE_FONT_NAME", "_DEC_DEVICE_FONTNAMES",
};

// Characters XLFD keeps out of a field.
std::string field(std::string_view s, size_t most) {
  // The cut comes first and each refused character becomes one space, so the result never exceeds
  // most bytes. A '-' left inside would read as a separator and shift the later fields:
  // "Semi-Bold" becomes "Semi Bold".
  std::string out;
  for (char c : XLFD_CUT(s, most))
    out += (c == '-' || c == '*' || c == '?' || c == ',' || c == '"' || static_cast<unsigned char>(c) < 32) ? ' ' : c;
  return out;
}

}  // namespace

bool XLFD_NAMED_PROPERTY(std::string_view key) { return std::find(std::begin(NAMED), std::end(NAMED), key) != std::end(NAMED); }

bool XLFD_WHOLE_NUMBER(std::string_view value, long* out) {
  // Eleven characters is the length of "-2147483648", the longest number in range without leading
  // zeros.
  if (value.empty() || value.size() > 11) return false;
  size_t i = value[0] == '-' ? 1 : 0;
  if (i == value.size()) return false;
  for (size_t k = i; k < value.size(); k++)
    if (value[k] < '0' || value[k] > '9') return false;
  // Only digits after an optional '-' get here, so strtol takes in the whole text; "+5", " 5" and
  // "5px" have already failed. *out is written only on success.
  const long v = std::strtol(std::string(value).c_str(), nullptr, 10);
  if (v < -2147483647L - 1 || v > 2147483647L) return false;
  *out = v;
  return true;
}

void XLFD_READ_PROPERTIES(const std::function<bool(const std::string& key, std::string* value)>& value_of,
                          const std::vector<std::string>& names, FONT* font) {
  std::string v;
  long n = 0;
  for (auto [key, field] : {std::pair{"FOUNDRY", &font->foundry}, {"FAMILY_NAME", &font->family},
                            {"WEIGHT_NAME", &font->weight}, {"SLANT", &font->slant},
                            {"SETWIDTH_NAME", &font->setwidth}, {"ADD_STYLE_NAME", &font->add_style},
                            {"SPACING", &font->spacing}, {"CHARSET_REGISTRY", &font->registry},
                            {"CHARSET_ENCODING", &font->encoding}, {"COPYRIGHT", &font->copyright},
                            {"NOTICE", &font->notice}})
    if (value_of(key, &v)) *field = v;
  // A missing or unusable number resets its field to 0, which XLFD_OF takes as not given. The text
  // fields above instead keep what they had when the source lacks the key.
  for (auto [key, field] : {std::pair{"PIXEL_SIZE", &font->pixel_size}, {"POINT_SIZE", &font->point_size},
                            {"RESOLUTION_X", &font->res_x}, {"RESOLUTION_Y", &font->res_y}})
    *field = value_of(key, &v) && XLFD_WHOLE_NUMBER(v, &n) && n > 0 && n < (1L << 30) ? int(n) : 0;
  if (value_of("DEFAULT_CHAR", &v) && XLFD_WHOLE_NUMBER(v, &n) && n >= 0) font->default_char = n;
  std::unordered_set<std::string> kept;  // a name given twice is kept once
  for (const auto& [key, value] : font->properties) kept.insert(key);
  for (const std::string& key : names) {
    // FONT, FONT_ASCENT and FONT_DESCENT are skipped too, though nothing above reads them: a
    // reader that wants them has to fetch them itself. AVERAGE_WIDTH is not in the table, so it
    // stays a property, where XLFD_OF looks for it.
    if (key.empty() || XLFD_NAMED_PROPERTY(key) || !kept.insert(key).second) continue;
    if (value_of(key, &v)) font->properties.emplace_back(key, v);
  }
}

bool XLFD_UNICODE(std::string_view registry, std::string_view encoding) {
  // Setting bit 0x20 folds ASCII capitals onto small letters and leaves digits alone, as they have
  // it already: "iso10646" matches "ISO10646".
  const auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return (x | 0x20) == (y | 0x20); });
  };
  // ISO8859 counts only with encoding 1, because Latin-1's codes equal the first 256 Unicode code
  // points.
  return registry.empty() || same(registry, "ISO10646") || (same(registry, "ISO8859") && encoding == "1");
}

bool XLFD_INTEGER_PROPERTY(std::string_view key, std::string_view value) {
  // Past the string table the value alone decides: "12" under an unknown key is an integer, while
  // "12pt" is text, even under PIXEL_SIZE.
  if (std::find(std::begin(STRINGS), std::end(STRINGS), key) != std::end(STRINGS)) return false;
  long v = 0;
  return XLFD_WHOLE_NUMBER(value, &v);
}

size_t XLFD_CUT_SIZE(std::string_view s, size_t n) {
  // Past this test s[n] exists and is the first byte left out. If it is a continuation byte the
  // cut would split a character, so n steps back to the lead byte. For the bytes 61 C3 A9 and n =
  // 2, s[2] is A9, so n becomes 1; s[1] is C3, a lead byte, and one byte is kept.
  if (s.size() <= n) return s.size();
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) n--;
  return n;
}

std::string XLFD_CUT(std::string_view s, size_t n) { return std::string(s.substr(0, XLFD_CUT_SIZE(s, n))); }

int XLFD_AVERAGE_WIDTH(const FONT& font) {
  // Adding half the divisor rounds to nearest: advances 7, 8 and 8 give (230 + 1) / 3 = 77. Glyphs
  // that do not advance count in neither sum, and a font with none that do gives 0.
  long total = 0, advancing = 0;
  for (const GLYPH& g : font.glyphs)
    if (g.advance > 0) {
      total += g.advance;
      advancing++;
    }
  return advancing ? int((total * 10 + advancing / 2) / advancing) : 0;
}

XLFD XLFD_OF(const FONT& font, const std::string& family) {
  XLFD x;
  x.foundry = font.foundry;
  x.family = family;
  x.weight = font.weight.empty() ? "Medium" : font.weight;
  x.slant = font.slant.empty() ? "R" : font.slant;
  x.setwidth = font.setwidth.empty() ? "Normal" : font.setwidth;
  x.add_style = font.add_style;
  // The nominal size as the source gives it; the line only when it gives none.
  x.pixel_size = font.pixel_size > 0 ? font.pixel_size : std::max(font.ascent + font.descent, 1);
  // Each resolution falls back to the other before 72, so a font that gives one is taken to have
  // square pixels.
  x.res_x = font.res_x > 0 ? font.res_x : font.res_y > 0 ? font.res_y : 72;
  // Above 0 in every case, as the division below needs. With no point size given, 16 pixels at 100
  // dpi make (11520 + 50) / 100 = 115 decipoints.
  x.res_y = font.res_y > 0 ? font.res_y : x.res_x;
  // XLFD's points are 1/72 inch: at 72 dpi a pixel is a point.
  x.point_size = font.point_size > 0 ? font.point_size : int((long(x.pixel_size) * 720 + x.res_y / 2) / x.res_y);
  // A spacing of no letter (control bytes from a damaged name, say) would be written as "", which FreeType refuses.
  const bool spaced = std::any_of(font.spacing.begin(), font.spacing.end(), [](char c) { return c > ' ' && c < 127; });
  x.spacing = spaced ? font.spacing : FONT_MONOSPACE(font) ? "M" : "P";
  long average = 0;
  const std::string* given = FONT_PROPERTY(font, "AVERAGE_WIDTH");
  x.average_width = given && XLFD_WHOLE_NUMBER(*given, &average) ? int(average) : XLFD_AVERAGE_WIDTH(font);
  // Registry and encoding go as a pair: beside a named registry an empty encoding stays empty and
  // takes no default.
  if (!font.registry.empty()) {
    x.registry = font.registry;
    x.encoding = font.encoding;
  } else {
    // Copied from strings, not literals: GCC 12's -Wrestrict misreads a literal's short assignment.
    static const std::string UNICODE[2] = {"ISO10646", "1"}, SPECIFIC[2] = {"FontSpecific", "0"};
    const std::string* charset = font.unicode ? UNICODE : SPECIFIC;
    x.registry = charset[0];
    x.encoding = charset[1];
  }
  return x;
}

std::string XLFD_NAME(const XLFD& x) {
  // Built by appending (GCC 12's -Wrestrict misreads a literal + string chain).
  std::string tail;
  // The twelve fields after the family, in the order XLFD fixes. An empty one still writes its
  // '-', so the name keeps its fourteen positions.
  for (const std::string& part : {field(x.weight, 32), field(x.slant, 8), field(x.setwidth, 32), field(x.add_style, 32),
                                  std::to_string(x.pixel_size), std::to_string(x.point_size), std::to_string(x.res_x),
                                  std::to_string(x.res_y), field(x.spacing, 4), std::to_string(x.average_width),
                                  field(x.registry, 32), field(x.encoding, 16)}) {
    tail += '-';
    tail += part;
  }
  // The 2 in the sum below counts the dashes around the foundry: a 60-byte tail and a 4-byte
  // foundry leave the family 254 - 66 = 188 bytes. The min keeps the unsigned subtraction from
  // wrapping; with nothing left, the family is written empty.
  const std::string foundry = field(x.foundry, 32);
  // The family takes what the other fields leave of the 254 bytes FreeType takes.
  const size_t room = 254 - std::min<size_t>(254, tail.size() + foundry.size() + 2);
  std::string name;
  name += '-';
  name += foundry;
  name += '-';
  name += field(x.family, room);
  name += tail;
  return name;
}

namespace {

// The longest value a property line carries to X11's BDF reader, whose lines are 1,024 bytes.
constexpr size_t MAX_VALUE = 900;

std::string clean_value(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (char c : v)
    if (c != '\n' && c != '\r' && c != '\0') out += c;
  return out;
}

std::string clean_key(std::string_view k) {
  std::string out;
  for (char c : XLFD_CUT(k, 255)) out += static_cast<unsigned char>(c) <= 32 || c == '"' ? '_' : c;
  return out;
}

}  // namespace

long XLFD_DEFAULT_CHAR(const FONT& font) {
  if (font.default_char >= 0) return font.default_char;
  return FONT_GLYPH(font, 32) ? 32 : -1;
}

std::vector<XLFD_PROPERTY> XLFD_PROPERTIES(const FONT& font, const XLFD& x, bool bdf, const char* format,
                                           std::vector<std::string>* notes) {
  std::vector<XLFD_PROPERTY> out;
  auto text = [&](const char* key, const std::string& v) { out.push_back({key, v, false}); };
  auto number = [&](const char* key, long v) { out.push_back({key, std::to_string(v), true}); };
  if (!x.foundry.empty()) text("FOUNDRY", x.foundry);
  text("FAMILY_NAME", x.family);
  text("WEIGHT_NAME", x.weight);
  text("SLANT", x.slant);
  text("SETWIDTH_NAME", x.setwidth);
  text("ADD_STYLE_NAME", x.add_style);
  number("PIXEL_SIZE", x.pixel_size);
  number("POINT_SIZE", x.point_size);
  number("RESOLUTION_X", x.res_x);
  number("RESOLUTION_Y", x.res_y);
  text("SPACING", x.spacing);
  number("AVERAGE_WIDTH", x.average_width);
  text("CHARSET_REGISTRY", x.registry);
  text("CHARSET_ENCODING", x.encoding);
  if (!font.copyright.empty()) text("COPYRIGHT", font.copyright);
  if (!font.notice.empty()) text("NOTICE", font.notice);
  if (bdf) {
    number("FONT_ASCENT", font.ascent);
    number("FONT_DESCENT", font.descent);
    if (const long d = XLFD_DEFAULT_CHAR(font); d >= 0) number("DEFAULT_CHAR", d);
  }
  std::unordered_set<std::string> written;  // each key once, however often the font has it
  for (const XLFD_PROPERTY& p : out) written.insert(p.key);
  for (const auto& [k, v] : font.properties) {
    // Keys are cleaned before they are compared, since two can clean to the same one: "MY KEY" and
    // "MY_KEY" both give MY_KEY, and the first is kept.
    std::string key = clean_key(k);
    // AVERAGE_WIDTH has its own test because the table lacks it and x has already supplied it.
    // Keys in the table are skipped even when nothing above wrote them, so no stray FONT_ASCENT
    // reaches a PCF.
    if (key.empty() || XLFD_NAMED_PROPERTY(key) || key == "AVERAGE_WIDTH" || !written.insert(key).second) continue;
    const bool integer = XLFD_INTEGER_PROPERTY(key, v);
    out.push_back({std::move(key), v, integer});
  }
  // Added before the loop below, so that FONT is cleaned and measured like the other strings.
  if (!bdf) out.push_back({"FONT", XLFD_NAME(x), false});
  for (XLFD_PROPERTY& p : out) {
    if (p.integer) continue;
    std::string v = clean_value(p.value);
    if (v.size() > MAX_VALUE) {
      notes->push_back(std::string(format) + ": " + p.key + " cut from " + std::to_string(v.size()) + " to " +
                       std::to_string(XLFD_CUT(v, MAX_VALUE).size()) +
                       " bytes, the most a property line carries to X11's tools");
      v = XLFD_CUT(v, MAX_VALUE);
    }
    if (bdf && v.find('"') != std::string::npos)
      notes->push_back(std::string(format) + ": " + p.key +
                       " holds a '\"', which FreeType reads back as written and X11's bdftopcf reads only up to it");
    p.value = std::move(v);
  }
  return out;
}

std::string XLFD_GLYPH_NAME(const GLYPH& g, uint32_t code, bool mapped, bool unicode, int* cut) {
  constexpr size_t MOST = 99;  // X11's BDF reader keeps a glyph name in 100 bytes
  std::string name;
  // Without the cast, bytes of UTF-8 characters would be negative where char is signed, and would
  // turn into '_'.
  for (char c : g.name) name += static_cast<unsigned char>(c) <= 32 ? '_' : c;
  if (name.size() > MOST) {
    name = XLFD_CUT(name, MOST);
    (*cut)++;
  }
  if (!name.empty()) return name;
  char text[24];
  if (!mapped) std::snprintf(text, sizeof text, "glyph");
  else if (unicode) std::snprintf(text, sizeof text, "U+%04X", unsigned(code));
  else std::snprintf(text, sizeof text, "char%u", unsigned(code));
  return text;
}

long XLFD_SWIDTH(const GLYPH& g, const XLFD& x) {
  if (g.swidth >= 0) return g.swidth;
  // 720000 is 1000 thousandths times 72 points to the inch times 10 decipoints. An advance of 8 at
  // 160 decipoints and 72 dpi gives 5760000 / 11520 = 500, half the point size.
  const long scale = long(x.point_size) * long(x.res_x);
  // Never below 0: the readers take a negative SWIDTH for none.
  return scale > 0 ? std::max(long(g.advance), 0L) * 720000L / scale : 0;
}

int XLFD_BOX_WIDTH(const GLYPH& g) {
  // No ink lies past the bitmap: its box matters only when the advance keeps less of it.
  const int keep = std::clamp(g.advance - g.x_off, 0, g.width);
  return keep == g.width ? std::max(keep, 1) : XLFD_BOX_WIDTH(g, GLYPH_INK_BOX(g));
}

int XLFD_BOX_WIDTH(const GLYPH& g, const GLYPH_BOX& ink) {
  // The advance counts from the origin and the bitmap starts at x_off, so the difference is the
  // advance's end in bitmap columns. With width 16, advance 8, x_off 0 and ink.right 10, keep is 8
  // and the result 10.
  const int keep = std::clamp(g.advance - g.x_off, 0, g.width);
  return std::max({keep, ink.right, 1});
}

FONT_BOX XLFD_BOUNDS(const FONT& font) {
  // Lets the first glyph with rows set all four edges; starting from 0 would pull the origin into
  // a box that lies wholly to one side of it.
  bool any = false;
  int left = 0, bottom = 0, right = 0, top = 0;
  for (const GLYPH& g : font.glyphs) {
    if (g.height <= 0) continue;
    const int w = XLFD_BOX_WIDTH(g);
    if (!any || g.x_off < left) left = g.x_off;
    if (!any || g.y_off < bottom) bottom = g.y_off;
    if (!any || g.x_off + w > right) right = g.x_off + w;
    if (!any || g.y_off + g.height > top) top = g.y_off + g.height;
    any = true;
  }
  return any ? FONT_BOX{left, bottom, right - left, top - bottom} : FONT_BOX{};
}
