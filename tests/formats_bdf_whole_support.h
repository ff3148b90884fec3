// Helpers for the whole-font tests of BDF and PCF (FONT level): two fonts compared glyph by
// glyph and property by property, and two files compared as FreeType reads them.
#pragma once
#include "tests/formats_support.h"

#include FT_BDF_H

#include <map>

namespace formats_test {

inline FONT read_whole(const fs::path& p, const FORMAT_OPTIONS& o = {}) {
  FONT f;
  std::string error;
  EXPECT_EQ(FONT_READ(p.c_str(), nullptr, o, &f, nullptr, &error), 0) << error;
  return f;
}

inline void write_whole(const fs::path& p, const FONT& f, std::vector<std::string>* notes = nullptr,
                        const FORMAT_OPTIONS& o = {}) {
  std::string error;
  EXPECT_EQ(FONT_WRITE(p.c_str(), nullptr, f, o, &error, notes), 0) << error;
}

// Every code with the same glyph (name, advance, SWIDTH, box and ink), every
// font-wide fact and every property. `props_added` may name properties that
// `got` may have beside `want` (what bdftopcf adds of its own); names: whether
// the glyph names count (a source without them gets names made from the codes).
inline void expect_same_font(const FONT& want, const FONT& got, const std::string& what,
                             const std::vector<std::string>& props_added = {}, bool names = true) {
  ASSERT_EQ(want.codes.size(), got.codes.size()) << what;
  EXPECT_EQ(want.unicode, got.unicode) << what;
  for (size_t i = 0; i < want.codes.size(); i++) {
    ASSERT_EQ(want.codes[i].code, got.codes[i].code) << what;
    const GLYPH& a = want.glyphs[want.codes[i].glyph];
    const GLYPH& b = got.glyphs[got.codes[i].glyph];
    const std::string at = what + " code " + std::to_string(want.codes[i].code);
    if (names) {
      ASSERT_EQ(a.name, b.name) << at;
    }
    ASSERT_EQ(a.advance, b.advance) << at;
    if (a.swidth >= 0) {  // a source without SWIDTH gets one made from the advance
      ASSERT_EQ(a.swidth, b.swidth) << at;
    }
    ASSERT_EQ(a.x_off, b.x_off) << at;
    ASSERT_EQ(a.y_off, b.y_off) << at;
    ASSERT_EQ(a.width, b.width) << at;
    ASSERT_EQ(a.height, b.height) << at;
    ASSERT_TRUE(a.rows == b.rows) << at << ": the ink differs";
  }
  EXPECT_EQ(want.ascent, got.ascent) << what;
  EXPECT_EQ(want.descent, got.descent) << what;
  EXPECT_EQ(want.pixel_size, got.pixel_size) << what;
  EXPECT_EQ(want.point_size, got.point_size) << what;
  EXPECT_EQ(want.res_x, got.res_x) << what;
  EXPECT_EQ(want.res_y, got.res_y) << what;
  EXPECT_EQ(want.default_char, got.default_char) << what;
  for (auto [field, a, b] : {std::tuple{"family", &want.family, &got.family},
                             {"foundry", &want.foundry, &got.foundry},
                             {"weight", &want.weight, &got.weight},
                             {"slant", &want.slant, &got.slant},
                             {"setwidth", &want.setwidth, &got.setwidth},
                             {"add_style", &want.add_style, &got.add_style},
                             {"spacing", &want.spacing, &got.spacing},
                             {"registry", &want.registry, &got.registry},
                             {"encoding", &want.encoding, &got.encoding},
                             {"copyright", &want.copyright, &got.copyright},
                             {"notice", &want.notice, &got.notice}})
    EXPECT_EQ(*a, *b) << what << " " << field;
  std::map<std::string, std::string> a(want.properties.begin(), want.properties.end());
  std::map<std::string, std::string> b(got.properties.begin(), got.properties.end());
  for (const std::string& k : props_added)
    if (!a.count(k)) b.erase(k);
  for (const auto& [k, v] : a) {
    if (!b.count(k)) ADD_FAILURE() << what << ": property " << k << " lost";
    else if (b[k] != v) ADD_FAILURE() << what << " " << k << ": " << v << " became " << b[k];
  }
  for (const auto& [k, v] : b)
    if (!a.count(k)) ADD_FAILURE() << what << ": property " << k << " " << v << " added";
}

}  // namespace formats_test
