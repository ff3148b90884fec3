// Screenshots: an image of colour indices written as an 8-bit palette PNG.
#pragma once
#include <array>
#include <cstdint>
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
