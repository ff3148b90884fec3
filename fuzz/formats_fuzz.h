// One check for every hand-written reader: arbitrary bytes either give -1 with
// a reason, or a font within the PXT limits that the format's writer writes
// and its reader reads back with the same drawn pixels.
#pragma once
#include "formats/formats.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

inline bool FUZZ_FONT_SOUND(const CELL_FONT& f) {
  if (f.max_y < 1 || f.max_y > 48 || f.drop < 0 || f.drop > f.max_y) return false;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++)
    if (FONT_WIDTH(f, c) > 64 || FONT_HEIGHT(f, c) > 48) return false;
  return f.buffer.size() == size_t(PXT_BUFFER_SIZE);
}

inline void FUZZ_READ_ONCE(const FORMAT& format, std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options) {
  CELL_FONT font;
  std::string error;
  if (FORMAT_READ_CELLS(format, bytes, options, &font, &error) != 0) {
    if (error.empty()) __builtin_trap();
    return;
  }
  if (!FUZZ_FONT_SOUND(font)) __builtin_trap();
  std::vector<FORMAT_FILE> files;
  if (FORMAT_WRITE_CELLS(format, font, "fuzz", options, &files, &error) != 0) return;  // .hex refuses what is too big
  if (files.empty()) __builtin_trap();
  CELL_FONT again;
  if (FORMAT_READ_CELLS(format, files[0].bytes, options, &again, &error) != 0) __builtin_trap();
  if (!FUZZ_FONT_SOUND(again)) __builtin_trap();
  // Every pixel drawn before is drawn again at the same place.
  for (int c = FONT_FIRST; c <= FONT_LAST; c++)
    for (int row = 48 - FONT_HEIGHT(font, c); row < 48; row++)
      for (int x = 0; x < FONT_DRAWN_WIDTH(FONT_WIDTH(font, c)); x++)
        if (FONT_PIXEL(font, c, x, row) &&
            !(row >= 48 - FONT_HEIGHT(again, c) && x < FONT_DRAWN_WIDTH(FONT_WIDTH(again, c)) &&
              FONT_PIXEL(again, c, x, row)))
          __builtin_trap();
}

inline int FUZZ_FORMAT(const char* name, const uint8_t* data, size_t size) {
  const FORMAT* format = FORMAT_NAMED(name);
  if (!format || !format->read || !format->write) __builtin_trap();
  // The bytes in a buffer of their own exact size, so any read past them is caught.
  const std::vector<unsigned char> bytes(data, data + size);
  FUZZ_READ_ONCE(*format, bytes, FORMAT_OPTIONS{});
  if (std::strcmp(name, "png") == 0) {
    FORMAT_OPTIONS cell;
    cell.cell_w = 1 + int(size % 9);
    cell.cell_h = 1 + int(size % 7);
    FUZZ_READ_ONCE(*format, bytes, cell);
  }
  return 0;
}
