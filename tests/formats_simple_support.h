// Shared by the format tests: fonts to convert (the committed fixtures and one
// with every edge width and height), a format's write-then-read, and the check
// that two fonts draw the same pixels.
#pragma once
#include "font/pxt.h"
#include "formats/formats.h"
#include "formats/glyph_fit.h"
#include "tests/harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A PXT file into a CELL_FONT as the formats layer reads it: the largest width, the
// file's height, the drop from 'A'.
inline CELL_FONT TEST_FONT_FROM_PXT(const std::vector<uint8_t>& bytes) {
  CELL_FONT font;
  std::string error;
  EXPECT_EQ(FONT_FROM_PXT(bytes, &font, &error), 0) << error;
  return font;
}

inline CELL_FONT TEST_FIXTURE(const std::string& name) {
  return TEST_FONT_FROM_PXT(read_file(source_path("tests/fixtures/" + name)));
}

// Widths 0, 7, 8, 15, 63 and 64 and heights 0 to 48 in turn, 48 rows, a drop
// of 5, ink in a pattern over every pixel the renderer draws and past it.
inline CELL_FONT TEST_EDGE_FONT(int max_width = 64, int max_height = 48, int drop = 5) {
  constexpr int widths[] = {0, 7, 8, 15, 63, 64};
  CELL_FONT font;
  font.max_y = max_height;
  font.drop = drop;
  font.name = "Edge Test";
  int n = 0;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++, n++) {
    const int w = std::min(widths[n % 6], max_width), h = n % (max_height + 1);
    FONT_SET_SIZE(font, c, w, h);
    for (int row = 0; row < 48; row++)
      for (int x = 0; x < 64; x++)
        if ((x * 7 + row * 3 + c) % 5 < 2) FONT_SET_PIXEL(font, c, x, row, true);
    font.max_x = std::max(font.max_x, w);
  }
  return font;
}

// A font kept inside a drawn width of `cols` columns (for formats narrower than a cell).
inline void TEST_CLEAR_PAST(CELL_FONT* font, int cols) {
  for (int c = FONT_FIRST; c <= FONT_LAST; c++)
    for (int row = 0; row < 48; row++)
      for (int x = cols; x < 64; x++) FONT_SET_PIXEL(*font, c, x, row, false);
}

// Writes the font in the named format and reads the first file back.
struct TEST_TRIP {
  std::vector<FORMAT_FILE> files;
  CELL_FONT back;
  std::string error;
  int write_rv = -1, read_rv = -1;
};
inline TEST_TRIP TEST_WRITE_READ(const char* format_name, const CELL_FONT& font, const FORMAT_OPTIONS& options = {}) {
  TEST_TRIP t;
  const FORMAT* format = FORMAT_NAMED(format_name);
  EXPECT_NE(format, nullptr) << format_name;
  if (!format) return t;
  t.write_rv = FORMAT_WRITE_CELLS(*format, font, "out", options, &t.files, &t.error);
  if (t.write_rv != 0 || t.files.empty() || !format->read) return t;
  t.read_rv = FORMAT_READ_CELLS(*format, t.files[0].bytes, options, &t.back, &t.error);
  return t;
}

// Every pixel either font's renderer draws, the other draws too, at the same place.
inline void EXPECT_SAME_DRAWN(const CELL_FONT& a, const CELL_FONT& b, const std::string& what, int first = FONT_FIRST,
                              int last = FONT_LAST) {
  int differ = 0;
  for (int c = first; c <= last; c++)
    for (int row = 0; row < 48; row++)
      for (int x = 0; x < 64; x++)
        if (GLYPH_DRAWN(a, c, x, row) != GLYPH_DRAWN(b, c, x, row) && differ++ < 5)
          ADD_FAILURE() << what << ": character " << c << " pixel (" << x << ", " << row << ") "
                        << GLYPH_DRAWN(a, c, x, row) << " became " << GLYPH_DRAWN(b, c, x, row);
  EXPECT_EQ(differ, 0) << what;
}

inline bool TEST_NOTES_MENTION(const std::vector<std::string>& notes, const std::string& text) {
  for (const std::string& n : notes)
    if (n.find(text) != std::string::npos) return true;
  return false;
}

inline std::string TEST_JOINED(const std::vector<std::string>& notes) {
  std::string s;
  for (const std::string& n : notes) s += n + "\n";
  return s;
}

// The fonts every round trip runs over.
struct TEST_NAMED_FONT {
  std::string name;
  CELL_FONT font;
};
inline std::vector<TEST_NAMED_FONT> TEST_ROUND_TRIP_FONTS() {
  return {{"blank.pxt", TEST_FIXTURE("blank.pxt")},
          {"tall.pxt", TEST_FIXTURE("tall.pxt")},
          {"varied.pxt", TEST_FIXTURE("varied.pxt")},
          {"edge font", TEST_EDGE_FONT()}};
}
