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

// 0 with the picture; -1 with the reason (not a PNG, damaged, or larger than
// max_side pixels either way, refused before any pixel memory is taken).
int PNG_DECODE(std::span<const unsigned char> bytes, int max_side, PNG_PICTURE* picture, std::string* error);

// The PNG file of width x height pixels of `channels` bytes each (1 grey, 4 RGBA);
// empty when libpng refuses.
std::vector<unsigned char> PNG_ENCODE(std::span<const unsigned char> pixels, int width, int height, int channels);
