// The sfnt file and the font-wide tables both sfnt writers share.
#include "formats/sfnt_tables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <unordered_set>

namespace {

void put_u32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; k++) b[at + size_t(k)] = static_cast<unsigned char>(v >> (24 - 8 * k));
}

uint32_t checksum(const std::vector<unsigned char>& b, size_t from, size_t length) {
  uint32_t sum = 0;
  size_t i = 0;
  const unsigned char* d = b.data() + from;
  for (; i + 4 <= length; i += 4) {
    uint32_t word;
    std::memcpy(&word, d + i, 4);
    sum += std::endian::native == std::endian::little ? __builtin_bswap32(word) : word;
  }
  if (i < length) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; k++) word = word << 8 | (i + k < length ? d[i + k] : 0u);
    sum += word;
  }
  return sum;
}

int64_t font_time() {
  // Seconds since 1904; SOURCE_DATE_EPOCH makes the output reproducible.
  int64_t now = int64_t(std::time(nullptr));
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    const long long v = std::strtoll(epoch, &end, 10);
    if (end != epoch && *end == 0 && v >= 0) now = v;
  }
  return now + 2082844800;
}

int clamp16(long v) { return int(std::clamp(v, -32768L, 32767L)); }
unsigned clampu16(long v) { return unsigned(std::clamp(v, 0L, 65535L)); }

// ---- names ----

// UTF-8 to code points; a byte that starts no valid sequence becomes U+FFFD.
std::u32string decode_utf8(std::string_view s) {
  constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};  // the shortest form rule
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    bool ok = n >= 0 && i + size_t(n) < s.size();
    char32_t cp = n == 0 ? c : n == 1 ? c & 0x1F : n == 2 ? c & 0x0F : c & 0x07;
    for (int k = 1; ok && k <= n; k++) {
      const unsigned char more = static_cast<unsigned char>(s[i + size_t(k)]);
      ok = (more & 0xC0) == 0x80;
      cp = cp << 6 | (more & 0x3F);
    }
    if (ok && (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    out.push_back(ok ? cp : U'\uFFFD');
    i += ok ? size_t(n) + 1 : 1;
  }
  return out;
}

// A name as people see it: no control characters, spaces single and trimmed,
// at most `longest` characters (63 for a family: what the systems that limit it allow).
std::u32string clean_text(std::string_view raw, size_t longest) {
  std::u32string out;
  for (char32_t c : decode_utf8(raw)) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = U' ';
    if (c == U' ' && (out.empty() || out.back() == U' ')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == U' ') out.pop_back();
  if (out.size() > longest) out.resize(longest);
  while (!out.empty() && out.back() == U' ') out.pop_back();
  return out;
}

// The output file's name without its folders and its extension.
std::string stem_of(const std::string& path) {
  std::string s = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  const size_t dot = s.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? s : s.substr(0, dot);
}

// PostScript names are printable ASCII without spaces or []{}()<>/%, at most 63 bytes.
std::u32string postscript_part(const std::u32string& s) {
  std::u32string ps;
  for (char32_t c : s)
    if (c > 0x20 && c < 0x7F && std::u32string_view(U"[](){}<>/%").find(c) == std::u32string_view::npos) ps.push_back(c);
  return ps;
}

std::u32string postscript_name(const std::u32string& family, const std::u32string& style) {
  std::u32string ps = postscript_part(family), st = postscript_part(style);
  if (ps.empty()) ps = U"PXTFont";
  if (ps.size() > 62 - st.size()) ps.resize(62 - st.size());
  return ps + U"-" + st;
}

void utf16be(SFNT_BYTES& out, const std::u32string& s) {
  for (char32_t c : s) {
    if (c >= 0x10000) {
      out.u16(0xD800 + ((c - 0x10000) >> 10)), out.u16(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out.u16(c);
    }
  }
}


std::u32string family_of(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options) {
  std::string input = options.input;
  if (input.size() > 3 && input.compare(input.size() - 3, 3, ".gz") == 0) input.resize(input.size() - 3);
  for (const std::string& source : {options.name, font.family, stem_of(input), stem_of(path)})
    if (std::u32string family = clean_text(source, 63); !family.empty()) return family;
  return U"PXT Font";
}

// The XLFD weight name (or yaff's) in lower case without spaces or dashes.
std::string squeezed(std::string_view s) {
  std::string out;
  for (char c : s)
    if (std::isalnum(static_cast<unsigned char>(c))) out += char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A PostScript glyph name: letters, digits, '.' and '_', not starting with a
// digit, at most 63 characters; empty when nothing is left.
std::string glyph_name(std::string_view raw) {
  std::string out;
  for (char c : raw)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_') out += c;
  if (!out.empty() && std::isdigit(static_cast<unsigned char>(out[0]))) out.insert(0, "g");
  if (out.size() > 63) out.resize(63);
  return out;
}

// Names for every glyph id when any glyph of the font has one: its own, else
// uniXXXX / uXXXXX from its first code, else glyphN; each made unique.
std::vector<std::string> glyph_names(const FONT& font, const std::vector<uint32_t>& glyph_of) {
  bool named = false;
  size_t count = 1;
  for (size_t i = 0; i < font.glyphs.size() && i < glyph_of.size(); i++)
    if (glyph_of[i]) {
      named = named || !glyph_name(font.glyphs[i].name).empty();
      count = std::max(count, size_t(glyph_of[i]) + 1);
    }
  // Name indices are 16 bits, after the 258 standard names.
  if (!named || count > 0xFFFF - 257) return {};
  std::vector<long> code_of(font.glyphs.size(), -1);
  for (const FONT_CODE& c : font.codes)
    if (c.glyph < code_of.size() && code_of[c.glyph] < 0) code_of[c.glyph] = long(c.code);
  std::vector<std::string> names(count);
  names[0] = ".notdef";
  std::unordered_set<std::string> taken = {".notdef"};
  for (size_t i = 0; i < font.glyphs.size() && i < glyph_of.size(); i++) {
    if (!glyph_of[i]) continue;
    std::string name = glyph_name(font.glyphs[i].name);
    if (name.empty() || name == ".notdef") {
      char text[24];
      if (code_of[i] >= 0)
        std::snprintf(text, sizeof text, code_of[i] > 0xFFFF ? "u%05lX" : "uni%04lX", code_of[i]);
      else
        std::snprintf(text, sizeof text, "glyph%zu", size_t(glyph_of[i]));
      name = text;
    }
    if (!taken.insert(name).second) {
      const std::string base = name.substr(0, 52);
      for (size_t k = 1; !taken.insert(name = base + "." + std::to_string(k)).second; k++) {
      }
    }
    names[glyph_of[i]] = std::move(name);
  }
  return names;
}

// ---- OS/2 Unicode ranges: the blocks most bitmap fonts cover ----
struct RANGE_BIT {
  uint32_t first, last;
  int bit;
};
constexpr RANGE_BIT RANGE_BITS[] = {
    {0x0000, 0x007F, 0},   {0x0080, 0x00FF, 1},   {0x0100, 0x017F, 2},   {0x0180, 0x024F, 3},
    {0x0250, 0x02AF, 4},   {0x02B0, 0x02FF, 5},   {0x0300, 0x036F, 6},   {0x0370, 0x03FF, 7},
    {0x0400, 0x052F, 9},   {0x0530, 0x058F, 10},  {0x0590, 0x05FF, 11},  {0x0600, 0x06FF, 13},
    {0x0E00, 0x0E7F, 24},  {0x10A0, 0x10FF, 26},  {0x1E00, 0x1EFF, 29},  {0x1F00, 0x1FFF, 30},
    {0x2000, 0x206F, 31},  {0x2070, 0x209F, 32},  {0x20A0, 0x20CF, 33},  {0x2100, 0x214F, 35},
    {0x2150, 0x218F, 36},  {0x2190, 0x21FF, 37},  {0x2200, 0x22FF, 38},  {0x2300, 0x23FF, 39},
    {0x2400, 0x243F, 40},  {0x2460, 0x24FF, 42},  {0x2500, 0x257F, 43},  {0x2580, 0x259F, 44},
    {0x25A0, 0x25FF, 45},  {0x2600, 0x26FF, 46},  {0x2700, 0x27BF, 47},  {0x3000, 0x303F, 48},
    {0x3040, 0x309F, 49},  {0x30A0, 0x30FF, 50},  {0x4E00, 0x9FFF, 59},  {0xAC00, 0xD7AF, 56},
    {0xE000, 0xF8FF, 60},  {0xFB00, 0xFB4F, 62},  {0xFE70, 0xFEFF, 67},  {0xFF00, 0xFFEF, 68},
    {0x10000, 0x10FFFF, 57},
};

}  // namespace

std::vector<unsigned char> SFNT_ASSEMBLE(const std::vector<SFNT_TABLE>& tables) {
  std::vector<const SFNT_TABLE*> sorted;
  for (const SFNT_TABLE& t : tables) sorted.push_back(&t);
  std::sort(sorted.begin(), sorted.end(), [](const SFNT_TABLE* a, const SFNT_TABLE* b) {
    return std::string_view(a->tag, 4) < std::string_view(b->tag, 4);
  });
  const unsigned n = unsigned(tables.size());
  unsigned power = 1, log2 = 0;
  while (power * 2 <= n) power *= 2, log2++;
  size_t total = 12 + 16 * size_t(n);
  for (const SFNT_TABLE& t : tables) total += (t.data.size() + 3) / 4 * 4;
  SFNT_BYTES f;
  f.b.reserve(total);
  f.u32(0x00010000), f.u16(n), f.u16(power * 16), f.u16(log2), f.u16(n * 16 - power * 16);
  const size_t directory = f.b.size();
  f.b.resize(directory + 16 * n);
  std::vector<size_t> offset(tables.size());
  size_t head_at = 0;
  bool head = false;
  for (size_t i = 0; i < tables.size(); i++) {
    offset[i] = f.b.size();
    if (std::string_view(tables[i].tag, 4) == "head") head_at = offset[i], head = true;
    f.b.insert(f.b.end(), tables[i].data.begin(), tables[i].data.end());
    f.pad4();
  }
  // Every table starts on a word and is padded with zeros, so the file's sum
  // is its offset table's and directory's plus each table's.
  uint32_t tables_sum = 0;
  for (size_t k = 0; k < sorted.size(); k++) {
    const size_t i = size_t(sorted[k] - tables.data());
    const size_t at = directory + 16 * k;
    const uint32_t sum = checksum(f.b, offset[i], tables[i].data.size());
    tables_sum += sum;
    std::copy(sorted[k]->tag, sorted[k]->tag + 4, f.b.begin() + long(at));
    put_u32(f.b, at + 4, sum);
    put_u32(f.b, at + 8, uint32_t(offset[i]));
    put_u32(f.b, at + 12, uint32_t(tables[i].data.size()));
  }
  if (head) put_u32(f.b, head_at + 8, 0xB1B0AFBAu - (checksum(f.b, 0, directory + 16 * n) + tables_sum));
  return f.b;
}

SFNT_STYLE SFNT_STYLE_OF(const FONT& font) {
  SFNT_STYLE s;
  struct WEIGHT {
    const char* name;
    int weight_class;
  };
  // X11's "Medium" is its regular weight (fontconfig reads it so from a BDF or PCF too).
  constexpr WEIGHT weights[] = {
      {"thin", 100},      {"hairline", 100},  {"extralight", 200}, {"ultralight", 200}, {"light", 300},
      {"semilight", 350}, {"demilight", 350}, {"book", 400},       {"regular", 400},    {"normal", 400},
      {"medium", 400},    {"roman", 400},     {"plain", 400},      {"demibold", 600},   {"semibold", 600},
      {"demi", 600},      {"bold", 700},      {"extrabold", 800},  {"ultrabold", 800},  {"heavy", 900},
      {"black", 900},     {"ultrablack", 950}, {"extrablack", 950},
  };
  const std::string weight = squeezed(font.weight);
  for (const WEIGHT& w : weights)
    if (weight == w.name) s.weight_class = w.weight_class;
  s.bold = s.weight_class >= 700;
  // XLFD: R roman, I italic, O oblique, RI / RO reversed; yaff spells them out.
  const std::string slant = squeezed(font.slant);
  const std::string_view lean = slant.size() > 1 && slant[0] == 'r' && (slant[1] == 'i' || slant[1] == 'o')
                                    ? std::string_view(slant).substr(1) : std::string_view(slant);
  s.oblique = !lean.empty() && lean[0] == 'o';
  s.italic = s.oblique || (!lean.empty() && lean[0] == 'i');
  if (s.italic) {
    // ITALIC_ANGLE is in 1/64 degree counter-clockwise from 3 o'clock (90 * 64 upright).
    s.italic_angle = -12 * 65536;
    if (const std::string* angle = FONT_PROPERTY(font, "ITALIC_ANGLE")) {
      char* end = nullptr;
      const long v = std::strtol(angle->c_str(), &end, 10);
      if (end != angle->c_str() && v > 0 && v < 180 * 64) s.italic_angle = int((v - 90 * 64) * 1024);
    }
  }
  s.subfamily = s.bold ? (s.italic ? U"Bold Italic" : U"Bold") : (s.italic ? U"Italic" : U"Regular");
  std::u32string weight_word;
  switch (s.weight_class) {
    case 100: weight_word = U"Thin"; break;
    case 200: weight_word = U"ExtraLight"; break;
    case 300: weight_word = U"Light"; break;
    case 350: weight_word = U"SemiLight"; break;
    case 600: weight_word = U"SemiBold"; break;
    case 700: weight_word = U"Bold"; break;
    case 800: weight_word = U"ExtraBold"; break;
    case 900: weight_word = U"Black"; break;
    case 950: weight_word = U"ExtraBlack"; break;
    default: break;
  }
  if ((s.weight_class != 400 && s.weight_class != 700) || s.oblique) {
    const std::u32string slant_word = s.oblique ? U"Oblique" : s.italic ? U"Italic" : U"";
    s.typographic = weight_word + (!weight_word.empty() && !slant_word.empty() ? U" " : U"") + slant_word;
    if (s.typographic.empty()) s.typographic = U"Regular";
  }
  return s;
}

std::vector<uint32_t> SFNT_GLYPH_IDS(const FONT& font, size_t* dropped) {
  constexpr size_t most = 0xFFFF - 1;  // glyph ids are 16 bits and .notdef takes 0
  std::vector<uint32_t> id(font.glyphs.size(), 0);
  *dropped = 0;
  if (font.glyphs.size() <= most) {
    for (size_t i = 0; i < id.size(); i++) id[i] = uint32_t(i + 1);
    return id;
  }
  // Too many: the glyphs that have a code first, in their order.
  std::vector<bool> mapped(font.glyphs.size());
  for (const FONT_CODE& c : font.codes)
    if (c.glyph < mapped.size()) mapped[c.glyph] = true;
  size_t kept = 0;
  for (int pass = 0; pass < 2; pass++)
    for (size_t i = 0; i < id.size() && kept < most; i++)
      if (mapped[i] == (pass == 0)) id[i] = 1, kept++;
  // Ids in the font's order among the glyphs kept.
  for (size_t i = 0, next = 1; i < id.size(); i++)
    if (id[i]) id[i] = uint32_t(next++);
  *dropped = font.glyphs.size() - kept;
  return id;
}

void SFNT_FACE_OF(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
                  const std::vector<uint32_t>& glyph_of, SFNT_FACE* face) {
  SFNT_FACE& f = *face;
  f.style = SFNT_STYLE_OF(font);
  f.family = family_of(font, path, options);
  f.copyright = clean_text(font.copyright, 1024);
  f.notice = clean_text(font.notice, 1024);
  f.foundry = clean_text(font.foundry, 63);

  // The line: the font's own; else what its glyphs reach; else its pixel size.
  long ascent = std::clamp(font.ascent, -16384, 16384), descent = std::clamp(font.descent, -16384, 16384);
  if (ascent + descent <= 0) {
    const FONT_BOX box = FONT_BOUNDS(font);
    ascent = std::clamp(box.bottom + box.height, 0, 16384), descent = std::clamp(-box.bottom, 0, 16384);
    if (ascent + descent <= 0) ascent = std::clamp(font.pixel_size, 1, 16384), descent = 0;
  }
  const long line = std::clamp(ascent + descent, 1L, 16384L);
  // The farthest any point lies from the origin, in pixels.
  long reach = std::max({line, std::labs(ascent), std::labs(descent)});
  for (size_t i = 0; i < font.glyphs.size(); i++) {
    if (i < glyph_of.size() && !glyph_of[i]) continue;
    const GLYPH& g = font.glyphs[i];
    reach = std::max({reach, long(std::max(g.advance, 0))});
    if (g.width > 0 && g.height > 0)
      reach = std::max({reach, std::labs(long(g.x_off)), std::labs(long(g.x_off) + g.width), std::labs(long(g.y_off)),
                        std::labs(long(g.y_off) + g.height)});
  }
  // A power of two a pixel, so every point stays on the pixel grid at the
  // font's own size and FreeType's scale there is a whole number.
  f.units_per_px = 64;
  while (f.units_per_px > 1 && (reach * f.units_per_px > 32767 || line * f.units_per_px > 16384)) f.units_per_px /= 2;
  f.line_px = int(line);
  f.em = int(std::clamp(line * f.units_per_px, 16L, 16384L));
  f.ascent = clamp16(ascent * f.units_per_px), f.descent = clamp16(descent * f.units_per_px);

  // Monospace: every glyph with a code that advances at all advances alike.
  int advance = -1;
  f.fixed_pitch = false;
  bool alike = true;
  f.cmap.clear();
  f.cmap.reserve(font.codes.size());
  for (const FONT_CODE& c : font.codes) {
    if (c.glyph >= font.glyphs.size() || c.glyph >= glyph_of.size() || !glyph_of[c.glyph]) continue;
    f.cmap.emplace_back(c.code, glyph_of[c.glyph]);
    const int a = font.glyphs[c.glyph].advance;
    if (a <= 0) continue;
    if (advance >= 0 && a != advance) alike = false;
    advance = a;
  }
  f.fixed_pitch = alike && advance > 0;
  f.glyph_names = glyph_names(font, glyph_of);
  std::stable_sort(f.cmap.begin(), f.cmap.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  f.cmap.erase(std::unique(f.cmap.begin(), f.cmap.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
               f.cmap.end());
}

void SFNT_SUM_UP(SFNT_FACE* face) {
  SFNT_FACE& f = *face;
  long advance_sum = 0, advanced = 0;
  bool first = true;
  for (const SFNT_GLYPH_BOX& g : f.glyphs) {
    f.advance_max = std::max(f.advance_max, g.advance);
    if (g.advance > 0) advance_sum += g.advance, advanced++;
    if (!g.ink) continue;
    if (first) {
      f.x_min = g.x_min, f.y_min = g.y_min, f.x_max = g.x_max, f.y_max = g.y_max;
      f.min_lsb = g.x_min, f.min_rsb = g.advance - g.x_max, f.max_extent = g.x_max;
      first = false;
    }
    f.x_min = std::min(f.x_min, g.x_min), f.y_min = std::min(f.y_min, g.y_min);
    f.x_max = std::max(f.x_max, g.x_max), f.y_max = std::max(f.y_max, g.y_max);
    f.min_lsb = std::min(f.min_lsb, g.x_min), f.min_rsb = std::min(f.min_rsb, g.advance - g.x_max);
    f.max_extent = std::max(f.max_extent, g.x_max);
  }
  // Over the glyphs that advance at all, as OS/2 version 3 and later count it.
  f.average_advance = int(advanced ? (advance_sum + advanced / 2) / advanced : 0);
  auto top_of = [&](uint32_t code) {
    const auto it = std::lower_bound(f.cmap.begin(), f.cmap.end(), code, [](const auto& m, uint32_t c) { return m.first < c; });
    if (it == f.cmap.end() || it->first != code || it->second >= f.glyphs.size()) return 0;
    const SFNT_GLYPH_BOX& g = f.glyphs[it->second];
    return g.ink ? g.y_max : 0;
  };
  f.x_height = top_of('x'), f.cap_height = top_of('H');
  f.metrics = f.glyphs.size();
  while (f.metrics > 1 && f.glyphs[f.metrics - 2].advance == f.glyphs.back().advance) f.metrics--;
}

std::vector<unsigned char> SFNT_HEAD(const SFNT_FACE& f, bool long_loca) {
  SFNT_BYTES t;
  t.u32(0x00010000), t.u32(0x00010000), t.u32(0), t.u32(0x5F0F3CF5);  // checkSumAdjustment comes last
  t.u16(1 | 2 | 8);  // baseline at y 0, side bearing point at x 0, whole ppem only
  t.u16(unsigned(f.em));
  t.i64(font_time()), t.i64(font_time());
  t.i16(f.x_min), t.i16(f.y_min), t.i16(f.x_max), t.i16(f.y_max);
  t.u16((f.style.bold ? 1u : 0u) | (f.style.italic ? 2u : 0u));  // macStyle
  t.u16(clampu16(f.line_px));  // smallest readable size: the font's own
  t.i16(2), t.i16(long_loca ? 1 : 0), t.i16(0);
  return t.b;
}

std::vector<unsigned char> SFNT_HHEA(const SFNT_FACE& f) {
  SFNT_BYTES t;
  t.u32(0x00010000), t.i16(f.ascent), t.i16(-f.descent), t.i16(0);
  t.u16(clampu16(f.advance_max)), t.i16(clamp16(f.min_lsb)), t.i16(clamp16(f.min_rsb)), t.i16(clamp16(f.max_extent));
  if (f.style.italic_angle) {
    // The caret leans as the letters do.
    const double slope = std::tan(-f.style.italic_angle / 65536.0 * 3.14159265358979 / 180);
    t.i16(1000), t.i16(clamp16(std::lround(1000 * slope))), t.i16(0);
  } else {
    t.i16(1), t.i16(0), t.i16(0);  // upright caret
  }
  for (int i = 0; i < 5; i++) t.i16(0);  // reserved, then metricDataFormat
  t.u16(clampu16(long(f.metrics)));
  return t.b;
}

std::vector<unsigned char> SFNT_HMTX(const SFNT_FACE& f) {
  SFNT_BYTES t;
  t.b.reserve(f.glyphs.size() * 4);
  for (size_t i = 0; i < f.glyphs.size(); i++) {
    if (i < f.metrics) t.u16(clampu16(f.glyphs[i].advance));
    t.i16(f.glyphs[i].ink ? f.glyphs[i].x_min : 0);
  }
  return t.b;
}

std::vector<unsigned char> SFNT_OS2(const SFNT_FACE& f) {
  SFNT_BYTES t;
  const int u = f.units_per_px;
  const int third = f.em / 3 / u * u;  // whole pixels
  t.u16(4), t.i16(clamp16(f.average_advance));
  t.u16(unsigned(f.style.weight_class)), t.u16(5), t.u16(0);  // normal width, installable
  for (int sign : {-1, 1})  // subscript, then superscript: two-thirds size, a third down or up
    t.i16(2 * third), t.i16(2 * third), t.i16(0), t.i16(sign < 0 ? third / 2 : third);
  const int strike = (f.x_height > 0 ? f.x_height / 2 : f.ascent / 3) / u * u;
  t.i16(u), t.i16(strike), t.i16(0);
  const std::array<unsigned, 10> panose = {f.fixed_pitch ? 2u : 0u, 0, 0, f.fixed_pitch ? 9u : 0u, 0, 0, 0, 0, 0, 0};
  for (unsigned p : panose) t.u8(p);
  std::array<uint32_t, 4> ranges = {};
  size_t r = 0;
  for (const auto& [code, glyph] : f.cmap) {
    while (r < std::size(RANGE_BITS) && RANGE_BITS[r].last < code) r++;
    if (r == std::size(RANGE_BITS)) break;
    if (code >= RANGE_BITS[r].first) ranges[size_t(RANGE_BITS[r].bit / 32)] |= 1u << (RANGE_BITS[r].bit % 32);
  }
  for (uint32_t bits : ranges) t.u32(bits);
  std::string vendor = "    ";
  for (size_t i = 0, k = 0; i < f.foundry.size() && k < 4; i++)
    if (f.foundry[i] > 0x20 && f.foundry[i] < 0x7F) vendor[k++] = char(f.foundry[i]);
  t.tag(vendor.c_str());
  // Bits 0 italic, 5 bold, 6 regular, 7 line spacing from the typographic ascent and descent, 9 oblique.
  unsigned selection = 0x80;
  if (f.style.italic) selection |= 0x01;
  if (f.style.bold) selection |= 0x20;
  if (!f.style.italic && !f.style.bold) selection |= 0x40;
  if (f.style.oblique) selection |= 0x200;
  t.u16(selection);
  const uint32_t first = f.cmap.empty() ? 0 : f.cmap.front().first, last = f.cmap.empty() ? 0 : f.cmap.back().first;
  t.u16(std::min(first, 0xFFFFu)), t.u16(std::min(last, 0xFFFFu));
  t.i16(f.ascent), t.i16(-f.descent), t.i16(0);
  t.u16(clampu16(std::max(f.ascent, f.y_max))), t.u16(clampu16(std::max(f.descent, -f.y_min)));
  t.u32(1), t.u32(0);  // Latin 1 code page
  t.i16(f.x_height), t.i16(f.cap_height), t.u16(0), t.u16(' '), t.u16(0);
  return t.b;
}

std::vector<unsigned char> SFNT_POST(const SFNT_FACE& f) {
  SFNT_BYTES t;
  t.u32(f.glyph_names.empty() ? 0x00030000 : 0x00020000), t.u32(uint32_t(f.style.italic_angle));
  // Underline: the pixel row under the baseline (FreeType reads the position as its middle).
  t.i16(f.descent > 0 ? -f.units_per_px / 2 : 0), t.i16(f.units_per_px);
  t.u32(f.fixed_pitch ? 1 : 0);
  for (int i = 0; i < 4; i++) t.u32(0);
  if (f.glyph_names.empty()) return t.b;
  // Format 2: .notdef is the standard name 0; every other glyph a name of its own after the 258 standard ones.
  t.u16(unsigned(f.glyph_names.size()));
  for (size_t i = 0; i < f.glyph_names.size(); i++) t.u16(i == 0 ? 0 : unsigned(258 + i - 1));
  for (size_t i = 1; i < f.glyph_names.size(); i++) {
    t.u8(unsigned(f.glyph_names[i].size()));
    t.b.insert(t.b.end(), f.glyph_names[i].begin(), f.glyph_names[i].end());
  }
  return t.b;
}

std::vector<unsigned char> SFNT_NAME(const SFNT_FACE& f) {
  const SFNT_STYLE& s = f.style;
  const std::u32string version = U"Version 1.000";
  // A weight other than regular and bold is a family of its own for the
  // programs that know only those four styles; the whole style goes in 16 and 17.
  const bool other_weight = s.weight_class != 400 && s.weight_class != 700;
  const std::u32string style = s.typographic.empty() ? s.subfamily : s.typographic;
  std::u32string weight_only = s.typographic;
  if (const size_t at = weight_only.find(U" Oblique"); at != std::u32string::npos) weight_only.resize(at);
  if (const size_t at = weight_only.find(U" Italic"); at != std::u32string::npos) weight_only.resize(at);
  const std::u32string family1 = other_weight ? f.family + U" " + weight_only : f.family;
  const std::u32string full = style == U"Regular" ? f.family : f.family + U" " + style;
  std::u32string ps_style;
  for (char32_t c : style)
    if (c != U' ') ps_style.push_back(c);
  std::vector<std::pair<int, std::u32string>> names;
  if (!f.copyright.empty()) names.emplace_back(0, f.copyright);
  names.emplace_back(1, family1);
  names.emplace_back(2, other_weight ? (s.italic ? U"Italic" : U"Regular") : s.subfamily);
  names.emplace_back(3, f.family + U" " + style + U"; " + version);
  names.emplace_back(4, full);
  names.emplace_back(5, version);
  names.emplace_back(6, postscript_name(f.family, ps_style));
  if (!f.foundry.empty()) names.emplace_back(8, f.foundry);
  if (!f.notice.empty()) names.emplace_back(10, f.notice);
  if (!s.typographic.empty()) {
    names.emplace_back(16, f.family);
    names.emplace_back(17, s.typographic);
  }
  SFNT_BYTES strings;
  SFNT_BYTES t;
  t.u16(0), t.u16(unsigned(names.size())), t.u16(unsigned(6 + 12 * names.size()));
  for (const auto& [id, text] : names) {
    const size_t at = strings.b.size();
    utf16be(strings, text);
    t.u16(3), t.u16(1), t.u16(0x0409), t.u16(unsigned(id));  // Windows, Unicode BMP, US English
    t.u16(unsigned(strings.b.size() - at)), t.u16(unsigned(at));
  }
  t.b.insert(t.b.end(), strings.b.begin(), strings.b.end());
  return t.b;
}

std::vector<unsigned char> SFNT_CMAP(const std::vector<std::pair<uint32_t, uint32_t>>& map) {
  // Format 4 segments: a run of codes whose glyphs follow on one another takes
  // a delta; a run of other glyphs takes a glyph array where that is smaller.
  struct SEGMENT {
    unsigned first, last;
    int delta;
    long array_at;  // into glyph_array; -1 with a delta
  };
  std::vector<SEGMENT> segments;
  std::vector<unsigned> glyph_array;
  size_t bmp = 0;
  while (bmp < map.size() && map[bmp].first < 0xFFFF) bmp++;
  for (size_t i = 0; i < bmp;) {
    size_t j = i + 1;  // [i, j): codes one after another
    while (j < bmp && map[j].first == map[j - 1].first + 1) j++;
    size_t deltas = 1;
    for (size_t k = i + 1; k < j; k++) deltas += map[k].second != map[k - 1].second + 1;
    if (8 * deltas <= 8 + 2 * (j - i)) {
      for (size_t k = i; k < j;) {
        size_t e = k + 1;
        while (e < j && map[e].second == map[e - 1].second + 1) e++;
        segments.push_back({map[k].first, map[e - 1].first, int(map[k].second) - int(map[k].first), -1});
        k = e;
      }
    } else {
      segments.push_back({map[i].first, map[j - 1].first, 0, long(glyph_array.size())});
      for (size_t k = i; k < j; k++) glyph_array.push_back(map[k].second);
    }
    i = j;
  }
  // A format 4 subtable is at most 65,535 bytes: what does not fit is left to format 12.
  bool all_in_4 = bmp == map.size();
  auto size_4 = [&] { return 16 + 8 * (segments.size() + 1) + 2 * glyph_array.size(); };
  while (size_4() > 0xFFFF) {
    all_in_4 = false;
    if (segments.back().array_at >= 0) glyph_array.resize(size_t(segments.back().array_at));
    segments.pop_back();
  }
  segments.push_back({0xFFFF, 0xFFFF, 1, -1});
  const unsigned count = unsigned(segments.size());
  unsigned power = 1, log2 = 0;
  while (power * 2 <= count) power *= 2, log2++;
  SFNT_BYTES sub4;
  sub4.u16(4), sub4.u16(unsigned(16 + 8 * count + 2 * glyph_array.size())), sub4.u16(0);
  sub4.u16(2 * count), sub4.u16(2 * power), sub4.u16(log2), sub4.u16(2 * count - 2 * power);
  for (const SEGMENT& s : segments) sub4.u16(s.last);
  sub4.u16(0);
  for (const SEGMENT& s : segments) sub4.u16(s.first);
  for (const SEGMENT& s : segments) sub4.i16(s.delta);
  for (unsigned k = 0; k < count; k++)  // from this word to the segment's first glyph
    sub4.u16(segments[k].array_at < 0 ? 0 : unsigned(2 * (count - k) + 2 * size_t(segments[k].array_at)));
  for (unsigned g : glyph_array) sub4.u16(g);

  SFNT_BYTES sub12;
  if (!all_in_4) {
    std::vector<std::array<uint32_t, 3>> groups;
    for (const auto& [code, glyph] : map) {
      if (!groups.empty() && groups.back()[1] + 1 == code && groups.back()[2] + (code - groups.back()[0]) == glyph)
        groups.back()[1] = code;
      else
        groups.push_back({code, code, glyph});
    }
    sub12.u16(12), sub12.u16(0), sub12.u32(uint32_t(16 + 12 * groups.size())), sub12.u32(0);
    sub12.u32(uint32_t(groups.size()));
    for (const auto& g : groups) sub12.u32(g[0]), sub12.u32(g[1]), sub12.u32(g[2]);
  }
  SFNT_BYTES t;
  const unsigned records = all_in_4 ? 2 : 4;
  const uint32_t at4 = 4 + 8 * records, at12 = at4 + uint32_t(sub4.b.size());
  t.u16(0), t.u16(records);
  t.u16(0), t.u16(3), t.u32(at4);  // Unicode BMP
  if (!all_in_4) t.u16(0), t.u16(4), t.u32(at12);  // Unicode full
  t.u16(3), t.u16(1), t.u32(at4);  // Windows Unicode BMP, the same subtable
  if (!all_in_4) t.u16(3), t.u16(10), t.u32(at12);  // Windows Unicode full
  t.b.insert(t.b.end(), sub4.b.begin(), sub4.b.end());
  t.b.insert(t.b.end(), sub12.b.begin(), sub12.b.end());
  return t.b;
}

std::string SFNT_GLYPH_LABEL(const FONT& font, size_t glyph) {
  for (const FONT_CODE& c : font.codes)
    if (c.glyph == glyph) {
      char text[16];
      std::snprintf(text, sizeof text, "U+%04X", unsigned(c.code));
      return text;
    }
  return "glyph " + std::to_string(glyph);
}
