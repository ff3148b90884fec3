// Indexed pictures written as PNG: a page of two colours is packed to one bit a
// pixel, eight at a time, and every pixel reads back in its place whatever the
// width (a row that ends within a byte too); more colours still take more bits.
#include "formats/png_image.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr unsigned char PAPER_AND_INK[] = {0, 0, 0, 0, 255, 255, 255, 255};
constexpr unsigned char THREE[] = {0, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255};

Bytes pattern(int width, int height, int colours) {
  Bytes b(size_t(width) * size_t(height));
  for (size_t i = 0; i < b.size(); i++) b[i] = static_cast<unsigned char>((i * 7 + i / 3) % 5 % colours);
  return b;
}

TEST(PngImage, IndexedPicturesReadBackPixelForPixel) {
  struct Case {
    int width, height;
    std::span<const unsigned char> colours;
    int bit_depth;
  } cases[] = {{1, 1, PAPER_AND_INK, 1}, {7, 3, PAPER_AND_INK, 1},  {8, 2, PAPER_AND_INK, 1},
               {9, 5, PAPER_AND_INK, 1}, {61, 4, PAPER_AND_INK, 1}, {11, 6, THREE, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const int colours = int(c.colours.size() / 4);
    const Bytes indices = pattern(c.width, c.height, colours);
    const Bytes png = PNG_ENCODE_INDEXED(indices, c.width, c.height, c.colours);
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png[24], c.bit_depth) << "IHDR's bit depth";
    EXPECT_EQ(png[25], 3) << "IHDR's colour type: a palette";
    PNG_PICTURE picture;
    std::string error;
    ASSERT_EQ(PNG_DECODE(png, 2048, &picture, &error), 0) << error;
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    for (size_t i = 0; i < indices.size(); i++) {
      const unsigned char* want = c.colours.data() + 4 * indices[i];
      // Clear paper reads back as clear, whatever colour it names.
      const bool clear = want[3] == 0;
      for (int k = clear ? 3 : 0; k < 4; k++)
        ASSERT_EQ(picture.rgba[4 * i + size_t(k)], want[k]) << "pixel " << i << " channel " << k;
    }
  }
}

}  // namespace
