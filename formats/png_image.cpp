// PNG in memory through libpng's simplified interface.
#include "formats/png_image.h"

#include <png.h>

int PNG_DECODE(std::span<const unsigned char> bytes, int max_side, PNG_PICTURE* picture, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    *error = "not a PNG picture";
    return -1;
  }
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    *error = std::string("damaged PNG: ") + image.message;
    png_image_free(&image);
    return -1;
  }
  if (image.width == 0 || image.height == 0 || image.width > png_uint_32(max_side) ||
      image.height > png_uint_32(max_side)) {
    *error = "the picture is " + std::to_string(image.width) + " by " + std::to_string(image.height) +
             " pixels; at most " + std::to_string(max_side) + " either way";
    png_image_free(&image);
    return -1;
  }
  image.format = PNG_FORMAT_RGBA;
  picture->width = int(image.width);
  picture->height = int(image.height);
  picture->rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, picture->rgba.data(), 0, nullptr)) {
    *error = std::string("damaged PNG: ") + image.message;
    png_image_free(&image);
    return -1;
  }
  png_image_free(&image);
  return 0;
}

std::vector<unsigned char> PNG_ENCODE(std::span<const unsigned char> pixels, int width, int height, int channels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  if (pixels.size() < size_t(width) * size_t(height) * size_t(channels) ||
      !png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
    return {};
  std::vector<unsigned char> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}
