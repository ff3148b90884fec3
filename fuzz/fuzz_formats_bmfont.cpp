// Arbitrary BMFont text and a page through the BMFont reader, in a folder of its
// own: the input up to the first "#--#" is the .fnt, the rest the PNG page
// p.png (its chunks' checksums made good, so mutations reach the pixels); the
// folder also holds a good page ok.png and a folder sub/ with it. A refusal
// carries a reason; a font read keeps to the glyph limits, and BMFont's own
// writer writes it and its reader reads it back with the same ink.
#include "formats/formats.h"
#include "fuzz/fuzz_folder.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void save(const std::filesystem::path& p, const std::vector<unsigned char>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<unsigned char> checksummed(std::vector<unsigned char> png) {
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
    if (length > png.size() - at - 12) break;
    const uLong crc = crc32(0, png.data() + at + 4, uInt(length + 4));
    for (int k = 0; k < 4; k++) png[at + 8 + length + size_t(k)] = uint8_t(crc >> (24 - 8 * k));
    at += 12 + length;
  }
  return png;
}

// A good page: 32 by 32, a checkerboard of white ink on clear paper.
std::vector<unsigned char> good_page() {
  FONT f;
  f.ascent = 32;
  GLYPH g = GLYPH_BLANK(30, 30);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 30; x++) GLYPH_SET(g, x, y, (x + y) % 2 == 0);
  g.advance = 30;
  FONT_ADD_GLYPH(&f, g, 65);
  std::vector<FORMAT_FILE> files;
  std::string error;
  check(FORMAT_NAMED("bmfont")->write(f, "g.fnt", FORMAT_OPTIONS{}, &files, &error) == 0 && files.size() == 2);
  return files[1].bytes;
}

bool same_ink(const GLYPH& a, const GLYPH& b) {
  // Each ink pixel of a at the same place from the origin in b, and as many.
  int count_a = 0, count_b = 0;
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++) {
      if (!GLYPH_INK(a, x, y)) continue;
      count_a++;
      const int bx = a.x_off + x - b.x_off, by = (b.y_off + b.height - 1) - (a.y_off + a.height - 1 - y);
      if (!GLYPH_INK(b, bx, by)) return false;
    }
  for (int y = 0; y < b.height; y++)
    for (int x = 0; x < b.width; x++) count_b += GLYPH_INK(b, x, y) ? 1 : 0;
  return count_a == count_b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& dir = FUZZ_FOLDER("fuzz_formats_bmfont");
  static const bool prepared = [&dir] {
    save(dir / "ok.png", good_page());
    std::filesystem::create_directory(dir / "sub");
    save(dir / "sub" / "ok.png", good_page());
    return true;
  }();
  (void)prepared;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find("#--#");
  const std::vector<unsigned char> fnt(data, data + (split == std::string_view::npos ? size : split));
  if (split != std::string_view::npos)
    save(dir / "p.png", checksummed(std::vector<unsigned char>(data + split + 4, data + size)));
  else
    std::filesystem::remove(dir / "p.png");

  const FORMAT& bmfont = *FORMAT_NAMED("bmfont");
  FORMAT_OPTIONS options;
  options.input = (dir / "t.fnt").string();
  FONT font;
  std::string error;
  if (bmfont.read(fnt, options, &font, &error) != 0) {
    check(!error.empty());
    return 0;
  }
  FONT_INDEX(&font);
  check(long(font.glyphs.size()) <= FONT_MAX_GLYPHS);
  for (const GLYPH& g : font.glyphs)
    check(g.width >= 0 && g.height >= 0 && g.width <= GLYPH_MAX_SIZE && g.height <= GLYPH_MAX_SIZE &&
          g.rows.size() == size_t(g.height) * size_t(GLYPH_ROW_BYTES(g.width)));
  // Written back and read again: every code with the same ink and advance.
  std::vector<FORMAT_FILE> files;
  check(bmfont.write(font, (dir / "o.fnt").string(), FORMAT_OPTIONS{}, &files, &error) == 0);
  for (const FORMAT_FILE& f : files) save(f.path, f.bytes);
  FONT again;
  options.input = (dir / "o.fnt").string();
  check(bmfont.read(files[0].bytes, options, &again, &error) == 0);
  FONT_INDEX(&again);
  check(again.codes.size() == font.codes.size());
  for (const FONT_CODE& c : font.codes) {
    const GLYPH* a = FONT_GLYPH(font, c.code);
    const GLYPH* b = FONT_GLYPH(again, c.code);
    check(a && b && a->advance == b->advance && same_ink(*a, *b));
  }
  for (size_t p = 1; p < files.size(); p++) std::filesystem::remove(files[p].path);
  return 0;
}
