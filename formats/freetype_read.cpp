// PCF, Windows .fnt/.fon and TrueType/OpenType read through FreeType's own
// drivers into the whole font: every glyph a code reaches, its own box (the
// slot's bitmap_left and bitmap_top) and advance, and the font's properties.
// What FreeType does not hand out (PCF names, SWIDTH, default character and
// every property past its first 256) is read from the file itself, bounded.
#include "formats/freetype_read.h"

#include "formats/formats.h"
#include "formats/pcf.h"
#include "formats/xlfd.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_FONT_FORMATS_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include FT_WINFONTS_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Bitmaps a font may take in memory, every glyph's box together.
constexpr uint64_t MAX_BITMAP_BYTES = FONT_MAX_FILE_BYTES;

enum class Kind { PCF, WINFNT, SFNT };

struct Library {
  FT_Library lib = nullptr;
  Library() = default;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() {
    if (lib) FT_Done_FreeType(lib);
  }
  bool start() { return FT_Init_FreeType(&lib) == 0; }
};
struct Face {
  FT_Face face = nullptr;
  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

const char* kind_name(Kind k) {
  switch (k) {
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
    case Kind::PCF: return g == "PCF";
    case Kind::WINFNT: return g == "Windows FNT";
    default: return g == "TrueType" || g == "CFF";
  }
}

// ---- What the PCF tables say beside FreeType ----

// FreeType's PCF driver gives only the first 256 properties, so all of them
// are read from the table here; each name and value is bounded, and so is their sum.
constexpr size_t PCF_MAX_PROPERTIES = 65536;
constexpr size_t PCF_MAX_PROPERTY_BYTES = size_t(16) << 20;
struct PcfExtras {
  std::vector<std::string> properties;  // names in the file's order
  std::vector<std::string> values;      // of each, as text
  std::unordered_map<std::string, size_t> at;  // a name's first place
  size_t properties_left = 0;           // past the bounds
  bool value(const std::string& key, std::string* v) const {
    const auto it = at.find(key);
    if (it == at.end()) return false;
    *v = values[it->second];
    return true;
  }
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
    if (pool_at + 4 <= t.bytes.size()) {
      const size_t pool_size = std::min<size_t>(t.u32(size_t(pool_at)), t.bytes.size() - size_t(pool_at) - 4);
      size_t bytes = 0;
      for (uint64_t i = 0; i < n; i++) {
        const size_t at = size_t(8 + i * 9);
        std::string name = t.string_at(size_t(pool_at) + 4, pool_size, t.u32(at));
        std::string value = t.bytes[at + 4] ? t.string_at(size_t(pool_at) + 4, pool_size, t.u32(at + 5))
                                            : std::to_string(int32_t(t.u32(at + 5)));
        bytes += name.size() + value.size();
        if (x.properties.size() == PCF_MAX_PROPERTIES || bytes > PCF_MAX_PROPERTY_BYTES) {
          x.properties_left = size_t(n - i);
          break;
        }
        x.at.try_emplace(name, x.properties.size());
        x.properties.push_back(std::move(name));
        x.values.push_back(std::move(value));
      }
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

int open_face(Library& lib, std::span<const unsigned char> bytes, long index, Kind k, Face* face, std::string* error) {
  const FT_Error opened = FT_New_Memory_Face(lib.lib, bytes.data(), FT_Long(bytes.size()), FT_Long(index), &face->face);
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
void line_of(FT_Face face, Kind k, const PcfExtras& pcf, long* ascent, long* descent) {
  const FT_Size_Metrics& m = face->size->metrics;
  *ascent = long((m.ascender + 63) >> 6);
  *descent = long((-m.descender + 63) >> 6);
  if (k == Kind::PCF) {
    std::string v;
    long n = 0;
    if (pcf.value("FONT_ASCENT", &v) && XLFD_WHOLE_NUMBER(v, &n)) *ascent = n;
    if (pcf.value("FONT_DESCENT", &v) && XLFD_WHOLE_NUMBER(v, &n)) *descent = n;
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
    notes->push_back(FORMAT_CHARACTER(code) + ": its offset from the origin is held to 32,767 pixels");
  if (cols > g.width || rows > g.height)
    notes->push_back(FORMAT_CHARACTER(code) + ": its bitmap of " + std::to_string(cols) + " by " + std::to_string(rows) +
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
    notes->push_back(FORMAT_CHARACTER(code) + ": FreeType cannot load its glyph; left out");
    return false;
  }
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_BBox box{};
    FT_Outline_Get_CBox(&slot->outline, &box);
    const long w = long((box.xMax + 63) >> 6) - long(box.xMin >> 6), h = long((box.yMax + 63) >> 6) - long(box.yMin >> 6);
    if (w > GLYPH_MAX_SIZE || h > GLYPH_MAX_SIZE) {
      notes->push_back(FORMAT_CHARACTER(code) + ": its outline spans " + std::to_string(w) + " by " + std::to_string(h) +
                       " pixels, more than the " + std::to_string(GLYPH_MAX_SIZE) + " a glyph may have; left out");
      return false;
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) {
      notes->push_back(FORMAT_CHARACTER(code) + ": FreeType cannot render its outline; left out");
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
  font->spacing.assign(1, FT_IS_FIXED_WIDTH(face) ? 'M' : 'P');  // a char: GCC 12's -Wrestrict misreads a short literal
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

// Every code and the glyph index it reaches, in code order.
std::vector<std::pair<FT_ULong, FT_UInt>> code_map(FT_Face f) {
  std::vector<std::pair<FT_ULong, FT_UInt>> map;
  FT_UInt gi = 0;
  for (FT_ULong code = FT_Get_First_Char(f, &gi); gi != 0; code = FT_Get_Next_Char(f, code, &gi))
    map.emplace_back(code, gi);
  return map;
}

// The font-wide facts of the face: a PCF's properties, a Windows font's
// header, an sfnt's names and OS/2 table.
void font_facts(FT_Face f, Kind k, std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, long faces,
                const PcfExtras& pcf, FONT* font) {
  if (k == Kind::PCF) {
    XLFD_READ_PROPERTIES([&](const std::string& key, std::string* value) { return pcf.value(key, value); },
                         pcf.properties, font);
    if (pcf.properties_left)
      font->notes.push_back(FORMAT_COUNT(long(pcf.properties_left), "property", "properties") +
                            " past the first " + std::to_string(pcf.properties.size()) + " left out");
    if (font->family.empty() && f->family_name) font->family = f->family_name;
    if (font->default_char < 0) font->default_char = pcf.default_char;
    if (font->pixel_size <= 0) font->pixel_size = font->ascent + font->descent;
    font->unicode = XLFD_UNICODE(font->registry, font->encoding);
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
}

// A glyph's name and SWIDTH where the format has them: a PCF's from its
// tables, an sfnt's from FreeType (SWIDTH from the unhinted advance).
// in_slot: whether the glyph is the one FreeType's slot holds.
void name_glyph(FT_Face f, Kind k, FT_UInt gi, const PcfExtras& pcf, int size_px, bool in_slot, GLYPH* g) {
  if (k == Kind::PCF) {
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
int read_glyphs(FT_Face f, Kind k, const FORMAT_OPTIONS& options, const PcfExtras& pcf, FONT* font,
                std::string* error) {
  std::vector<int32_t> loaded(size_t(std::max<long>(f->num_glyphs, 0)), -1);
  std::vector<bool> failed(loaded.size(), false);
  uint64_t bitmap_bytes = 0;
  const std::vector<std::pair<FT_ULong, FT_UInt>> map = code_map(f);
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
      name_glyph(f, k, gi, pcf, options.size_px, !blank, &g);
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
  if (open_face(lib, bytes, index, k, &face, error) != 0) return -1;
  FT_Face f = face.face;
  // The PCF driver counts a glyph 0 of its own beside the file's.
  const long glyphs = f->num_glyphs - (k == Kind::PCF ? 1 : 0);
  if (glyphs > FONT_MAX_GLYPHS) {
    *error = "it holds " + std::to_string(glyphs) + " glyphs, more than the " + std::to_string(FONT_MAX_GLYPHS) +
             " a font file may have";
    return -1;
  }
  // Without a Unicode table (a PCF in another charset, a Windows font in its
  // code page) the first one gives the file's own codes.
  if (!f->charmap && f->num_charmaps > 0) FT_Set_Charmap(f, f->charmaps[0]);
  // A .fon of several faces was picked by its size above: its one strike is read.
  if (choose_size(f, k, k == Kind::WINFNT && f->num_faces > 1 ? 0 : options.size_px, error) != 0) return -1;
  long ascent = 0, descent = 0;
  PcfExtras pcf;
  if (k == Kind::PCF) pcf = pcf_extras(bytes);
  line_of(f, k, pcf, &ascent, &descent);
  if (!FONT_LINE_FITS(ascent, descent, error)) return -1;
  *font = FONT{};
  font->ascent = int(ascent);
  font->descent = int(descent);
  font_facts(f, k, bytes, options, faces, pcf, font);
  return read_glyphs(f, k, options, pcf, font, error);
}

bool starts_with(std::span<const unsigned char> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

unsigned le16(std::span<const unsigned char> b, size_t at) { return b[at] | unsigned(b[at + 1]) << 8; }
unsigned long le32(std::span<const unsigned char> b, size_t at) {
  return le16(b, at) | (unsigned long)le16(b, at + 2) << 16;
}

}  // namespace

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
  if (const FORMAT* bdf = FORMAT_NAMED("bdf"); bdf->sniff(bytes)) {
    // A BDF is one face of one strike, read by our own reader.
    FONT font;
    if (bdf->read(bytes, FORMAT_OPTIONS{}, &font, error) != 0) return -1;
    FONT_FACE face;
    face.strike = 0;
    face.height_px = font.ascent + font.descent;
    face.ppem = font.pixel_size;
    face.family = font.family;
    const bool bold = font.weight == "Bold" || font.weight == "bold", italic = font.slant == "I" || font.slant == "O";
    face.style = bold && italic ? "Bold Italic" : bold ? "Bold" : italic ? "Italic" : "Regular";
    faces->push_back(face);
    return 0;
  }
  const Kind k = PCF_SNIFF(bytes) ? Kind::PCF : WINFNT_SNIFF(bytes) ? Kind::WINFNT : Kind::SFNT;
  Library lib;
  if (!lib.start()) {
    *error = "FreeType cannot start";
    return -1;
  }
  long count = 1;
  for (long i = 0; i < count && i < 1024; i++) {
    Face face;
    if (open_face(lib, bytes, i, k, &face, error) != 0) return -1;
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
