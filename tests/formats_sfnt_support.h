// For the sfnt writers' tests: whole fonts read straight through FreeType from
// Debian's X11 fonts (no reader of ours in between), fonts drawn by hand, and
// a glyph's ink compared where it lies against the origin.
#pragma once
#include "formats/formats.h"
#include "tests/glyph_points.h"
#include "tests/harness.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sfnt_test {

using Bytes = std::vector<unsigned char>;

// A face of a file or of bytes; it keeps its own copy of the bytes, which
// FreeType reads from for as long as the face lives.
struct FreeType {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  Bytes data;
  FreeType() { EXPECT_EQ(FT_Init_FreeType(&lib), 0); }
  explicit FreeType(Bytes bytes) : FreeType() {
    data = std::move(bytes);
    EXPECT_EQ(FT_New_Memory_Face(lib, data.data(), FT_Long(data.size()), 0, &face), 0);
  }
  explicit FreeType(const std::string& path) : FreeType() { EXPECT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0) << path; }
  ~FreeType() {
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
  FreeType(const FreeType&) = delete;
  FreeType& operator=(const FreeType&) = delete;
};

// Ink as (x, y) pixels against the origin, y up: the row just above the baseline is 0.
using INK = std::set<std::pair<int, int>>;

inline INK ink_of(const GLYPH& g) {
  const std::vector<std::pair<int, int>> points = GLYPH_POINTS(g);
  return INK(points.begin(), points.end());
}

inline INK ink_of(FT_GlyphSlot slot) {
  INK ink;
  const FT_Bitmap& b = slot->bitmap;
  for (unsigned i = 0; i < b.rows; i++)
    for (unsigned j = 0; j < b.width; j++) {
      const unsigned char* row = b.buffer + size_t(i) * size_t(std::abs(b.pitch));
      const bool on = b.pixel_mode == FT_PIXEL_MODE_MONO ? (row[j / 8] >> (7 - j % 8)) & 1 : row[j] >= 128;
      if (on) ink.insert({slot->bitmap_left + int(j), slot->bitmap_top - 1 - int(i)});
    }
  return ink;
}

inline std::string picture(const INK& ink) {
  if (ink.empty()) return "(blank)\n";
  int x0 = ink.begin()->first, x1 = x0, y0 = ink.begin()->second, y1 = y0;
  for (auto [x, y] : ink) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  std::string s = "left " + std::to_string(x0) + ", top row " + std::to_string(y1) + "\n";
  for (int y = y1; y >= y0; y--) {
    for (int x = x0; x <= x1; x++) s += ink.count({x, y}) ? '#' : '.';
    s += '\n';
  }
  return s;
}

inline std::string bdf_property(FT_Face face, const char* name) {
  BDF_PropertyRec p;
  if (FT_Get_BDF_Property(face, name, &p) != 0) return "";
  if (p.type == BDF_PROPERTY_TYPE_ATOM) return p.u.atom ? p.u.atom : "";
  if (p.type == BDF_PROPERTY_TYPE_INTEGER) return std::to_string(p.u.integer);
  if (p.type == BDF_PROPERTY_TYPE_CARDINAL) return std::to_string(p.u.cardinal);
  return "";
}

// A bitmap font (BDF or PCF, gzipped or not) as FreeType gives it: every code
// of its charmap with its glyph's bitmap, offsets, advance and name, and its facts.
inline FONT font_from_freetype(const std::string& path) {
  FONT font;
  FreeType ft(path);
  if (!ft.face) return font;
  FT_Face face = ft.face;
  if (face->num_fixed_sizes > 0) {
    EXPECT_EQ(FT_Select_Size(face, 0), 0);
  }
  font.family = face->family_name ? face->family_name : "";
  font.weight = bdf_property(face, "WEIGHT_NAME");
  font.slant = bdf_property(face, "SLANT");
  font.foundry = bdf_property(face, "FOUNDRY");
  font.spacing = bdf_property(face, "SPACING");
  font.copyright = bdf_property(face, "COPYRIGHT");
  font.pixel_size = std::atoi(bdf_property(face, "PIXEL_SIZE").c_str());
  // The line: PCF keeps it in its accelerators, which FreeType gives as the size's metrics.
  font.ascent = int(face->size->metrics.ascender >> 6), font.descent = int(-face->size->metrics.descender >> 6);
  std::map<FT_UInt, uint32_t> glyph_of;
  FT_UInt index = 0;
  for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0; code = FT_Get_Next_Char(face, code, &index)) {
    auto known = glyph_of.find(index);
    if (known != glyph_of.end()) {
      font.codes.push_back({uint32_t(code), known->second});
      continue;
    }
    EXPECT_EQ(FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0) << path << " " << code;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& b = slot->bitmap;
    GLYPH g = GLYPH_BLANK(int(b.width), int(b.rows));
    g.advance = int(slot->advance.x >> 6);
    g.x_off = slot->bitmap_left, g.y_off = slot->bitmap_top - int(b.rows);
    char name[64] = "";
    if (FT_HAS_GLYPH_NAMES(face) && FT_Get_Glyph_Name(face, index, name, sizeof name) == 0) g.name = name;
    for (unsigned i = 0; i < b.rows; i++)
      for (unsigned j = 0; j < b.width; j++)
        if (b.buffer[size_t(i) * size_t(std::abs(b.pitch)) + j / 8] >> (7 - j % 8) & 1) GLYPH_SET(g, int(j), int(i), true);
    glyph_of[index] = FONT_ADD_GLYPH(&font, std::move(g), uint32_t(code));
  }
  FONT_INDEX(&font);
  return font;
}

// Draws a glyph from rows of '#' (ink) and anything else, its bottom-left at (x_off, y_off).
inline GLYPH drawn(int advance, int x_off, int y_off, const std::vector<std::string>& rows) {
  size_t w = 0;
  for (const std::string& r : rows) w = std::max(w, r.size());
  GLYPH g = GLYPH_BLANK(int(w), int(rows.size()));
  g.advance = advance, g.x_off = x_off, g.y_off = y_off;
  for (size_t y = 0; y < rows.size(); y++)
    for (size_t x = 0; x < rows[y].size(); x++) GLYPH_SET(g, int(x), int(y), rows[y][x] == '#');
  return g;
}

// Where the Debian fonts the tests read are.
inline std::string x11_font(const std::string& name) {
  for (const char* dir : {"/usr/share/fonts/X11/misc/", "/usr/share/fonts/X11/75dpi/"})
    if (fs::exists(std::string(dir) + name)) return std::string(dir) + name;
  ADD_FAILURE() << name << " is not installed (make deps installs xfonts-terminus and xfonts-75dpi)";
  return "";
}

inline Bytes write_with(const FORMAT& format, const FONT& font, const FORMAT_OPTIONS& options = {},
                        const std::string& path = "out", std::vector<std::string>* notes = nullptr) {
  std::vector<FORMAT_FILE> files;
  std::string why;
  EXPECT_EQ(format.write(font, path, options, &files, &why), 0) << why;
  EXPECT_EQ(files.size(), 1u);
  if (files.empty()) return {};
  if (notes) *notes = files[0].notes;
  FORMAT_GATHER(&files[0]);
  return files[0].bytes;
}

}  // namespace sfnt_test
