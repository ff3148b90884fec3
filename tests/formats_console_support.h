// For the whole-font tests of PSF, .hex and yaff: a format's whole read and
// write, and the check that two fonts hold the same glyphs under the same codes.
#pragma once
#include "formats/formats.h"
#include "formats/gzip.h"
#include "tests/glyph_points.h"
#include "tests/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

inline int WHOLE_READ(const char* format, const std::vector<unsigned char>& bytes, FONT* font, std::string* error) {
  const int rv = FORMAT_NAMED(format)->read(bytes, FORMAT_OPTIONS{}, font, error);
  if (rv == 0) FONT_INDEX(font);
  return rv;
}

inline std::vector<unsigned char> WHOLE_WRITE(const char* format, const FONT& font,
                                              std::vector<std::string>* notes = nullptr) {
  std::vector<FORMAT_FILE> files;
  std::string error;
  EXPECT_EQ(FORMAT_NAMED(format)->write(font, "out", FORMAT_OPTIONS{}, &files, &error), 0) << format << ": " << error;
  if (files.empty()) return {};
  if (notes) *notes = files[0].notes;
  FORMAT_GATHER(&files[0]);
  return files[0].bytes;
}

inline std::vector<unsigned char> WHOLE_GUNZIP(const fs::path& p) {
  std::vector<unsigned char> out;
  std::string error;
  EXPECT_EQ(GZ_INFLATE(read_file(p), size_t(64) << 20, &out, &error), 0) << p << ": " << error;
  return out;
}

// Every code of `want` maps in `got` to a glyph of the same advance and ink
// (and, with `boxes`, the same bitmap box), and `got` has no other code; the
// sequences agree too.
inline void EXPECT_SAME_GLYPHS(const FONT& want, const FONT& got, const std::string& what, bool boxes = true) {
  ASSERT_EQ(want.codes.size(), got.codes.size()) << what;
  int differ = 0;
  for (size_t i = 0; i < want.codes.size() && differ < 5; i++) {
    const uint32_t code = want.codes[i].code;
    ASSERT_EQ(got.codes[i].code, code) << what;
    const GLYPH& a = want.glyphs[want.codes[i].glyph];
    const GLYPH& b = got.glyphs[got.codes[i].glyph];
    const bool same = a.advance == b.advance && GLYPH_POINTS(a) == GLYPH_POINTS(b) &&
                      (!boxes || (a.x_off == b.x_off && a.y_off == b.y_off && a.width == b.width &&
                                  a.height == b.height && a.rows == b.rows));
    if (!same && differ++ < 5) ADD_FAILURE() << what << ": the glyph of code " << code << " differs";
  }
  ASSERT_EQ(want.sequences.size(), got.sequences.size()) << what;
  std::vector<std::pair<std::vector<uint32_t>, std::vector<std::pair<int, int>>>> sa, sb;
  for (const FONT_SEQUENCE& s : want.sequences) sa.push_back({s.codes, GLYPH_POINTS(want.glyphs[s.glyph])});
  for (const FONT_SEQUENCE& s : got.sequences) sb.push_back({s.codes, GLYPH_POINTS(got.glyphs[s.glyph])});
  std::sort(sa.begin(), sa.end());
  std::sort(sb.begin(), sb.end());
  EXPECT_TRUE(sa == sb) << what << ": the sequences differ";
}

inline bool WHOLE_NOTES_MENTION(const std::vector<std::string>& notes, const std::string& text) {
  for (const std::string& n : notes)
    if (n.find(text) != std::string::npos) return true;
  return false;
}
