// PNG pictures in and out. A palette image's indices are the colour numbers
// themselves; an RGB or RGBA image must use only the 16 standard colours, opaque.
#include "tools/pxr/pxr_tool.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace pxr {

namespace {

struct PngError {
  std::jmp_buf jump;
  char message[200];
};

void on_png_error(png_structp png, png_const_charp msg) {
  auto* e = static_cast<PngError*>(png_get_error_ptr(png));
  // Our own refusals come through here too; libpng's get a word of context.
  if (std::strncmp(msg, "pxr: ", 5) == 0) std::snprintf(e->message, sizeof e->message, "%s", msg + 5);
  else std::snprintf(e->message, sizeof e->message, "damaged or cut short PNG (%s)", msg);
  std::longjmp(e->jump, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// The PNG file, read whole (within the input bound) before libpng sees it.
struct MemoryReader {
  const uint8_t* data;
  size_t left;
};

void read_from_memory(png_structp png, png_bytep out, size_t count) {
  auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (count > r->left) png_error(png, "the file ends inside a chunk");
  std::memcpy(out, r->data, count);
  r->data += count;
  r->left -= count;
}

// What libpng hands over, before the colours are checked.
struct RawImage {
  int width = 0, height = 0;
  int channels = 0;   // 1 palette indices, 3 RGB, 4 RGBA
  Bytes pixels;
  std::vector<png_bytep> rows;   // into pixels, for libpng
};

std::string hex_colour(const uint8_t* p, int channels) {
  char buf[16];
  if (channels == 4) std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
  else std::snprintf(buf, sizeof buf, "#%02x%02x%02x", p[0], p[1], p[2]);
  return buf;
}

// Decodes the file into `raw`. libpng reports errors by longjmp, so every
// object with a destructor that it may jump over is owned by the caller.
bool decode(MemoryReader* file, RawImage* raw, PngError* perr) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, perr, on_png_error, on_png_warning);
  if (!png) {
    std::snprintf(perr->message, sizeof perr->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (setjmp(perr->jump)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (!info) png_error(png, "pxr: out of memory");
  png_set_read_fn(png, file, read_from_memory);
  png_read_info(png, info);
  // Checked before anything is allocated for the pixels.
  if (png_get_image_width(png, info) > png_uint_32(SCREEN_W) || png_get_image_height(png, info) > png_uint_32(SCREEN_H))
    png_error(png, "pxr: larger than the 640 by 480 screen");
  int color = png_get_color_type(png, info);
  int depth = png_get_bit_depth(png, info);
  if (color == PNG_COLOR_TYPE_PALETTE) {
    if (depth < 8) png_set_packing(png);
    raw->channels = 1;
  } else if (color == PNG_COLOR_TYPE_RGB || color == PNG_COLOR_TYPE_RGB_ALPHA) {
    // Exact colours only: 16-bit samples would have to be rounded to match.
    if (depth == 16) png_error(png, "pxr: 16-bit samples are not taken; save it with 8 bits per channel");
    raw->channels = color == PNG_COLOR_TYPE_RGB ? 3 : 4;
  } else {
    png_error(png, "pxr: not a palette or RGB picture (grey-scale images are not taken)");
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  raw->width = int(png_get_image_width(png, info));
  raw->height = int(png_get_image_height(png, info));
  if (png_get_rowbytes(png, info) != size_t(raw->width) * size_t(raw->channels))
    png_error(png, "pxr: unexpected row layout");
  raw->pixels.assign(size_t(raw->width) * size_t(raw->height) * size_t(raw->channels), 0);
  raw->rows.resize(size_t(raw->height));
  for (int y = 0; y < raw->height; y++)
    raw->rows[size_t(y)] = raw->pixels.data() + size_t(y) * size_t(raw->width) * size_t(raw->channels);
  png_read_image(png, raw->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool read_png_picture(const std::filesystem::path& path, Picture& pic, std::string& err) {
  Bytes file;
  if (!read_file(path, file, err)) return false;
  if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0) {
    err = path.string() + ": not a PNG file";
    return false;
  }
  MemoryReader reader{file.data(), file.size()};
  RawImage raw;
  PngError perr{};
  if (!decode(&reader, &raw, &perr)) {
    err = path.string() + ": " + perr.message;
    return false;
  }
  pic.width = raw.width;
  pic.height = raw.height;
  pic.index.assign(size_t(raw.width) * size_t(raw.height), 0);
  for (int y = 0; y < raw.height; y++) {
    for (int x = 0; x < raw.width; x++) {
      size_t i = size_t(y) * size_t(raw.width) + size_t(x);
      const uint8_t* p = raw.pixels.data() + i * size_t(raw.channels);
      // Built only for a refusal: once per pixel it made a full-screen picture take seconds.
      auto where = [&] { return path.string() + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")"; };
      if (raw.channels == 1) {
        if (p[0] > 15) {
          err = where() + " has palette index " + std::to_string(p[0]) +
                "; only indices 0 to 15 name screen colours";
          return false;
        }
        pic.index[i] = p[0];
        continue;
      }
      int found = -1;
      if (raw.channels == 3 || p[3] == 255) {
        for (int c = 0; c < 16 && found < 0; c++) {
          auto s = standard_rgb(c);
          if (p[0] == s[0] && p[1] == s[1] && p[2] == s[2]) found = c;
        }
      }
      if (found < 0) {
        err = where() + " has colour " + hex_colour(p, raw.channels) +
              (raw.channels == 4 && p[3] != 255 ? ", which is not opaque"
                                                : ", which is not one of the 16 standard colours");
        return false;
      }
      pic.index[i] = uint8_t(found);
    }
  }
  return true;
}

bool write_png_picture(const std::filesystem::path& path, const Picture& pic,
                       const std::array<std::array<uint8_t, 3>, 16>& plte, std::string& err) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = png_uint_32(pic.width);
  img.height = png_uint_32(pic.height);
  img.format = PNG_FORMAT_RGB_COLORMAP;
  img.colormap_entries = 16;
  uint8_t cmap[16 * 3];
  for (int i = 0; i < 16; i++)
    for (int k = 0; k < 3; k++) cmap[i * 3 + k] = plte[size_t(i)][size_t(k)];
  if (!png_image_write_to_file(&img, path.c_str(), 0, pic.index.data(), png_int_32(pic.width), cmap)) {
    err = path.string() + ": cannot write PNG: " + img.message;
    return false;
  }
  return true;
}

}  // namespace pxr
