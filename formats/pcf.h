// X11's compiled bitmap font (PCF): the table types and format bits that its
// reader's extras and its writer share.
#pragma once
#include <cstdint>

constexpr uint32_t PCF_PROPERTIES = 1, PCF_ACCELERATORS = 2, PCF_METRICS = 4, PCF_BITMAPS = 8,
                   PCF_INK_METRICS = 16, PCF_BDF_ENCODINGS = 32, PCF_SWIDTHS = 64, PCF_GLYPH_NAMES = 128,
                   PCF_BDF_ACCELERATORS = 256;
// Format word: bit 2 most significant byte first, bit 3 most significant bit
// first, bits 0-1 the row padding (1 << n bytes); 0x100 compressed metrics or
// accelerators with ink bounds.
constexpr uint32_t PCF_BYTE_MSB = 1u << 2, PCF_BIT_MSB = 1u << 3, PCF_GLYPH_PAD_MASK = 3, PCF_COMPRESSED = 0x100,
                   PCF_ACCEL_W_INKBOUNDS = 0x100, PCF_FORMAT_MASK = 0xFFFFFF00;
// A code with no glyph in the encodings table, and a font without a default character.
constexpr uint16_t PCF_NO_GLYPH = 0xFFFF;
