// BMFont text: the .fnt and its PNG page, read back here on their own (the
// .fnt's keys, the page through libpng), give every width, height, font height,
// baseline and drawn pixel of the font written.
#include "tests/formats_simple_support.h"

#include <gtest/gtest.h>
#include <png.h>

#include <map>
#include <sstream>

namespace {

using FIELDS = std::map<std::string, std::string>;

// One .fnt line: its tag and its key=value pairs (quotes taken off).
std::pair<std::string, FIELDS> fnt_line(const std::string& line) {
  // Fields are cut at white space, so a quoted value holding a space falls into several pieces. A
  // piece without '=' becomes its own key: find gives npos, npos + 1 wraps to 0, and key and value
  // are both the whole piece. The numbers that from_bmfont looks up are not touched by this.
  std::istringstream in(line);
  std::string tag, pair;
  in >> tag;
  FIELDS fields;
  while (in >> pair) {
    const size_t eq = pair.find('=');
    std::string value = pair.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    fields[pair.substr(0, eq)] = value;
  }
  return {tag, fields};
}

// A key that is not there is recorded as a failure and read as 0, so the rest of the line is still
// checked.
int num(const FIELDS& f, const char* key) {
  EXPECT_TRUE(f.count(key)) << key;
  return f.count(key) ? std::stoi(f.at(key)) : 0;
}

// The font the .fnt and page describe, as a game engine would lay it out.
CELL_FONT from_bmfont(const FORMAT_FILE& fnt, const FORMAT_FILE& page) {
  png_image image{};
  // libpng's simplified reader needs a zeroed image with its version set before the first call.
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&image, page.bytes.data(), page.bytes.size()));
  // Set between begin and finish: whatever the page's own pixel format, finish then delivers 4
  // bytes a pixel, and PNG_IMAGE_SIZE counts on that.
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
  const int width = int(image.width);
  png_image_free(&image);

  CELL_FONT font;
  std::istringstream lines(std::string(fnt.bytes.begin(), fnt.bytes.end()));
  std::string line;
  // line_height is filled by the common line and used by each char line, so common has to come
  // first in the .fnt.
  int line_height = 0, chars = 0;
  while (std::getline(lines, line)) {
    const auto [tag, f] = fnt_line(line);
    if (tag == "common") {
      line_height = num(f, "lineHeight");
      font.max_y = line_height;
      font.drop = line_height - num(f, "base");
      EXPECT_EQ(num(f, "scaleW"), width);
      EXPECT_EQ(num(f, "pages"), 1);
    } else if (tag == "char") {
      const int code = num(f, "id"), w = num(f, "width"), h = num(f, "height"), x0 = num(f, "x"), y0 = num(f, "y");
      EXPECT_EQ(num(f, "yoffset"), line_height - h) << "the glyph's bottom on the line's";
      EXPECT_EQ(num(f, "xoffset"), 0);
      // The cell's width is the advance, not the box's width w: ink may reach past the advance,
      // and the loop below copies it all the same.
      FONT_SET_SIZE(font, code, num(f, "xadvance"), h);
      // A cell has 48 rows and a glyph stands on the last: with h = 10, page row 0 of the box goes
      // to cell row 38 and row 9 to row 47. Only a fully opaque pixel (alpha 255, the fourth byte)
      // counts as drawn.
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
          if (rgba[(size_t(y0 + y) * size_t(width) + size_t(x0 + x)) * 4 + 3] == 255)
            FONT_SET_PIXEL(font, code, x, 48 - h + y, true);
      chars++;
    }
  }
  EXPECT_EQ(chars, 96);
  return font;
}

TEST(FormatsBmfont, TheFntAndItsPageHoldTheWholeFont) {
  for (const auto& [name, font] : TEST_ROUND_TRIP_FONTS()) {
    SCOPED_TRACE(name);
    std::vector<FORMAT_FILE> files;
    std::string error;
    ASSERT_EQ(FORMAT_WRITE_CELLS(*FORMAT_NAMED("bmfont"), font, "dir/font.fnt", FORMAT_OPTIONS{}, &files, &error), 0) << error;
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, "dir/font.fnt");
    EXPECT_EQ(files[1].path, "dir/font_0.png");
    const std::string text(files[0].bytes.begin(), files[0].bytes.end());
    EXPECT_NE(text.find("\npage id=0 file=\"font_0.png\"\n"), std::string::npos) << text.substr(0, 300);
    EXPECT_NE(text.find("\nchars count=96\n"), std::string::npos);
    const CELL_FONT back = from_bmfont(files[0], files[1]);
    EXPECT_EQ(back.max_y, font.max_y);
    EXPECT_EQ(back.drop, font.drop);
    for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
      EXPECT_EQ(FONT_WIDTH(back, c), FONT_WIDTH(font, c)) << c;
      EXPECT_EQ(FONT_HEIGHT(back, c), FONT_HEIGHT(font, c)) << c;
    }
    EXPECT_SAME_DRAWN(font, back, name);
  }
}

TEST(FormatsBmfont, TheFaceNameKeepsTheLineWhole) {
  CELL_FONT font = TEST_FIXTURE("blank.pxt");
  // Left as they are, the quote would end the face's value early and the newline would end the
  // info line.
  font.name = "Quote \" and\nline end";
  std::vector<FORMAT_FILE> files;
  std::string error;
  ASSERT_EQ(FORMAT_WRITE_CELLS(*FORMAT_NAMED("bmfont"), font, "f.fnt", FORMAT_OPTIONS{}, &files, &error), 0);
  const std::string text(files[0].bytes.begin(), files[0].bytes.end());
  EXPECT_EQ(text.rfind("info face=\"Quote ' and line end\" size=47 ", 0), 0u) << text.substr(0, 120);
  // A long face is not cut off with the rest of its line.
  font.name = std::string(600, 'N');
  // Emptied so that files[0] below can only be the long-named font's .fnt.
  files.clear();
  ASSERT_EQ(FORMAT_WRITE_CELLS(*FORMAT_NAMED("bmfont"), font, "f.fnt", FORMAT_OPTIONS{}, &files, &error), 0);
  const std::string long_text(files[0].bytes.begin(), files[0].bytes.end());
  EXPECT_EQ(long_text.rfind("info face=\"" + font.name + "\" size=47 ", 0), 0u) << long_text.substr(0, 700);
  // The info line's last key, followed directly by the common line, shows that nothing after the
  // 600 letters was lost.
  EXPECT_NE(long_text.find(" outline=0\ncommon "), std::string::npos);
}

}  // namespace
