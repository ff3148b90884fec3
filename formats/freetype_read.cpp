// BDF, PCF, Windows .fnt/.fon and TrueType/OpenType read through FreeType's own
// drivers, and mapped to the in-memory font: the line is ascent + descent rows,
// every glyph stands on the line bottom, its advance is its width; what no cell
// can hold is cut and noted.
#include "formats/formats.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

enum class Kind { BDF, PCF, WINFNT, SFNT };

struct Library {
  FT_Library lib = nullptr;
  ~Library() {
    if (lib) FT_Done_FreeType(lib);
  }
};
struct Face {
  FT_Face face = nullptr;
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

std::string describe(int code) {
  std::string s = "character " + std::to_string(code);
  if (code > 32 && code < 127) s += std::string(" '") + char(code) + "'";
  return s;
}

// An integer property of a BDF or PCF face, or fallback.
int bdf_int(FT_Face face, const char* name, int fallback) {
  BDF_PropertyRec prop{};
  if (FT_Get_BDF_Property(face, name, &prop) != 0) return fallback;
  if (prop.type == BDF_PROPERTY_TYPE_INTEGER) return prop.u.integer;
  if (prop.type == BDF_PROPERTY_TYPE_CARDINAL) return int(std::min<FT_UInt32>(prop.u.cardinal, 1u << 30));
  return fallback;
}

std::string bdf_string(FT_Face face, const char* name) {
  BDF_PropertyRec prop{};
  if (FT_Get_BDF_Property(face, name, &prop) != 0 || prop.type != BDF_PROPERTY_TYPE_ATOM || !prop.u.atom)
    return "";
  return prop.u.atom;
}

// Picks the strike (or sets the size) to read. 0, or -1 with the reason.
int choose_size(FT_Face face, Kind k, int size_px, std::string* error) {
  if (FT_IS_SCALABLE(face)) {
    if (size_px <= 0) {
      *error = "a scalable face needs a pixel size (--size PIXELS)";
      return -1;
    }
    if (size_px > 4 * FONT_MAX_ROWS) {
      *error = std::to_string(size_px) + " pixels is far more than the 48 rows a PXT font holds";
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
      if (face->available_sizes[i].height == size_px || (face->available_sizes[i].y_ppem + 32) >> 6 == size_px)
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
void line_of(FT_Face face, Kind k, int* ascent, int* descent) {
  const FT_Size_Metrics& m = face->size->metrics;
  *ascent = int((m.ascender + 63) >> 6);
  *descent = int((-m.descender + 63) >> 6);
  if (k == Kind::BDF || k == Kind::PCF) {
    *ascent = bdf_int(face, "FONT_ASCENT", *ascent);
    *descent = bdf_int(face, "FONT_DESCENT", *descent);
  }
}

bool ink_at(const FT_Bitmap& b, int x, int y) {
  const unsigned char* row = b.buffer + ptrdiff_t(y) * b.pitch;
  if (b.pitch < 0) row = b.buffer + ptrdiff_t(int(b.rows) - 1 - y) * -b.pitch;
  if (b.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x / 8] >> (7 - x % 8)) & 1;
  if (b.pixel_mode == FT_PIXEL_MODE_GRAY) return row[x] >= 128;
  return false;
}

// Counts of what one glyph lost, turned into one note.
struct Cut {
  int above = 0, below = 0, left = 0, right = 0;
  std::string note(int code) const {
    std::string parts;
    auto add = [&](int n, const char* what) {
      if (!n) return;
      if (!parts.empty()) parts += ", ";
      parts += std::to_string(n) + " " + what;
    };
    add(above, "rows above the 48 a cell holds");
    add(below, "rows below the line bottom");
    add(left, "columns left of its origin");
    add(right, "columns past the bytes its width stores");
    return parts.empty() ? "" : describe(code) + ": cut " + parts;
  }
};

// One glyph into its cell. The baseline lies `descent` rows above the line bottom (row 47).
void put_glyph(FT_GlyphSlot slot, int code, int descent, CELL_FONT* font) {
  const int width = int((slot->advance.x + 32) >> 6);
  const FT_Bitmap& b = slot->bitmap;
  const int rows = int(b.rows), cols = int(b.width);
  // The cell row of bitmap row 0: bitmap_top rows stand above the baseline.
  const int top = PXT_CELL_ROWS - descent - slot->bitmap_top;
  const int drawn = FONT_DRAWN_WIDTH(width);
  Cut cut;
  int height = rows > 0 ? std::clamp(PXT_CELL_ROWS - top, 0, PXT_CELL_ROWS) : 0;
  for (int y = 0; y < rows; y++) {
    const int row = top + y;
    bool row_ink = false;
    for (int x = 0; x < cols; x++) {
      if (!ink_at(b, x, y)) continue;
      row_ink = true;
      const int col = slot->bitmap_left + x;
      if (row < 0 || row >= PXT_CELL_ROWS) continue;
      if (col < 0) {
        cut.left = std::max(cut.left, -col);
        continue;
      }
      if (col >= drawn) {
        cut.right = std::max(cut.right, col - drawn + 1);
        continue;
      }
      FONT_SET_PIXEL(*font, code, col, row, true);
    }
    if (row >= PXT_CELL_ROWS && row_ink) cut.below++;
  }
  if (top < 0) {
    // Only rows with ink count as lost.
    for (int y = 0; y < std::min(-top, rows); y++)
      for (int x = 0; x < cols; x++)
        if (ink_at(b, x, y)) {
          cut.above++;
          break;
        }
  }
  FONT_SET_SIZE(*font, code, width, height);
  if (const std::string n = cut.note(code); !n.empty()) font->notes.push_back(n);
}

int read_face(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, CELL_FONT* font,
              std::string* error, Kind k) {
  if (bytes.empty()) {
    *error = "the file is empty";
    return -1;
  }
  Library lib;
  if (FT_Init_FreeType(&lib.lib) != 0) {
    *error = "FreeType cannot start";
    return -1;
  }
  Face face;
  if (FT_New_Memory_Face(lib.lib, bytes.data(), FT_Long(bytes.size()), 0, &face.face) != 0 ||
      !driver_matches(face.face, k)) {
    *error = std::string("FreeType cannot read it as a ") + kind_name(k) + " font (truncated or malformed)";
    return -1;
  }
  if (face.face->num_glyphs > FONT_MAX_GLYPHS) {
    *error = "it holds " + std::to_string(face.face->num_glyphs) + " glyphs, more than the " +
             std::to_string(FONT_MAX_GLYPHS) + " a font file may have";
    return -1;
  }
  // Without a Unicode table (a Windows font in its code page) the first one
  // maps codes 32 to 127, which every code page shares with ASCII.
  if (!face.face->charmap && face.face->num_charmaps > 0) FT_Set_Charmap(face.face, face.face->charmaps[0]);
  if (choose_size(face.face, k, options.size_px, error) != 0) return -1;
  int ascent = 0, descent = 0;
  line_of(face.face, k, &ascent, &descent);
  // In long: a BDF may claim an ascent and a descent near INT_MAX each.
  const long line = long(ascent) + long(descent);
  if (ascent < 0 || descent < 0 || line < 1) {
    *error = "its ascent " + std::to_string(ascent) + " and descent " + std::to_string(descent) +
             " give no line to stand on";
    return -1;
  }
  if (line > FONT_MAX_ROWS) {
    *error = "its line is " + std::to_string(line) + " rows high (ascent " + std::to_string(ascent) +
             ", descent " + std::to_string(descent) + "), more than the 48 a PXT font holds";
    return -1;
  }
  *font = CELL_FONT{};
  font->max_y = ascent + descent;
  font->drop = descent;
  font->name = face.face->family_name ? face.face->family_name : "";
  if (k == Kind::BDF || k == Kind::PCF)
    for (const char* key : {"FOUNDRY", "WEIGHT_NAME", "COPYRIGHT"})
      if (std::string v = bdf_string(face.face, key); !v.empty()) font->properties.emplace_back(key, v);
  std::string missing;
  for (int code = FONT_FIRST; code <= FONT_LAST; code++) {
    const FT_UInt gi = FT_Get_Char_Index(face.face, FT_ULong(code));
    if (gi == 0 || FT_Load_Glyph(face.face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
      FONT_SET_SIZE(*font, code, 0, 0);
      if (!missing.empty()) missing += ' ';
      missing += std::to_string(code);
      continue;
    }
    const FT_GlyphSlot slot = face.face->glyph;
    const long advance = (slot->advance.x + 32) >> 6;
    if (advance < 0 || advance > FONT_MAX_WIDTH) {
      *error = describe(code) + " is " + std::to_string(advance) + " pixels wide, more than the 64 a PXT character holds";
      return -1;
    }
    put_glyph(slot, code, descent, font);
  }
  if (!missing.empty()) font->notes.push_back("no glyph (left empty) for codes " + missing);
  return 0;
}

bool starts_with(std::span<const unsigned char> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

unsigned le16(std::span<const unsigned char> b, size_t at) { return b[at] | unsigned(b[at + 1]) << 8; }
unsigned long le32(std::span<const unsigned char> b, size_t at) {
  return le16(b, at) | (unsigned long)le16(b, at + 2) << 16;
}

// FreeType's BDF driver takes every glyph, and allocates the bitmap its BBX
// claims, before it says how many there are: a small file of many glyphs with
// large boxes and no rows would cost gigabytes. The glyphs and their boxes are
// counted here first.
bool bdf_claims_too_much(std::span<const unsigned char> bytes, std::string* error) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  uint64_t glyphs = 0, bitmap_bytes = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.starts_with("STARTCHAR")) {
      glyphs++;
    } else if (line.starts_with("BBX")) {
      long w = 0, h = 0;
      const std::string rest(line.substr(3, 64));
      if (std::sscanf(rest.c_str(), "%ld %ld", &w, &h) == 2 && w > 0 && h > 0 && w < (1L << 30) && h < (1L << 30))
        bitmap_bytes += uint64_t((w + 7) / 8) * uint64_t(h);
    }
  }
  if (glyphs > uint64_t(FONT_MAX_GLYPHS)) {
    *error = "it holds " + std::to_string(glyphs) + " glyphs, more than the " + std::to_string(FONT_MAX_GLYPHS) +
             " a font file may have";
    return true;
  }
  if (bitmap_bytes > FONT_MAX_FILE_BYTES) {
    *error = "its glyphs' boxes claim " + std::to_string(bitmap_bytes >> 20) + " MiB of bitmaps, more than " +
             std::to_string(FONT_MAX_FILE_BYTES >> 20);
    return true;
  }
  return false;
}

}  // namespace

bool BDF_SNIFF(std::span<const unsigned char> bytes) {
  size_t i = starts_with(bytes, "\xEF\xBB\xBF") ? 3 : 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) i++;
  return starts_with(bytes.subspan(i), "STARTFONT");
}
int BDF_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, CELL_FONT* font, std::string* error) {
  if (bdf_claims_too_much(bytes, error)) return -1;
  return read_face(bytes, options, font, error, Kind::BDF);
}

bool PCF_SNIFF(std::span<const unsigned char> bytes) { return starts_with(bytes, "\x01" "fcp"); }
int PCF_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, CELL_FONT* font, std::string* error) {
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
int WINFNT_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, CELL_FONT* font,
                std::string* error) {
  return read_face(bytes, options, font, error, Kind::WINFNT);
}

bool SFNT_SNIFF(std::span<const unsigned char> bytes) {
  return starts_with(bytes, std::string_view("\x00\x01\x00\x00", 4)) || starts_with(bytes, "OTTO") ||
         starts_with(bytes, "true") || starts_with(bytes, "ttcf");
}
int SFNT_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, CELL_FONT* font, std::string* error) {
  return read_face(bytes, options, font, error, Kind::SFNT);
}
