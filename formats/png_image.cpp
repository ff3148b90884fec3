// PNG in memory through libpng's simplified interface, and a page of two
// colours through the screen's palette encoder, a row at a time.
#include "formats/png_image.h"
#include "screen/backends/png_write.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>

int PNG_DECODE(std::span<const unsigned char> bytes, int max_side, PNG_PICTURE* picture, std::string* error,
               size_t max_pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    *error = "not a PNG picture";
    return -1;
  }
  // libpng takes memory for a chunk as long as it claims before reading it: a
  // chunk that runs past the file is refused here, so no claim outgrows the file.
  for (size_t at = 8; at < bytes.size();) {
    const size_t length = bytes.size() - at >= 4 ? (size_t(bytes[at]) << 24 | size_t(bytes[at + 1]) << 16 |
                                                     size_t(bytes[at + 2]) << 8 | bytes[at + 3])
                                                  : SIZE_MAX;
    if (length == SIZE_MAX || length > bytes.size() - at || bytes.size() - at - length < 12) {
      *error = "damaged PNG: a chunk runs past the end of the file";
      return -1;
    }
    if (std::equal(bytes.begin() + long(at) + 4, bytes.begin() + long(at) + 8, "IEND")) break;
    at += 12 + length;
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
  if (size_t(image.width) * size_t(image.height) > max_pixels) {
    *error = "the picture is " + std::to_string(image.width) + " by " + std::to_string(image.height) +
             " pixels; at most " + std::to_string(max_pixels) + " pixels in all";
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

namespace {

// Encoded once, into room for the largest PNG the picture can make (untouched
// where the encoding is smaller), instead of once to learn the size and again.
std::vector<unsigned char> encode(png_image& image, const unsigned char* pixels, const void* colours) {
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  const std::unique_ptr<unsigned char[]> room(new (std::nothrow) unsigned char[size]);
  if (!room || !png_image_write_to_memory(&image, room.get(), &size, 0, pixels, 0, colours)) return {};
  return std::vector<unsigned char>(room.get(), room.get() + size);
}

}  // namespace

std::vector<unsigned char> PNG_ENCODE(std::span<const unsigned char> pixels, int width, int height, int channels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_GRAY;
  if (pixels.size() < size_t(width) * size_t(height) * size_t(channels)) return {};
  return encode(image, pixels.data(), nullptr);
}

namespace {

// Eight indices of 0 or 1 as one byte, the first in the highest bit: each
// index's bit lands in its own place of the top byte, with no carry between.
unsigned char pack_eight(const unsigned char* p) {
  uint64_t v = 0;
  for (int k = 7; k >= 0; k--) v = v << 8 | (p[k] & 1u);
  return static_cast<unsigned char>((v * 0x8040201008040201u) >> 56);
}

// Two colours: the rows are packed here eight pixels at a time, where the
// simplified interface packs a pixel at a time (most of a large page's time).
// The same file: the header, sRGB, the palette and its transparency, the rows.
std::vector<unsigned char> encode_two_colours(const unsigned char* indices, int width, int height,
                                              const unsigned char* rgba) {
  const std::array<std::array<uint8_t, 3>, 2> palette = {{{rgba[0], rgba[1], rgba[2]}, {rgba[4], rgba[5], rgba[6]}}};
  const std::array<uint8_t, 2> alpha = {rgba[3], rgba[7]};
  const int whole = width / 8;
  return px_encode_png_rows(width, height, 1, palette, alpha, true, [&](int y, uint8_t* row) {
    const unsigned char* from = indices + size_t(y) * size_t(width);
    for (int k = 0; k < whole; k++) row[k] = pack_eight(from + 8 * k);
    if (width % 8) {
      unsigned char tail[8] = {};
      std::copy(from + 8 * whole, from + width, tail);
      row[whole] = pack_eight(tail);
    }
  });
}

}  // namespace

std::vector<unsigned char> PNG_ENCODE_INDEXED(std::span<const unsigned char> indices, int width, int height,
                                              std::span<const unsigned char> colours) {
  if (colours.size() / 4 == 2 && width > 0 && height > 0 && indices.size() >= size_t(width) * size_t(height))
    return encode_two_colours(indices.data(), width, height, colours.data());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGBA_COLORMAP;
  image.colormap_entries = png_uint_32(colours.size() / 4);
  if (indices.size() < size_t(width) * size_t(height) || image.colormap_entries < 1 || image.colormap_entries > 256)
    return {};
  return encode(image, indices.data(), colours.data());
}

namespace {

uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

void PNG_ADD_TEXT(std::vector<unsigned char>* png, const std::string& keyword, const std::string& text) {
  std::vector<unsigned char> chunk(4, 0);
  const uint32_t length = uint32_t(keyword.size() + 1 + text.size());
  for (int k = 0; k < 4; k++) chunk[size_t(k)] = uint8_t(length >> (24 - 8 * k));
  chunk.insert(chunk.end(), {'t', 'E', 'X', 't'});
  chunk.insert(chunk.end(), keyword.begin(), keyword.end());
  chunk.push_back(0);
  chunk.insert(chunk.end(), text.begin(), text.end());
  const uLong crc = crc32(0, chunk.data() + 4, uInt(chunk.size() - 4));
  for (int k = 0; k < 4; k++) chunk.push_back(uint8_t(crc >> (24 - 8 * k)));
  const size_t after_header = 8 + 12 + 13;  // the signature, then IHDR's 13 bytes in their chunk
  if (png->size() < after_header) return;
  png->insert(png->begin() + long(after_header), chunk.begin(), chunk.end());
}

bool PNG_TEXT(std::span<const unsigned char> png, const std::string& keyword, std::string* text) {
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length = be32(png.data() + at);
    if (length > png.size() - at - 12) return false;
    const unsigned char* type = png.data() + at + 4;
    const unsigned char* data = type + 4;
    if (std::equal(type, type + 4, "IDAT")) return false;  // text that matters comes before the pixels
    if (std::equal(type, type + 4, "tEXt") && length > keyword.size() &&
        std::equal(keyword.begin(), keyword.end(), data) && data[keyword.size()] == 0) {
      text->assign(reinterpret_cast<const char*>(data) + keyword.size() + 1, length - keyword.size() - 1);
      return true;
    }
    at += 12 + length;
  }
  return false;
}
