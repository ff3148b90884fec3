// Screenshots: an image of colour indices written as an 8-bit palette PNG; and
// the palette PNG encoder under it, which the font formats' pages use too.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Writes width x height indices (row by row) with the given palette to path.
// Returns 0 on success, -1 when the file cannot be written (nothing is left behind).
int px_write_png(const char* path, std::span<const uint8_t> indices, int width, int height,
                 std::span<const std::array<uint8_t, 3>> palette);
// The same PNG as bytes in memory, for writers that install files themselves;
// empty when the picture cannot be encoded.
std::vector<uint8_t> px_encode_png(std::span<const uint8_t> indices, int width, int height,
                                   std::span<const std::array<uint8_t, 3>> palette);
// A palette PNG made a row at a time: row(y, bytes) fills row y, its pixels
// packed at bit_depth (1, 2, 4 or 8) bits, the first in the highest bits.
// alpha: the palette's transparency, entry by entry (empty: all opaque);
// srgb: an sRGB chunk says the colours are sRGB. Empty when libpng refuses.
std::vector<uint8_t> px_encode_png_rows(int width, int height, int bit_depth,
                                        std::span<const std::array<uint8_t, 3>> palette,
                                        std::span<const uint8_t> alpha, bool srgb,
                                        const std::function<void(int y, uint8_t* row)>& row);
