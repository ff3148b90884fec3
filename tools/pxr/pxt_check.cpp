// Checks a PXT font file before it goes into a library: complete, and every
// character's rows within its record and within the 64 by 48 cell.
#include "tools/pxr/pxr_tool.h"

#include "font/pxt.h"

namespace pxr {

// Judges raw font bytes in an order where each test makes the next one valid: the header must be
// there before its bytes are read, and the record size must fit the file before each character is
// held against it. The first failure fills `err` and ends the check; a file longer than needed
// passes.
bool check_pxt(const Bytes& font, std::string& err) {
  if (font.size() < size_t(PXT_HEAD_SIZE)) {
    err = "a PXT font needs its 194-byte header, and this holds " + std::to_string(font.size()) + " bytes";
    return false;
  }
  int row_bytes = font[0], rows = font[1];
  if (row_bytes == 0 || rows == 0) {
    err = "header bytes 0 and 1 (bytes per row, rows per record) must not be 0";
    return false;
  }
  if (rows > PXT_CELL_ROWS) {
    err = "font height " + std::to_string(rows) + " is more than 48 rows";
    return false;
  }
  size_t record = size_t(row_bytes) * size_t(rows);
  size_t need = size_t(PXT_HEAD_SIZE) + size_t(PXT_CHARS) * record;
  if (font.size() < need) {
    err = "the header asks for " + std::to_string(need) + " bytes and the file holds " +
          std::to_string(font.size());
    return false;
  }
  for (int i = 0; i < PXT_CHARS; i++) {
    int w = font[size_t(2 + i)], h = font[size_t(98 + i)];
    std::string who = "character " + std::to_string(32 + i);
    if (w > 64 || h > PXT_CELL_ROWS) {
      err = who + " is " + std::to_string(w) + " by " + std::to_string(h) + ", more than 64 by 48";
      return false;
    }
    // A row counts w / 8 + 1 bytes, so a width of 8 takes 2 and an 8 by 16 character needs 32.
    if (size_t(h) * size_t(w / 8 + 1) > record) {
      err = who + " needs " + std::to_string(h * (w / 8 + 1)) + " bytes, more than its " +
            std::to_string(record) + "-byte record";
      return false;
    }
  }
  return true;
}

}  // namespace pxr
