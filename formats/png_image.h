// PNG pictures in memory through libpng's simplified interface (no longjmp
// crosses our code): decoded to 8-bit RGBA, encoded from 8-bit grey or RGBA.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct PNG_PICTURE {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // width x height x 4, rows top first
};

// 0 with the picture; -1 with the reason (not a PNG, damaged, larger than
// max_side pixels either way or than max_pixels in all, refused before any
// pixel memory is taken).
int PNG_DECODE(std::span<const unsigned char> bytes, int max_side, PNG_PICTURE* picture, std::string* error,
               size_t max_pixels = size_t(1) << 25);

// The PNG file of width x height pixels of `channels` bytes each (1 grey, 4 RGBA);
// empty when libpng refuses.
std::vector<unsigned char> PNG_ENCODE(std::span<const unsigned char> pixels, int width, int height, int channels);

// The PNG file of width x height pixels each an index into `colours` (RGBA, 4
// bytes an entry, at most 256 entries), packed to as few bits as the entries
// need: a page of two colours takes one bit a pixel. Empty when libpng refuses.
std::vector<unsigned char> PNG_ENCODE_INDEXED(std::span<const unsigned char> indices, int width, int height,
                                              std::span<const unsigned char> colours);

// A tEXt chunk added after the header (keyword: 1 to 79 Latin-1 letters).
void PNG_ADD_TEXT(std::vector<unsigned char>* png, const std::string& keyword, const std::string& text);
// The text of the first tEXt chunk of this keyword; false when there is none.
bool PNG_TEXT(std::span<const unsigned char> png, const std::string& keyword, std::string* text);
