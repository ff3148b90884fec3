// PXT itself as a row of the format table.
#include "formats/formats.h"

#include <algorithm>

bool PXT_SNIFF(std::span<const unsigned char> bytes) {
  // No magic: only the size the header's first two bytes give tells a PXT file.
  return bytes.size() >= size_t(PXT_HEAD_SIZE) && bytes[0] != 0 && bytes[1] != 0 &&
         bytes.size() == size_t(PXT_HEAD_SIZE) + size_t(PXT_CHARS) * bytes[0] * bytes[1];
}

namespace {

// 1204 as "1,204", as the notes count.
std::string grouped(size_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); i++) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

// The 96 codes 32..127 of the file, through the font layer's decoder.
int PXT_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS&, FONT* font, std::string* error) {
  CELL_FONT cells;
  if (FONT_FROM_PXT(bytes, &cells, error) != 0) return -1;
  if (const char* problem = FONT_CHECK(cells)) {
    *error = problem;
    return -1;
  }
  *font = FONT_FROM_CELLS(cells);
  return 0;
}

// Codes 32..127 of the font as PXT's view takes them (cut and noted); the glyphs
// no code of that range reaches are left out, and counted.
int PXT_WRITE(const FONT& font, const std::string& path, const FORMAT_OPTIONS&, std::vector<FORMAT_FILE>* files,
              std::string* error) {
  CELL_FONT cells;
  FONT_TO_CELLS(font, "pxt", &cells);
  if (const char* problem = FONT_CHECK(cells)) {
    *error = problem;
    return -1;
  }
  std::string warning;
  FORMAT_FILE file{path, FONT_TO_PXT(cells, &warning)};
  if (file.bytes.empty()) {
    *error = warning.empty() ? "the font cannot be written as PXT" : warning.substr(0, warning.size() - 1);
    return -1;
  }
  // The font's own notes are its reader's; what the view cut is this writer's.
  for (size_t i = font.notes.size(); i < cells.notes.size(); i++) file.notes.push_back(cells.notes[i]);
  // Each line of the encoder's warning is a character cut to fit its record.
  for (size_t start = 0; start < warning.size();) {
    const size_t end = warning.find('\n', start);
    file.notes.push_back(warning.substr(start, end - start));
    start = end == std::string::npos ? warning.size() : end + 1;
  }
  std::vector<bool> kept(font.glyphs.size(), false);
  for (const FONT_CODE& c : font.codes)
    if (c.code >= uint32_t(FONT_FIRST) && c.code <= uint32_t(FONT_LAST) && c.glyph < kept.size()) kept[c.glyph] = true;
  const size_t left_out = size_t(std::count(kept.begin(), kept.end(), false));
  if (left_out)
    file.notes.push_back("pxt: " + grouped(left_out) + (left_out == 1 ? " glyph" : " glyphs") +
                         " outside 32..127 left out");
  files->push_back(std::move(file));
  return 0;
}
