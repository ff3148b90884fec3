// PXT itself as a row of the format table.
#include "formats/formats.h"

bool PXT_SNIFF(std::span<const unsigned char> bytes) {
  // No magic: only the size the header's first two bytes give tells a PXT file.
  if (bytes.size() < size_t(PXT_HEAD_SIZE) || bytes[0] == 0 || bytes[1] == 0 ||
      bytes.size() != size_t(PXT_HEAD_SIZE) + size_t(PXT_CHARS) * bytes[0] * bytes[1])
    return false;
  // A size can be a coincidence (a PSF1 of 0x36 0x04 ... is 194 + 96 x 54 x 4
  // bytes): what the loader would not take whole is PXT only when no other
  // format's signature claims it.
  if (PXT_CHECK(bytes.data(), bytes.size()) == nullptr) return true;
  for (const FORMAT& f : FORMAT_TABLE())
    if (f.sniff && f.sniff != PXT_SNIFF && f.read && f.sniff(bytes)) return false;
  return true;
}

int PXT_READ(std::span<const unsigned char> bytes, const FORMAT_OPTIONS&, CELL_FONT* font, std::string* error) {
  return FONT_FROM_PXT(bytes, font, error);
}

int PXT_WRITE(const CELL_FONT& font, const std::string& path, const FORMAT_OPTIONS&, std::vector<FORMAT_FILE>* files,
              std::string* error) {
  std::string warning;
  FORMAT_FILE file{path, FONT_TO_PXT(font, &warning)};
  if (file.bytes.empty()) {
    *error = warning.empty() ? "the font cannot be written as PXT" : warning.substr(0, warning.size() - 1);
    return -1;
  }
  // Each line of the encoder's warning is a character cut to fit its record.
  for (size_t start = 0; start < warning.size();) {
    const size_t end = warning.find('\n', start);
    file.notes.push_back(warning.substr(start, end - start));
    start = end == std::string::npos ? warning.size() : end + 1;
  }
  files->push_back(std::move(file));
  return 0;
}
