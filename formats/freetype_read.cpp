// BDF, PCF, Windows .fnt/.fon and TrueType/OpenType read through FreeType's own
// drivers into the whole font: every glyph a code reaches, its own box (the
// slot's bitmap_left and bitmap_top) and advance, and the font's properties.
// What FreeType does not hand out (BDF comments, glyph names and SWIDTH, PCF
// names, SWIDTH and default character) is read from the file itself, bounded.
#include "formats/freetype_read.h"

#include "formats/formats.h"
#include "formats/pcf.h"
#include "formats/xlfd.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_BDF_H
#include FT_FONT_FORMATS_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include FT_WINFONTS_H

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace {

// The last code FreeType's BDF driver keeps; it takes any past it for none.
constexpr long BDF_LAST_CODE = 0x10FFFF;
// Bitmaps a font may take in memory, every glyph's box together.
constexpr uint64_t MAX_BITMAP_BYTES = FONT_MAX_FILE_BYTES;
// The longest line ascent and descent may make.
constexpr long MAX_LINE = 4 * GLYPH_MAX_SIZE;

enum class Kind { BDF, PCF, WINFNT, SFNT };

// While a BDF face is opened FreeType makes two small blocks a glyph (its name
// and its bitmap), all kept as long as the face. They are cut from large
// chunks here, 8-byte aligned with no header: malloc would take 32 bytes for
// a bitmap of one byte, and a call a block. A block the arena gave is let go
// with the library; every larger block, and all after the opening, is malloc's.
class Arena {
 public:
  static constexpr long SMALL = 256;
  bool on = false;
  void* alloc(long size) {
    if (!on || size > SMALL) return std::malloc(size_t(size));
    const size_t n = (size_t(size) + 7) & ~size_t(7);
    if (n > left_) {
      unsigned char* chunk = new (std::nothrow) unsigned char[CHUNK];
      if (!chunk) return nullptr;  // FreeType's own word for no memory
      chunks_.emplace_back(chunk);
      at_ = chunk;
      left_ = CHUNK;
      const auto range = std::make_pair(reinterpret_cast<uintptr_t>(at_), reinterpret_cast<uintptr_t>(at_) + CHUNK);
      ranges_.insert(std::upper_bound(ranges_.begin(), ranges_.end(), range), range);
    }
    void* p = at_;
    at_ += n;
    left_ -= n;
    return p;
  }
  bool owns(const void* p) const {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), std::make_pair(a, UINTPTR_MAX));
    return it != ranges_.begin() && a < std::prev(it)->second;
  }
  void free(void* p) {
    if (!owns(p)) std::free(p);
  }
  void* realloc(long old_size, long size, void* p) {
    if (!owns(p)) return std::realloc(p, size_t(size));
    void* q = alloc(size);
    if (q) std::memcpy(q, p, size_t(std::min(old_size, size)));
    return q;
  }

 private:
  static constexpr size_t CHUNK = size_t(1) << 20;
  std::vector<std::unique_ptr<unsigned char[]>> chunks_;
  std::vector<std::pair<uintptr_t, uintptr_t>> ranges_;  // each chunk's first and end address, in order
  unsigned char* at_ = nullptr;
  size_t left_ = 0;
};

struct Library {
  FT_Library lib = nullptr;
  Arena arena;
  FT_MemoryRec_ memory{};
  Library() = default;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() {
    if (lib) FT_Done_Library(lib);
  }
  // FreeType with every module, as FT_Init_FreeType gives it, on the arena.
  bool start() {
    memory.user = &arena;
    memory.alloc = [](FT_Memory m, long size) { return static_cast<Arena*>(m->user)->alloc(size); };
    memory.free = [](FT_Memory m, void* p) { static_cast<Arena*>(m->user)->free(p); };
    memory.realloc = [](FT_Memory m, long old_size, long size, void* p) {
      return static_cast<Arena*>(m->user)->realloc(old_size, size, p);
    };
    if (FT_New_Library(&memory, &lib) != 0) return false;
    FT_Add_Default_Modules(lib);
    FT_Set_Default_Properties(lib);
    return true;
  }
};
// What FreeType's BDF driver is handed where it would misread or refuse the
// file as it stands. It parts a line's fields at spaces only, so a field after
// a tab is lost (a glyph's code, say) where X11's tools take it; it refuses a
// byte-order mark, a last line with no line end, and BDF 2.2's lines for
// vertical writing. Such a BDF is read through this stream: the file's bytes
// after any byte-order mark, every tab outside a quoted value made a space,
// each of those lines made a comment, and a line end after the last when it
// has none. No copy of the file is made.
struct BdfLine {
  uint32_t at;    // where the line starts in the file
  uint8_t bytes;  // its keyword's length
};
struct BdfForFreeType {
  std::span<const unsigned char> bytes;  // the file after any byte-order mark
  std::vector<BdfLine> comments;         // at: from the start of bytes, in order
  unsigned long size = 0;  // the bytes and the line end added, if one is
  unsigned long next = 0;  // where the last read ended, and whether a quoted value was open there
  bool quoted = false;
};
constexpr std::string_view UTF8_MARK = "\xEF\xBB\xBF";
bool has_mark(std::span<const unsigned char> bytes) {
  return bytes.size() >= UTF8_MARK.size() && std::memcmp(bytes.data(), UTF8_MARK.data(), UTF8_MARK.size()) == 0;
}
bool ends_line(std::span<const unsigned char> bytes) {
  return !bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r');
}
bool bdf_needs_stream(std::span<const unsigned char> bytes, const std::vector<BdfLine>& refused) {
  return !refused.empty() || has_mark(bytes) || std::memchr(bytes.data(), '\t', bytes.size()) != nullptr ||
         !ends_line(bytes);
}
unsigned long read_for_freetype(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  BdfForFreeType& t = *static_cast<BdfForFreeType*>(stream->descriptor.pointer);
  if (count == 0) return offset <= t.size ? 0 : 1;  // a seek: 0 when it may be done
  if (offset >= t.size) return 0;
  if (offset >= t.bytes.size()) {
    buffer[0] = '\n';  // the line end the last line lacked
    return 1;
  }
  if (offset != t.next) {
    // Read out of order: the quotes since the line began say whether a value is open.
    size_t line = offset;
    while (line > 0 && t.bytes[line - 1] != '\n' && t.bytes[line - 1] != '\r') line--;
    t.quoted = std::count(t.bytes.begin() + ptrdiff_t(line), t.bytes.begin() + ptrdiff_t(offset), '"') % 2 == 1;
  }
  const unsigned long n = std::min<unsigned long>(count, t.bytes.size() - offset);
  for (unsigned long i = 0; i < n; i++) {
    unsigned char c = t.bytes[offset + i];
    if (c == '"') t.quoted = !t.quoted;
    else if (c == '\n' || c == '\r') t.quoted = false;
    else if (c == '\t' && !t.quoted) c = ' ';
    buffer[i] = c;
  }
  // The keywords that fall in this piece become COMMENT and blanks, as long as they were.
  constexpr std::string_view COMMENT = "COMMENT";
  auto line = std::lower_bound(t.comments.begin(), t.comments.end(), offset,
                               [](const BdfLine& l, unsigned long at) { return l.at + l.bytes <= at; });
  for (; line != t.comments.end() && line->at < offset + n; ++line)
    for (unsigned long k = 0; k < line->bytes; k++)
      if (line->at + k >= offset && line->at + k < offset + n)
        buffer[line->at + k - offset] = k < COMMENT.size() ? static_cast<unsigned char>(COMMENT[k]) : ' ';
  t.next = offset + n;
  return n;
}

struct Face {
  FT_Face face = nullptr;
  BdfForFreeType text;    // a BDF FreeType would misread as it stands: what the stream reads
  FT_StreamRec stream{};  // kept as long as the face
  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::BDF: return "BDF";
    case Kind::PCF: return "PCF";
    case Kind::WINFNT: return "Windows FNT";
    default: return "TrueType/OpenType";
  }
}

// FreeType's name for the driver that opened the face must be the one the row expects.
bool driver_matches(FT_Face face, Kind k) {
  const char* got = FT_Get_Font_Format(face);
  if (!got) return false;
  const std::string_view g = got;
  switch (k) {
    case Kind::BDF: return g == "BDF";
    case Kind::PCF: return g == "PCF";
    case Kind::WINFNT: return g == "Windows FNT";
    default: return g == "TrueType" || g == "CFF";
  }
}

std::string describe(uint32_t code) {
  std::string s = "character " + std::to_string(code);
  if (code > 32 && code < 127) s += std::string(" '") + char(code) + "'";
  return s;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x | 0x20) == (y | 0x20);
         });
}

// A property of a BDF or PCF face as text; false when the face has none.
bool bdf_value(FT_Face face, const char* name, std::string* value, bool* integer = nullptr) {
  BDF_PropertyRec prop{};
  if (FT_Get_BDF_Property(face, name, &prop) != 0) return false;
  if (integer) *integer = prop.type != BDF_PROPERTY_TYPE_ATOM;
  switch (prop.type) {
    case BDF_PROPERTY_TYPE_ATOM: *value = prop.u.atom ? prop.u.atom : ""; return true;
    case BDF_PROPERTY_TYPE_INTEGER: *value = std::to_string(prop.u.integer); return true;
    case BDF_PROPERTY_TYPE_CARDINAL: *value = std::to_string(prop.u.cardinal); return true;
    default: return false;
  }
}

int bdf_int(FT_Face face, const char* name, int fallback) {
  std::string v;
  long n = 0;
  return bdf_value(face, name, &v) && XLFD_WHOLE_NUMBER(v, &n) && n > -(1L << 30) && n < (1L << 30) ? int(n)
                                                                                                    : fallback;
}

// ---- What the BDF text says beside FreeType ----

// A glyph's name is a place in the file's text (which outlives the scan's
// use): a font of a million glyphs holds no second copy of their names.
struct BdfGlyphInfo {
  long encoding;
  int swidth;
  uint32_t name_at;
  uint8_t name_size;
};
constexpr size_t BDF_NEEDED_LINES = 6;
struct BdfScan {
  std::string_view text;
  uint64_t glyphs = 0, bitmap_bytes = 0, unencoded = 0;
  uint64_t beyond = 0;  // glyphs of a code past U+10FFFF, which FreeType takes for no code
  std::vector<BdfLine> refused;  // BDF 2.2's lines FreeType refuses (METRICSSET, vertical metrics)
  bool seen[BDF_NEEDED_LINES] = {};  // each line every BDF has (BDF_NEEDED), whether it was seen
  std::vector<std::string> properties;  // names in the file's order
  std::vector<std::string> comments;
  std::vector<BdfGlyphInfo> info;       // the encoded glyphs, sorted by encoding
  std::string font_name;                // the FONT line (an XLFD name, mostly)
  long size[3] = {0, 0, 0};             // the SIZE line: points, x and y resolution
  long box[4] = {0, 0, 0, 0};           // the FONTBOUNDINGBOX line: width, height, x and y offset
  std::string_view name_of(const BdfGlyphInfo& g) const { return text.substr(g.name_at, g.name_size); }
};

// The keywords the scan reads, told by a line's first word.
enum class Key { OTHER, BBX, CHARS, COMMENT, ENCODING, ENDCHAR, ENDFONT, ENDPROPERTIES, FONT, FONTBOUNDINGBOX, SIZE,
                 STARTCHAR, STARTFONT, STARTPROPERTIES, SWIDTH, REFUSED };
// The lines every BDF has: a file FreeType refuses is told which it lacks.
constexpr std::pair<Key, const char*> BDF_NEEDED[BDF_NEEDED_LINES] = {
    {Key::STARTFONT, "STARTFONT"}, {Key::FONT, "FONT"},   {Key::SIZE, "SIZE"}, {Key::FONTBOUNDINGBOX, "FONTBOUNDINGBOX"},
    {Key::CHARS, "CHARS"},         {Key::ENDFONT, "ENDFONT"}};
Key key_of(std::string_view w) {
  using namespace std::string_view_literals;
  switch (w.size()) {
    case 3: return w == "BBX"sv ? Key::BBX : Key::OTHER;
    case 4: return w == "FONT"sv ? Key::FONT : w == "SIZE"sv ? Key::SIZE : Key::OTHER;
    case 5: return w == "CHARS"sv ? Key::CHARS : Key::OTHER;
    case 6: return w == "SWIDTH"sv ? Key::SWIDTH : Key::OTHER;
    case 7:
      if (w == "SWIDTH1"sv || w == "DWIDTH1"sv || w == "VVECTOR"sv) return Key::REFUSED;
      return w == "COMMENT"sv ? Key::COMMENT : w == "ENDCHAR"sv ? Key::ENDCHAR : w == "ENDFONT"sv ? Key::ENDFONT : Key::OTHER;
    case 8: return w == "ENCODING"sv ? Key::ENCODING : Key::OTHER;
    case 9: return w == "STARTCHAR"sv ? Key::STARTCHAR : w == "STARTFONT"sv ? Key::STARTFONT : Key::OTHER;
    case 10: return w == "METRICSSET"sv ? Key::REFUSED : Key::OTHER;
    case 14: return w == "CONTENTVERSION"sv ? Key::REFUSED : Key::OTHER;
    case 13: return w == "ENDPROPERTIES"sv ? Key::ENDPROPERTIES : Key::OTHER;
    case 15:
      return w == "FONTBOUNDINGBOX"sv ? Key::FONTBOUNDINGBOX : w == "STARTPROPERTIES"sv ? Key::STARTPROPERTIES : Key::OTHER;
    default: return Key::OTHER;
  }
}

std::string_view rest_of(std::string_view line, size_t from) {
  std::string_view r = from < line.size() ? line.substr(from) : std::string_view();
  while (!r.empty() && (r.front() == ' ' || r.front() == '\t')) r.remove_prefix(1);
  while (!r.empty() && (r.back() == ' ' || r.back() == '\t')) r.remove_suffix(1);
  return r;
}
// The first whole numbers of a line's rest (one too large to hold taken as the
// largest or smallest a long holds, as FreeType takes it); how many were read.
int numbers(std::string_view r, long* out, int most) {
  const char *p = r.data(), *e = r.data() + r.size();
  int n = 0;
  while (n < most) {
    while (p < e && (*p == ' ' || *p == '\t')) p++;
    const bool minus = p < e && *p == '-';
    const char* d = p + (minus ? 1 : 0);
    if (d == e || *d < '0' || *d > '9') break;
    const unsigned long most_held = minus ? 0ul - static_cast<unsigned long>(LONG_MIN) : static_cast<unsigned long>(LONG_MAX);
    unsigned long v = 0;
    bool held = true;
    for (; d < e && *d >= '0' && *d <= '9'; d++) {
      const unsigned digit = unsigned(*d - '0');
      if (v > (most_held - digit) / 10) held = false;
      else v = v * 10 + digit;
    }
    out[n++] = !held ? (minus ? LONG_MIN : LONG_MAX) : minus ? long(0ul - v) : long(v);
    p = d;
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

// FreeType's BDF driver takes every glyph, and allocates the bitmap its BBX
// claims, before it says how many there are: a small file of many glyphs with
// large boxes and no rows would cost gigabytes. So the glyphs and their boxes
// are counted here first. FreeType ends a line at CR, LF or CR LF; every one
// of those ends a line here too (a CR LF gives an empty line between, which
// counts for nothing), so no line ending hides a glyph from the count.
bool bdf_scan(std::span<const unsigned char> bytes, BdfScan* scan, std::string* error) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  scan->text = text;
  bool in_properties = false, in_glyph = false;
  size_t comment_bytes = 0;
  BdfGlyphInfo glyph{-1, -1, 0, 0};
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); };
  for (size_t at = has_mark(bytes) ? UTF8_MARK.size() : 0; at < text.size();) {
    const size_t end = size_t(first_of(text.data() + at, text.data() + text.size(), '\n', '\r') - text.data());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // Only lines of these first letters say anything here (bitmap rows are skipped fast).
    if (line.empty() || (!in_properties && line[0] != 'S' && line[0] != 'B' && line[0] != 'C' && line[0] != 'E' &&
                         line[0] != 'F' && line[0] != 'D' && line[0] != 'M' && line[0] != 'V'))
      continue;
    // Every keyword has a letter past F within its first three: a row of hex digits is none.
    if (!in_properties && hex(line[0]) && (line.size() < 2 || hex(line[1])) && (line.size() < 3 || hex(line[2])))
      continue;
    // A keyword is the line's first word, up to a space or a tab.
    const size_t word_end = size_t(first_of(line.data(), line.data() + line.size(), ' ', '\t') - line.data());
    const std::string_view word = line.substr(0, word_end);
    const Key key = key_of(word);
    // Counted in every state, so no line FreeType may take as a glyph escapes.
    if (key == Key::STARTCHAR) scan->glyphs++;
    for (size_t n = 0; n < BDF_NEEDED_LINES; n++)
      if (key == BDF_NEEDED[n].first && !in_properties) scan->seen[n] = true;
    if (key == Key::BBX) {
      // FreeType holds a box's width and height in 16 bits and refuses a larger one.
      long v[2] = {0, 0};
      if (numbers(line.substr(3), v, 2) == 2 && v[0] > 0 && v[1] > 0 && v[0] <= 65535 && v[1] <= 65535)
        scan->bitmap_bytes += uint64_t((v[0] + 7) / 8) * uint64_t(v[1]);
    }
    if (key == Key::REFUSED && !in_properties) {
      scan->refused.push_back({uint32_t(line.data() - text.data()), uint8_t(word.size())});
      continue;
    }
    if (key == Key::COMMENT) {
      const std::string_view c = rest_of(line, 7);
      if (comment_bytes + c.size() < (size_t(1) << 20)) {
        scan->comments.emplace_back(c);
        comment_bytes += c.size();
      }
    } else if (in_properties) {
      if (key == Key::ENDPROPERTIES) in_properties = false;
      else if (scan->properties.size() < 65536)
        scan->properties.emplace_back(word.substr(0, std::min(word.size(), size_t(255))));
    } else if (key == Key::STARTPROPERTIES) {
      in_properties = true;
    } else if (!in_glyph && scan->font_name.empty() && key == Key::FONT) {
      scan->font_name = XLFD_CUT(rest_of(line, 4), 255);
    } else if (!in_glyph && key == Key::SIZE) {
      numbers(line.substr(4), scan->size, 3);
    } else if (!in_glyph && key == Key::FONTBOUNDINGBOX) {
      numbers(line.substr(15), scan->box, 4);
    } else if (!in_glyph && key == Key::CHARS) {
      // Room for the glyphs the font says it has, as many as the file can hold.
      long n = 0;
      if (numbers(line.substr(5), &n, 1) == 1 && n > 0 && scan->info.empty())
        scan->info.reserve(size_t(std::min({n, FONT_MAX_GLYPHS, long(text.size() / 32)})));
    } else if (key == Key::STARTCHAR) {
      in_glyph = true;
      const std::string_view name = rest_of(line, 9);
      glyph = {-1, -1, name.empty() ? 0 : uint32_t(name.data() - text.data()), uint8_t(XLFD_CUT_SIZE(name, 255))};
    } else if (in_glyph && key == Key::ENCODING) {
      // As FreeType takes it: below -1 is -1, and -1 with a second number is
      // that number (the glyph's code in the font's own encoding).
      long v[2] = {-1, -1};
      const int given = numbers(line.substr(8), v, 2);
      glyph.encoding = v[0] < -1 ? -1 : v[0];
      if (glyph.encoding == -1 && given == 2) glyph.encoding = v[1];
    } else if (in_glyph && key == Key::SWIDTH) {
      long v[1] = {-1};
      if (numbers(line.substr(6), v, 1) == 1 && v[0] >= 0 && v[0] <= 2147483647L) glyph.swidth = int(v[0]);
    } else if (in_glyph && key == Key::ENDCHAR) {
      in_glyph = false;
      if (glyph.encoding > BDF_LAST_CODE) {
        scan->beyond++;
      } else if (glyph.encoding >= 0) {
        if (scan->info.size() < size_t(FONT_MAX_GLYPHS)) scan->info.push_back(glyph);
      } else {
        scan->unencoded++;
      }
    }
  }
  if (scan->glyphs > uint64_t(FONT_MAX_GLYPHS)) {
    *error = "it holds " + std::to_string(scan->glyphs) + " glyphs, more than the " + std::to_string(FONT_MAX_GLYPHS) +
             " a font file may have";
    return false;
  }
  if (scan->bitmap_bytes > MAX_BITMAP_BYTES) {
    *error = "its glyphs' boxes claim " + std::to_string(scan->bitmap_bytes >> 20) + " MiB of bitmaps, more than " +
             std::to_string(MAX_BITMAP_BYTES >> 20);
    return false;
  }
  // Most files are in code order already.
  const auto by_code = [](const BdfGlyphInfo& a, const BdfGlyphInfo& b) { return a.encoding < b.encoding; };
  if (!std::is_sorted(scan->info.begin(), scan->info.end(), by_code))
    std::stable_sort(scan->info.begin(), scan->info.end(), by_code);
  return true;
}

// What a BDF FreeType refused lacks of the lines every BDF has ("; it has no
// SIZE or ENDFONT line"), or "" when it has them all.
std::string bdf_lacks(const BdfScan& scan) {
  std::string missing;
  for (size_t n = 0; n < BDF_NEEDED_LINES; n++)
    if (!scan.seen[n]) missing += std::string(missing.empty() ? "" : " or ") + BDF_NEEDED[n].second;
  return missing.empty() ? "" : "; it has no " + missing + " line";
}

const BdfGlyphInfo* bdf_info(const BdfScan& scan, uint32_t code) {
  const auto it = std::lower_bound(scan.info.begin(), scan.info.end(), long(code),
                                   [](const BdfGlyphInfo& g, long c) { return g.encoding < c; });
  return it != scan.info.end() && it->encoding == long(code) ? &*it : nullptr;
}

// ---- What the PCF tables say beside FreeType ----

struct PcfExtras {
  std::vector<std::string> properties;  // names in the file's order
  long default_char = -1;
  std::vector<std::string> names;       // by glyph (metrics) index
  std::vector<int> swidths;
};

struct PcfTable {
  std::span<const unsigned char> bytes;
  uint32_t format = 0;
  bool ok(size_t at, size_t n) const { return at <= bytes.size() && n <= bytes.size() - at; }
  uint32_t u32(size_t at) const {
    const unsigned char* p = bytes.data() + at;
    return format & PCF_BYTE_MSB ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                                 : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  int u16(size_t at) const {
    const unsigned char* p = bytes.data() + at;
    return format & PCF_BYTE_MSB ? p[0] << 8 | p[1] : p[1] << 8 | p[0];
  }
  // A NUL-ended string of the pool at [pool, pool + size); empty when it runs out.
  std::string string_at(size_t pool, size_t size, uint32_t offset) const {
    if (offset >= size) return "";
    const unsigned char* s = bytes.data() + pool + offset;
    const size_t most = size - offset;
    const size_t n = strnlen(reinterpret_cast<const char*>(s), std::min<size_t>(most, 65535));
    return std::string(reinterpret_cast<const char*>(s), n);
  }
};

uint32_t le32_at(std::span<const unsigned char> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The table of a type, bounded to the file; an empty one when it has none.
PcfTable pcf_table(std::span<const unsigned char> file, uint32_t type) {
  if (file.size() < 8) return {};
  const uint32_t count = le32_at(file, 4);
  for (uint64_t i = 0; i < count && 8 + 16 * (i + 1) <= file.size(); i++) {
    const size_t entry = size_t(8 + 16 * i);
    if (le32_at(file, entry) != type) continue;
    const uint64_t size = le32_at(file, entry + 8), offset = le32_at(file, entry + 12);
    if (offset + 4 > file.size()) return {};
    PcfTable t;
    t.bytes = file.subspan(size_t(offset), size_t(std::min<uint64_t>(size, file.size() - offset)));
    if (t.bytes.size() < 4) return {};
    t.format = le32_at(t.bytes, 0);
    return t;
  }
  return {};
}

PcfExtras pcf_extras(std::span<const unsigned char> file) {
  PcfExtras x;
  if (PcfTable t = pcf_table(file, PCF_PROPERTIES); t.ok(4, 4)) {
    const uint64_t n = t.u32(4);
    const uint64_t pool_at = 8 + n * 9 + ((n & 3) ? 4 - (n & 3) : 0);
    if (n < 65536 && t.ok(size_t(pool_at), 4)) {
      const size_t pool_size = std::min<size_t>(t.u32(size_t(pool_at)), t.bytes.size() - size_t(pool_at) - 4);
      for (uint64_t i = 0; i < n; i++)
        x.properties.push_back(t.string_at(size_t(pool_at) + 4, pool_size, t.u32(size_t(8 + i * 9))));
    }
  }
  if (PcfTable t = pcf_table(file, PCF_BDF_ENCODINGS); t.ok(4, 10)) {
    const int d = t.u16(12);
    if (d != PCF_NO_GLYPH) x.default_char = d;
  }
  if (PcfTable t = pcf_table(file, PCF_GLYPH_NAMES); t.ok(4, 4)) {
    const uint64_t n = t.u32(4);
    const uint64_t pool_at = 8 + 4 * n;
    if (n <= uint64_t(FONT_MAX_GLYPHS) && t.ok(size_t(pool_at), 4)) {
      const size_t pool_size = std::min<size_t>(t.u32(size_t(pool_at)), t.bytes.size() - size_t(pool_at) - 4);
      x.names.reserve(size_t(n));
      for (uint64_t i = 0; i < n; i++)
        x.names.push_back(XLFD_CUT(t.string_at(size_t(pool_at) + 4, pool_size, t.u32(size_t(8 + 4 * i))), 255));
    }
  }
  if (PcfTable t = pcf_table(file, PCF_SWIDTHS); t.ok(4, 4)) {
    const uint64_t n = t.u32(4);
    if (n <= uint64_t(FONT_MAX_GLYPHS) && t.ok(8, size_t(4 * n))) {
      x.swidths.reserve(size_t(n));
      for (uint64_t i = 0; i < n; i++) {
        const uint32_t w = t.u32(size_t(8 + 4 * i));
        x.swidths.push_back(w <= 0x7FFFFFFFu ? int(w) : -1);  // a negative one is none
      }
    }
  }
  return x;
}

// ---- Faces, sizes and the line ----

// refused: a BDF's lines FreeType refuses, to be read as comments.
int open_face(Library& lib, std::span<const unsigned char> bytes, long index, Kind k, Face* face, std::string* error,
              const std::vector<BdfLine>& refused = {}) {
  lib.arena.on = k == Kind::BDF;
  FT_Error opened = 0;
  const size_t skip = k == Kind::BDF && has_mark(bytes) ? UTF8_MARK.size() : 0;
  if (k == Kind::BDF && bytes.size() > skip && bdf_needs_stream(bytes, refused)) {
    face->text.bytes = bytes.subspan(skip);
    for (const BdfLine& l : refused)
      if (l.at >= skip) face->text.comments.push_back({uint32_t(l.at - skip), l.bytes});
    face->text.size = static_cast<unsigned long>(face->text.bytes.size()) + (ends_line(bytes) ? 0 : 1);
    face->stream.descriptor.pointer = &face->text;
    face->stream.size = face->text.size;
    face->stream.read = read_for_freetype;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &face->stream;
    opened = FT_Open_Face(lib.lib, &args, FT_Long(index), &face->face);
  } else {
    opened = FT_New_Memory_Face(lib.lib, bytes.data(), FT_Long(bytes.size()), FT_Long(index), &face->face);
  }
  lib.arena.on = false;
  if (opened != 0 || !driver_matches(face->face, k)) {
    *error = std::string("FreeType cannot read it as a ") + kind_name(k) + " font (truncated or malformed)";
    return -1;
  }
  return 0;
}

int strike_height(const FT_Bitmap_Size& s) { return s.height; }

// The face of a Windows .fon whose strike is size_px high (or whose em is).
// The first face when no size is given. Its index, or -1 with the reason.
long pick_face(Library& lib, std::span<const unsigned char> bytes, long faces, Kind k, int size_px,
               std::string* error) {
  if (size_px <= 0 || faces <= 1) return 0;
  std::string heights;
  for (long i = 0; i < faces && i < 1024; i++) {
    Face f;
    if (open_face(lib, bytes, i, k, &f, error) != 0) return -1;
    for (int s = 0; s < f.face->num_fixed_sizes; s++) {
      const FT_Bitmap_Size& b = f.face->available_sizes[s];
      if (strike_height(b) == size_px || (b.y_ppem + 32) >> 6 == size_px) return i;
      heights += (heights.empty() ? "" : ", ") + std::to_string(strike_height(b));
    }
  }
  *error = "it has no face of " + std::to_string(size_px) + " pixels (its faces: " + heights + ")";
  return -1;
}

// Picks the strike (or sets the size) to read. 0, or -1 with the reason.
int choose_size(FT_Face face, Kind k, int size_px, std::string* error) {
  if (FT_IS_SCALABLE(face)) {
    if (size_px <= 0) {
      *error = "a scalable face needs a pixel size (--size PIXELS)";
      return -1;
    }
    if (size_px > GLYPH_MAX_SIZE) {
      *error = std::to_string(size_px) + " pixels is more than the " + std::to_string(GLYPH_MAX_SIZE) +
               " a glyph may have";
      return -1;
    }
    // An embedded bitmap strike of that size is the designer's own drawing.
    for (int i = 0; i < face->num_fixed_sizes; i++)
      if ((face->available_sizes[i].y_ppem + 32) >> 6 == size_px && FT_Select_Size(face, i) == 0) return 0;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(size_px)) != 0) {
      *error = "FreeType cannot set a size of " + std::to_string(size_px) + " pixels";
      return -1;
    }
    return 0;
  }
  if (face->num_fixed_sizes < 1) {
    *error = std::string("the ") + kind_name(k) + " face has no bitmap strike";
    return -1;
  }
  int pick = 0;
  if (size_px > 0) {
    pick = -1;
    for (int i = 0; i < face->num_fixed_sizes; i++)
      if (strike_height(face->available_sizes[i]) == size_px || (face->available_sizes[i].y_ppem + 32) >> 6 == size_px)
        pick = i;
    if (pick < 0) {
      *error = "the face has no strike of " + std::to_string(size_px) + " pixels";
      return -1;
    }
  }
  if (FT_Select_Size(face, pick) != 0) {
    *error = "FreeType cannot select the face's bitmap strike";
    return -1;
  }
  return 0;
}

// Ascent and descent of the line in whole pixels.
void line_of(FT_Face face, Kind k, long* ascent, long* descent) {
  const FT_Size_Metrics& m = face->size->metrics;
  *ascent = long((m.ascender + 63) >> 6);
  *descent = long((-m.descender + 63) >> 6);
  if (k == Kind::BDF || k == Kind::PCF) {
    std::string v;
    long n = 0;
    if (bdf_value(face, "FONT_ASCENT", &v) && XLFD_WHOLE_NUMBER(v, &n)) *ascent = n;
    if (bdf_value(face, "FONT_DESCENT", &v) && XLFD_WHOLE_NUMBER(v, &n)) *descent = n;
  }
  if (k == Kind::WINFNT) {
    FT_WinFNT_HeaderRec h{};
    if (FT_Get_WinFNT_Header(face, &h) == 0) {
      *ascent = h.ascent;
      *descent = long(h.pixel_height) - long(h.ascent);
    }
  }
}

// ---- Glyphs ----

bool ink_at(const FT_Bitmap& b, const unsigned char* row, int x) {
  if (b.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x / 8] >> (7 - x % 8)) & 1;
  if (b.pixel_mode == FT_PIXEL_MODE_GRAY) return row[x] >= 128;
  if (b.pixel_mode == FT_PIXEL_MODE_BGRA) return row[4 * x + 3] >= 128;
  return false;
}

// The slot's bitmap as a glyph, its box where FreeType places it; a bitmap
// larger than a glyph may be keeps its top left and says what it cut.
GLYPH glyph_of(FT_GlyphSlot slot, uint32_t code, std::vector<std::string>* notes) {
  const FT_Bitmap& b = slot->bitmap;
  const int rows = int(b.rows), cols = int(b.width);
  GLYPH g = GLYPH_BLANK(std::min(cols, GLYPH_MAX_SIZE), std::min(rows, GLYPH_MAX_SIZE));
  g.advance = int(std::clamp<FT_Pos>((slot->advance.x + 32) >> 6, -32768, 32767));
  // Held to what a BDF offset reads back as through FreeType (and a PCF metric holds).
  g.x_off = std::clamp(slot->bitmap_left, -32767, 32767);
  g.y_off = std::clamp(slot->bitmap_top - g.height, -32767, 32767);
  if (g.x_off != slot->bitmap_left || g.y_off != slot->bitmap_top - g.height)
    notes->push_back(describe(code) + ": its offset from the origin is held to 32,767 pixels");
  if (cols > g.width || rows > g.height)
    notes->push_back(describe(code) + ": its bitmap of " + std::to_string(cols) + " by " + std::to_string(rows) +
                     " pixels is cut to " + std::to_string(g.width) + " by " + std::to_string(g.height) +
                     ", the most a glyph may have");
  const size_t row_bytes = size_t(GLYPH_ROW_BYTES(g.width));
  if (!b.buffer || row_bytes == 0) return g;  // a box FreeType gave no pixels for
  const unsigned char last = g.width % 8 ? static_cast<unsigned char>(0xFF00 >> (g.width % 8)) : 0xFF;
  if (b.pixel_mode == FT_PIXEL_MODE_MONO && b.pitch == int(row_bytes) && rows == g.height) {
    // Rows laid out as ours (a bitmap font's, mostly): one copy, then the bits past the width cleared.
    std::memcpy(g.rows.data(), b.buffer, g.rows.size());
    if (last != 0xFF)
      for (size_t at = row_bytes - 1; at < g.rows.size(); at += row_bytes) g.rows[at] &= last;
    return g;
  }
  for (int y = 0; y < g.height; y++) {
    const unsigned char* src =
        b.pitch >= 0 ? b.buffer + ptrdiff_t(y) * b.pitch : b.buffer + ptrdiff_t(rows - 1 - y) * -b.pitch;
    unsigned char* dst = g.rows.data() + size_t(y) * row_bytes;
    if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
      std::memcpy(dst, src, std::min<size_t>(row_bytes, size_t(std::abs(b.pitch))));
      dst[row_bytes - 1] &= last;
    } else {
      for (int x = 0; x < g.width; x++)
        if (ink_at(b, src, x)) dst[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
  }
  return g;
}

// Loads and renders one glyph. An outline whose box is larger than a glyph may
// be is not rendered (its cost would grow with its size): false, with a note.
// A bitmap-only sfnt keeps no image for a blank glyph: *blank, no note.
bool load_glyph(FT_Face face, FT_UInt gi, uint32_t code, std::vector<std::string>* notes, bool* blank) {
  *blank = false;
  if (FT_Load_Glyph(face, gi, FT_LOAD_TARGET_MONO) != 0) {
    if (!FT_IS_SCALABLE(face) && FT_IS_SFNT(face)) {
      *blank = true;
      return false;
    }
    notes->push_back(describe(code) + ": FreeType cannot load its glyph; left out");
    return false;
  }
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_BBox box{};
    FT_Outline_Get_CBox(&slot->outline, &box);
    const long w = long((box.xMax + 63) >> 6) - long(box.xMin >> 6), h = long((box.yMax + 63) >> 6) - long(box.yMin >> 6);
    if (w > GLYPH_MAX_SIZE || h > GLYPH_MAX_SIZE) {
      notes->push_back(describe(code) + ": its outline spans " + std::to_string(w) + " by " + std::to_string(h) +
                       " pixels, more than the " + std::to_string(GLYPH_MAX_SIZE) + " a glyph may have; left out");
      return false;
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) {
      notes->push_back(describe(code) + ": FreeType cannot render its outline; left out");
      return false;
    }
  }
  return slot->format == FT_GLYPH_FORMAT_BITMAP;
}

// ---- Font-wide facts ----

const char* weight_name(int weight_class) {
  if (weight_class <= 0) return "";
  if (weight_class < 150) return "Thin";
  if (weight_class < 250) return "ExtraLight";
  if (weight_class < 350) return "Light";
  if (weight_class < 550) return "Medium";
  if (weight_class < 650) return "DemiBold";
  if (weight_class < 750) return "Bold";
  if (weight_class < 850) return "ExtraBold";
  return "Black";
}

// What a BDF's FONT and SIZE lines say that its properties do not: the XLFD
// name's fields (a BDF made by hand often has no properties but the line).
void bdf_lines(const BdfScan& scan, FONT* font) {
  std::vector<std::string> f;
  if (scan.font_name.starts_with("-")) {
    std::string_view rest = std::string_view(scan.font_name).substr(1);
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
    if (!FONT_PROPERTY(*font, "AVERAGE_WIDTH") && XLFD_WHOLE_NUMBER(f[11], &n)) font->properties.emplace_back("AVERAGE_WIDTH", f[11]);
    number(8, &font->res_x);
    number(9, &font->res_y);
  }
  if (font->point_size <= 0 && scan.size[0] > 0 && scan.size[0] < (1L << 26)) font->point_size = int(scan.size[0] * 10);
  if (font->res_x <= 0 && scan.size[1] > 0 && scan.size[1] < (1L << 30)) font->res_x = int(scan.size[1]);
  if (font->res_y <= 0 && scan.size[2] > 0 && scan.size[2] < (1L << 30)) font->res_y = int(scan.size[2]);
}

// The properties of a BDF or PCF face: the named ones into the font's fields,
// every other into its properties, in the file's order.
void bdf_properties(FT_Face face, const std::vector<std::string>& names, FONT* font) {
  std::string v;
  auto text = [&](const char* key, std::string* field) {
    if (bdf_value(face, key, &v)) *field = v;
  };
  text("FOUNDRY", &font->foundry);
  text("FAMILY_NAME", &font->family);
  text("WEIGHT_NAME", &font->weight);
  text("SLANT", &font->slant);
  text("SETWIDTH_NAME", &font->setwidth);
  text("ADD_STYLE_NAME", &font->add_style);
  text("SPACING", &font->spacing);
  text("CHARSET_REGISTRY", &font->registry);
  text("CHARSET_ENCODING", &font->encoding);
  text("COPYRIGHT", &font->copyright);
  text("NOTICE", &font->notice);
  font->pixel_size = std::max(bdf_int(face, "PIXEL_SIZE", 0), 0);
  font->point_size = std::max(bdf_int(face, "POINT_SIZE", 0), 0);
  font->res_x = std::max(bdf_int(face, "RESOLUTION_X", 0), 0);
  font->res_y = std::max(bdf_int(face, "RESOLUTION_Y", 0), 0);
  if (bdf_value(face, "DEFAULT_CHAR", &v)) {
    long n = -1;
    if (XLFD_WHOLE_NUMBER(v, &n) && n >= 0) font->default_char = n;
  }
  for (const std::string& key : names) {
    if (key.empty() || XLFD_NAMED_PROPERTY(key) || FONT_PROPERTY(*font, key)) continue;
    if (bdf_value(face, key.c_str(), &v)) font->properties.emplace_back(key, v);
  }
}

std::string sfnt_name(FT_Face face, FT_UShort id) {
  const FT_UInt n = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < n; i++) {
    FT_SfntName name{};
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != id) continue;
    std::string out;
    if (name.platform_id == 3 || name.platform_id == 0) {  // UTF-16BE
      for (FT_UInt k = 0; k + 1 < name.string_len; k += 2) {
        const unsigned c = unsigned(name.string[k]) << 8 | name.string[k + 1];
        if (c < 0x80) out += char(c);
        else if (c < 0x800) out += {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
        else if (c < 0xD800 || c > 0xDFFF) out += {char(0xE0 | c >> 12), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
      }
    } else if (name.platform_id == 1) {
      for (FT_UInt k = 0; k < name.string_len; k++)
        if (name.string[k] < 0x80) out += char(name.string[k]);
    }
    if (!out.empty()) return out;
  }
  return "";
}

void sfnt_facts(FT_Face face, int size_px, FONT* font) {
  font->family = face->family_name ? face->family_name : "";
  const std::string style = face->style_name ? face->style_name : "";
  if (const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    font->weight = weight_name(os2->usWeightClass);
    std::string vendor(reinterpret_cast<const char*>(os2->achVendID), 4);
    while (!vendor.empty() && (vendor.back() == ' ' || vendor.back() == '\0')) vendor.pop_back();
    if (std::all_of(vendor.begin(), vendor.end(), [](char c) { return c > 32 && c < 127; })) font->foundry = vendor;
  } else {
    font->weight = face->style_flags & FT_STYLE_FLAG_BOLD ? "Bold" : "Medium";
  }
  if (face->style_flags & FT_STYLE_FLAG_ITALIC) font->slant = style.find("Oblique") != std::string::npos ? "O" : "I";
  else font->slant = "R";
  font->spacing = FT_IS_FIXED_WIDTH(face) ? "M" : "P";
  font->pixel_size = size_px;
  font->copyright = sfnt_name(face, 0);
  if (!style.empty()) font->properties.emplace_back("STYLE_NAME", style);
}

void winfnt_facts(FT_Face face, FONT* font) {
  font->family = face->family_name ? face->family_name : "";
  FT_WinFNT_HeaderRec h{};
  if (FT_Get_WinFNT_Header(face, &h) != 0) return;
  font->pixel_size = h.pixel_height;
  font->point_size = h.nominal_point_size * 10;
  font->res_x = h.horizontal_resolution;
  font->res_y = h.vertical_resolution;
  font->weight = weight_name(h.weight);
  font->slant = h.italic ? "I" : "R";
  font->spacing = h.pitch_and_family & 1 ? "P" : "M";
  font->default_char = long(h.first_char) + long(h.default_char);
  std::string copyright(reinterpret_cast<const char*>(h.copyright), strnlen(reinterpret_cast<const char*>(h.copyright), 60));
  while (!copyright.empty() && copyright.back() == ' ') copyright.pop_back();
  font->copyright = copyright;
  font->registry = "microsoft";
  font->encoding = h.charset == 0 ? "cp1252" : "charset" + std::to_string(h.charset);
}

// Every code and the glyph index it reaches, in code order. FreeType's BDF
// charmap keeps glyph indices in 16 bits, so a BDF of 65,536 glyphs or more
// has glyphs it cannot reach; its glyphs are sorted by code, as the scan's
// are, so glyph i has the scan's i-th code (two glyphs of one code may stand
// either way round), which the charmap confirms where it reaches.
std::vector<std::pair<FT_ULong, FT_UInt>> code_map(FT_Face f, Kind k, const BdfScan& scan) {
  std::vector<std::pair<FT_ULong, FT_UInt>> map;
  if (k == Kind::BDF && long(scan.info.size()) == f->num_glyphs - 1) {
    bool agrees = true;
    for (size_t i = 0; i < scan.info.size() && agrees; i++) {
      const long code = scan.info[i].encoding;
      const FT_UInt gi = FT_Get_Char_Index(f, FT_ULong(code));
      if (i + 1 < 0xFFFF) agrees = gi > 0 && gi <= scan.info.size() && scan.info[gi - 1].encoding == code;
      map.emplace_back(FT_ULong(code), FT_UInt(i + 1));
    }
    if (agrees) return map;
    map.clear();
  }
  FT_UInt gi = 0;
  for (FT_ULong code = FT_Get_First_Char(f, &gi); gi != 0; code = FT_Get_Next_Char(f, code, &gi))
    map.emplace_back(code, gi);
  return map;
}

// The font-wide facts of the face: a BDF's or PCF's properties (and a BDF's
// own lines), a Windows font's header, an sfnt's names and OS/2 table.
void font_facts(FT_Face f, Kind k, std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, long faces,
                BdfScan& scan, const PcfExtras& pcf, FONT* font) {
  if (k == Kind::BDF || k == Kind::PCF) {
    bdf_properties(f, k == Kind::BDF ? scan.properties : pcf.properties, font);
    if (k == Kind::BDF) bdf_lines(scan, font);
    if (font->family.empty() && f->family_name) font->family = f->family_name;
    if (k == Kind::PCF && font->default_char < 0) font->default_char = pcf.default_char;
    if (font->pixel_size <= 0) font->pixel_size = font->ascent + font->descent;
    font->comments = std::move(scan.comments);
    const std::string_view reg = font->registry;
    font->unicode = reg.empty() || equal_ignoring_case(reg, "ISO10646") ||
                    (equal_ignoring_case(reg, "ISO8859") && font->encoding == "1");
  } else if (k == Kind::WINFNT) {
    winfnt_facts(f, font);
    font->unicode = f->charmap && f->charmap->encoding == FT_ENCODING_UNICODE;
  } else {
    sfnt_facts(f, options.size_px, font);
    font->unicode = f->charmap && f->charmap->encoding == FT_ENCODING_UNICODE;
  }
  if (faces > 1 && options.size_px <= 0) {
    std::vector<FONT_FACE> all;
    std::string heights, unused;
    if (FONT_FACES(bytes, &all, &unused) == 0)
      for (const FONT_FACE& face_info : all) heights += (heights.empty() ? "" : ", ") + std::to_string(face_info.height_px);
    font->notes.push_back("the file holds " + std::to_string(faces) + " faces (" + heights +
                          " pixels high); the first is read, --size picks another");
  }
  if (k == Kind::BDF && !scan.refused.empty())
    font->notes.push_back(FORMAT_COUNT(long(scan.refused.size()), "line", "lines") +
                          " of BDF 2.2 (METRICSSET, CONTENTVERSION and the vertical metrics SWIDTH1, DWIDTH1, VVECTOR) left out");
  if (k == Kind::BDF && scan.beyond)
    font->notes.push_back(FORMAT_COUNT(long(scan.beyond), "glyph", "glyphs") + " with a code beyond U+10FFFF left out");
  if (k == Kind::BDF && scan.unencoded)
    font->notes.push_back(FORMAT_COUNT(long(scan.unencoded), "glyph", "glyphs") + " with no code (ENCODING -1) left out");
}

// A glyph's name and SWIDTH where the format has them: a BDF's from its text,
// a PCF's from its tables, an sfnt's from FreeType (SWIDTH from the unhinted advance).
// in_slot: whether the glyph is the one FreeType's slot holds.
void name_glyph(FT_Face f, Kind k, FT_UInt gi, uint32_t code, const BdfScan& scan, const PcfExtras& pcf, int size_px,
                bool in_slot, GLYPH* g) {
  if (k == Kind::BDF) {
    // Glyph i is mostly the scan's i-th; else the scan is searched by code.
    const BdfGlyphInfo* info = gi >= 1 && gi <= scan.info.size() && scan.info[gi - 1].encoding == long(code)
                                   ? &scan.info[gi - 1]
                                   : bdf_info(scan, code);
    if (info) {
      g->name = scan.name_of(*info);
      g->swidth = info->swidth;
    }
  } else if (k == Kind::PCF) {
    const size_t at = gi - 1;  // the driver's glyph 0 is its own
    if (at < pcf.names.size()) g->name = pcf.names[at];
    if (at < pcf.swidths.size()) g->swidth = pcf.swidths[at];
  } else if (k == Kind::SFNT) {
    char name[256] = {};
    if (FT_HAS_GLYPH_NAMES(f) && FT_Get_Glyph_Name(f, gi, name, sizeof name) == 0) g->name = name;
    if (size_px > 0 && in_slot)
      g->swidth = int(std::clamp<FT_Fixed>((f->glyph->linearHoriAdvance * 1000 / size_px + 32768) >> 16, 0, 1 << 30));
  }
}

// Every glyph a code reaches, read once however many codes reach it. 0, or -1
// with the reason (none at all, or more bitmap than a font may take).
int read_glyphs(FT_Face f, Kind k, const FORMAT_OPTIONS& options, const BdfScan& scan, const PcfExtras& pcf,
                FONT* font, std::string* error) {
  std::vector<int32_t> loaded(size_t(std::max<long>(f->num_glyphs, 0)), -1);
  std::vector<bool> failed(loaded.size(), false);
  uint64_t bitmap_bytes = 0;
  const std::vector<std::pair<FT_ULong, FT_UInt>> map = code_map(f, k, scan);
  font->glyphs.reserve(std::min(map.size(), loaded.size()));
  font->codes.reserve(map.size());
  size_t left_out = 0;
  std::string first_reason;  // why the first glyph left out was
  for (const auto& [code, gi] : map) {
    if (gi >= loaded.size() || code > 0xFFFFFFFFul || failed[gi]) continue;
    if (loaded[gi] < 0) {
      bool blank = false;
      GLYPH g;
      const size_t notes_before = font->notes.size();
      if (load_glyph(f, gi, uint32_t(code), &font->notes, &blank)) {
        g = glyph_of(f->glyph, uint32_t(code), &font->notes);
      } else if (blank) {
        FT_Fixed advance = 0;
        if (FT_Get_Advance(f, gi, FT_LOAD_DEFAULT, &advance) == 0)
          g.advance = int(std::clamp<FT_Fixed>((advance + 32768) >> 16, -32768, 32767));
      } else {
        failed[gi] = true;
        if (left_out++ == 0 && font->notes.size() > notes_before) first_reason = font->notes.back();
        continue;
      }
      bitmap_bytes += g.rows.size() + sizeof(GLYPH);
      if (bitmap_bytes > MAX_BITMAP_BYTES) {
        *error = "its glyphs take more than " + std::to_string(MAX_BITMAP_BYTES >> 20) + " MiB of bitmaps";
        return -1;
      }
      name_glyph(f, k, gi, uint32_t(code), scan, pcf, options.size_px, !blank, &g);
      loaded[gi] = int32_t(FONT_ADD_UNMAPPED(font, std::move(g)));
    }
    font->codes.push_back({uint32_t(code), uint32_t(loaded[gi])});
  }
  if (font->glyphs.empty()) {
    // Every glyph it has left out: that is what to say, not that it has none.
    constexpr std::string_view tail = "; left out";
    if (first_reason.ends_with(tail)) first_reason.resize(first_reason.size() - tail.size());
    *error = left_out == 0 ? "it holds no glyph"
                           : "none of its " + std::to_string(left_out) + (left_out == 1 ? " glyph" : " glyphs") +
                                 " can be read" + (first_reason.empty() ? "" : " (the first: " + first_reason + ")");
    return -1;
  }
  return 0;
}

int read_face(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, FONT* font, std::string* error,
              Kind k) {
  if (bytes.empty()) {
    *error = "the file is empty";
    return -1;
  }
  BdfScan scan;
  if (k == Kind::BDF && !bdf_scan(bytes, &scan, error)) return -1;
  Library lib;
  if (!lib.start()) {
    *error = "FreeType cannot start";
    return -1;
  }
  long index = 0, faces = 1;
  if (k == Kind::WINFNT) {
    Face first;
    if (open_face(lib, bytes, 0, k, &first, error) != 0) return -1;
    faces = first.face->num_faces;
    index = pick_face(lib, bytes, faces, k, options.size_px, error);
    if (index < 0) return -1;
  }
  Face face;
  if (open_face(lib, bytes, index, k, &face, error, scan.refused) != 0) {
    if (k == Kind::BDF) *error += bdf_lacks(scan);
    return -1;
  }
  FT_Face f = face.face;
  // The BDF and PCF drivers count a glyph 0 of their own beside the file's.
  const long glyphs = f->num_glyphs - (k == Kind::BDF || k == Kind::PCF ? 1 : 0);
  if (glyphs > FONT_MAX_GLYPHS) {
    *error = "it holds " + std::to_string(glyphs) + " glyphs, more than the " + std::to_string(FONT_MAX_GLYPHS) +
             " a font file may have";
    return -1;
  }
  // Without a Unicode table (a BDF in another charset, a Windows font in its
  // code page) the first one gives the file's own codes.
  if (!f->charmap && f->num_charmaps > 0) FT_Set_Charmap(f, f->charmaps[0]);
  // A .fon of several faces was picked by its size above: its one strike is read.
  if (choose_size(f, k, k == Kind::WINFNT && f->num_faces > 1 ? 0 : options.size_px, error) != 0) return -1;
  long ascent = 0, descent = 0;
  line_of(f, k, &ascent, &descent);
  if (ascent < 0 || descent < 0 || ascent + descent < 1) {
    *error = "its ascent " + std::to_string(ascent) + " and descent " + std::to_string(descent) +
             " give no line to stand on";
    return -1;
  }
  if (ascent + descent > MAX_LINE) {
    *error = "its line is " + std::to_string(ascent + descent) + " rows high (ascent " + std::to_string(ascent) +
             ", descent " + std::to_string(descent) + "), more than the " + std::to_string(MAX_LINE) +
             " a font may have";
    return -1;
  }
  *font = FONT{};
  font->ascent = int(ascent);
  font->descent = int(descent);
  PcfExtras pcf;
  if (k == Kind::PCF) pcf = pcf_extras(bytes);
  font_facts(f, k, bytes, options, faces, scan, pcf, font);
  if (read_glyphs(f, k, options, scan, pcf, font, error) != 0) return -1;
  // A declared box wider than the glyphs' own is kept (the maximum width an editor set).
  if (k == Kind::BDF && scan.box[0] > XLFD_BOUNDS(*font).width && scan.box[0] <= GLYPH_MAX_SIZE)
    font->box_width = int(scan.box[0]);
  return 0;
}

bool starts_with(std::span<const unsigned char> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

unsigned le16(std::span<const unsigned char> b, size_t at) { return b[at] | unsigned(b[at + 1]) << 8; }
unsigned long le32(std::span<const unsigned char> b, size_t at) {
  return le16(b, at) | (unsigned long)le16(b, at + 2) << 16;
}

}  // namespace

bool BDF_SNIFF(std::span<const unsigned char> bytes) {
  size_t i = starts_with(bytes, "\xEF\xBB\xBF") ? 3 : 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) i++;
  return starts_with(bytes.subspan(i), "STARTFONT");
}
int BDF_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, FONT* font, std::string* error) {
  return read_face(bytes, options, font, error, Kind::BDF);
}

bool PCF_SNIFF(std::span<const unsigned char> bytes) { return starts_with(bytes, "\x01" "fcp"); }
int PCF_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, FONT* font, std::string* error) {
  return read_face(bytes, options, font, error, Kind::PCF);
}

bool WINFNT_SNIFF(std::span<const unsigned char> bytes) {
  // A .fon is an executable whose new header is "NE"; a bare .fnt starts with
  // its version (2.0 or 3.0) and its own size.
  if (starts_with(bytes, "MZ") && bytes.size() >= 0x40) {
    const unsigned long ne = le32(bytes, 0x3C);
    return ne + 2 <= bytes.size() && bytes[ne] == 'N' && bytes[ne + 1] == 'E';
  }
  if (bytes.size() < 118) return false;
  const unsigned version = le16(bytes, 0);
  return (version == 0x200 || version == 0x300) && le32(bytes, 2) == bytes.size();
}
int WINFNT_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, FONT* font, std::string* error) {
  return read_face(bytes, options, font, error, Kind::WINFNT);
}

bool SFNT_SNIFF(std::span<const unsigned char> bytes) {
  return starts_with(bytes, std::string_view("\x00\x01\x00\x00", 4)) || starts_with(bytes, "OTTO") ||
         starts_with(bytes, "true") || starts_with(bytes, "ttcf");
}
int SFNT_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, FONT* font, std::string* error) {
  return read_face(bytes, options, font, error, Kind::SFNT);
}

int FONT_FACES(std::span<const unsigned char> bytes, std::vector<FONT_FACE>* faces, std::string* error) {
  faces->clear();
  if (bytes.empty()) {
    *error = "the file is empty";
    return -1;
  }
  const Kind k = BDF_SNIFF(bytes) ? Kind::BDF : PCF_SNIFF(bytes) ? Kind::PCF : WINFNT_SNIFF(bytes) ? Kind::WINFNT : Kind::SFNT;
  BdfScan scan;
  if (k == Kind::BDF && !bdf_scan(bytes, &scan, error)) return -1;
  Library lib;
  if (!lib.start()) {
    *error = "FreeType cannot start";
    return -1;
  }
  long count = 1;
  for (long i = 0; i < count && i < 1024; i++) {
    Face face;
    if (open_face(lib, bytes, i, k, &face, error, scan.refused) != 0) return -1;
    count = face.face->num_faces;
    FONT_FACE base;
    base.index = int(i);
    base.family = face.face->family_name ? face.face->family_name : "";
    base.style = face.face->style_name ? face.face->style_name : "";
    if (face.face->num_fixed_sizes == 0) faces->push_back(base);
    for (int s = 0; s < face.face->num_fixed_sizes; s++) {
      FONT_FACE strike = base;
      strike.strike = s;
      strike.height_px = strike_height(face.face->available_sizes[s]);
      strike.ppem = int((face.face->available_sizes[s].y_ppem + 32) >> 6);
      faces->push_back(strike);
    }
  }
  return 0;
}
