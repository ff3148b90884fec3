// The table of formats: detection walks it, and a new format is a new file and one row.
#include "formats/formats.h"

#include <algorithm>
#include <array>
#include <cctype>

// Each format's file defines its sniffer, reader and writer; they meet only here.
// (rows are added below as formats land)
int TTF_WRITE(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
              std::vector<FORMAT_FILE>* files, std::string* error);

namespace {

constexpr FORMAT TABLE[] = {
    // name, extensions, summary, sniff, read, write, scalable
    {"ttf", ".ttf", "TrueType outlines that trace the pixels (write only)", nullptr, nullptr, TTF_WRITE, false},
};

bool ends_with_nocase(std::string_view s, std::string_view tail) {
  if (tail.size() > s.size()) return false;
  return std::equal(tail.begin(), tail.end(), s.end() - long(tail.size()), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

std::span<const FORMAT> FORMAT_TABLE() { return TABLE; }

const FORMAT* FORMAT_NAMED(std::string_view name) {
  for (const FORMAT& f : TABLE)
    if (f.read || f.write)
      if (ends_with_nocase(name, f.name) && name.size() == std::string_view(f.name).size()) return &f;
  return nullptr;
}

const FORMAT* FORMAT_BY_EXTENSION(std::string_view path) {
  // The longest matching extension wins, so ".psf.gz" beats a bare ".gz".
  const FORMAT* best = nullptr;
  size_t best_len = 0;
  for (const FORMAT& f : TABLE) {
    std::string_view exts = f.extensions;
    while (!exts.empty()) {
      const size_t space = exts.find(' ');
      const std::string_view ext = exts.substr(0, space);
      if (!ext.empty() && ext.size() > best_len && ends_with_nocase(path, ext)) {
        best = &f;
        best_len = ext.size();
      }
      if (space == std::string_view::npos) break;
      exts.remove_prefix(space + 1);
    }
  }
  return best;
}

const FORMAT* FORMAT_DETECT(std::span<const unsigned char> bytes, std::string_view path) {
  for (const FORMAT& f : TABLE)
    if (f.sniff && f.read && f.sniff(bytes)) return &f;
  const FORMAT* by_name = FORMAT_BY_EXTENSION(path);
  return by_name && by_name->read ? by_name : nullptr;
}
