// Every writer fed a whole font built from the bytes (glyphs of any size the
// model holds, offsets on both sides of the origin, several codes a glyph,
// sequences, names, properties). A writer either writes or gives a reason;
// PSF2 and PSF1 never refuse such a font, yaff only one with no code or name
// to label a glyph with, .hex only what it cannot hold.
// Where this layer reads the output whole, it reads it back, and every code
// draws the same ink as before, and no other code appears (pixel for pixel
// both ways, up to the one shift a fixed cell moves the whole font by).
#include "formats/formats.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct BYTES {
  const uint8_t* data;
  size_t size, at = 0;
  int next(int lo, int hi) {  // a value lo..hi from the next byte (lo once the bytes run out)
    const int b = at < size ? data[at++] : 0;
    return lo + b % (hi - lo + 1);
  }
};

FONT font_of(BYTES& in) {
  FONT font;
  font.ascent = in.next(0, 20);
  font.descent = in.next(0, 8);
  font.pixel_size = in.next(0, 30);
  if (in.next(0, 3) == 0) font.family = std::string("F\0x\n\"", size_t(in.next(1, 5)));
  if (in.next(0, 3) == 0) font.properties.push_back({"note me", "a\nb"});
  const int glyphs = in.next(1, 40);
  for (int i = 0; i < glyphs; i++) {
    GLYPH g = GLYPH_BLANK(in.next(0, 40), in.next(0, 30));
    g.x_off = in.next(-6, 6);
    g.y_off = in.next(-10, 10);
    g.advance = in.next(0, 40);
    for (unsigned char& b : g.rows) b = uint8_t(in.next(0, 255));
    // Bits past the width are padding: none set, as every reader leaves them.
    if (g.width % 8)
      for (int y = 0; y < g.height; y++) g.rows[size_t(y + 1) * size_t(GLYPH_ROW_BYTES(g.width)) - 1] &= uint8_t(0xff << (8 - g.width % 8));
    if (in.next(0, 7) == 0) g.name = in.next(0, 1) ? "glyph_" + std::to_string(i) : "a b";
    const uint32_t index = FONT_ADD_UNMAPPED(&font, std::move(g));
    const int codes = in.next(0, 3);
    for (int k = 0; k < codes; k++) {
      const int kind = in.next(0, 3);
      const uint32_t code = kind == 0   ? uint32_t(in.next(0, 255))
                            : kind == 1 ? uint32_t(in.next(0, 255)) << 8 | uint32_t(in.next(0, 255))
                            : kind == 2 ? 0x10000u + uint32_t(in.next(0, 255)) * 0x1000u
                                        : uint32_t(32 + in.next(0, 95));
      font.codes.push_back({std::min(code, 0x10ffffu), index});
    }
    if (in.next(0, 9) == 0) font.sequences.push_back({{uint32_t(in.next(65, 90)), 0x301}, index});
  }
  FONT_INDEX(&font);
  return font;
}

using INK = std::set<std::pair<int, int>>;

INK ink_of(const GLYPH& g, int dx, int dy) {
  INK ink;
  for (int y = 0; y < g.height; y++)
    for (int x = 0; x < g.width; x++)
      if (GLYPH_INK(g, x, y)) ink.insert({g.x_off + x + dx, g.y_off + g.height - 1 - y + dy});
  return ink;
}

// The lowest x and y of any ink of the glyphs that have codes the writer keeps.
std::pair<int, int> ink_corner(const FONT& f, bool (*kept)(uint32_t)) {
  int x = 1 << 20, y = 1 << 20;
  for (const FONT_CODE& c : f.codes)
    if (kept(c.code))
      for (const auto& [px, py] : ink_of(f.glyphs[c.glyph], 0, 0)) {
        x = std::min(x, px);
        y = std::min(y, py);
      }
  return {x, y};
}

// Every code the writer could keep comes back with the same ink (after one
// shift of the whole font), the advance too when `advances`, and no code is new.
void same_font(const FONT& want, const FONT& got, bool (*kept)(uint32_t), bool shifted, bool advances) {
  const auto [wx, wy] = ink_corner(want, kept);
  const auto [gx, gy] = ink_corner(got, kept);
  const int dx = shifted ? wx - gx : 0, dy = shifted ? wy - gy : 0;
  for (const FONT_CODE& c : want.codes) {
    if (!kept(c.code)) continue;
    const GLYPH* back = FONT_GLYPH(got, c.code);
    if (!back) __builtin_trap();
    if (ink_of(want.glyphs[c.glyph], 0, 0) != ink_of(*back, dx, dy)) __builtin_trap();
    if (advances && back->advance != want.glyphs[c.glyph].advance) __builtin_trap();
  }
  for (const FONT_CODE& c : got.codes)
    if (!FONT_GLYPH(want, c.code) && !ink_of(got.glyphs[c.glyph], 0, 0).empty()) __builtin_trap();
}

bool any_code(uint32_t) { return true; }
bool psf1_code(uint32_t c) { return c < 0xfffe; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BYTES in{data, size};
  const FONT font = font_of(in);
  for (const FORMAT& format : FORMAT_TABLE()) {
    if (!format.write) continue;
    std::vector<FORMAT_FILE> files;
    std::string error;
    FORMAT_OPTIONS options;
    options.size_px = std::max(1, font.ascent + font.descent);
    const bool mine = !std::strcmp(format.name, "psf") || !std::strcmp(format.name, "psf1") ||
                      !std::strcmp(format.name, "yaff") || !std::strcmp(format.name, "hex");
    if (format.write(font, "fuzz", options, &files, &error) != 0) {
      if (error.empty()) __builtin_trap();
      // PSF holds any font; yaff any with a glyph it can label.
      if (!std::strcmp(format.name, "yaff") && error.find("no glyph with a code or a name") != std::string::npos) continue;
      if (mine && std::strcmp(format.name, "hex") != 0) __builtin_trap();
      if (!std::strcmp(format.name, "hex") && error.find(".hex") == std::string::npos) __builtin_trap();
      continue;
    }
    if (files.empty()) __builtin_trap();
    if (!mine) continue;
    FORMAT_GATHER(&files[0]);
    const FORMAT* reader = FORMAT_NAMED(!std::strcmp(format.name, "psf1") ? "psf" : format.name);
    FONT back;
    if (reader->read(files[0].bytes, options, &back, &error) != 0) __builtin_trap();
    FONT_INDEX(&back);
    if (!std::strcmp(format.name, "yaff")) {
      same_font(font, back, any_code, false, true);
      continue;
    }
    // A fixed cell holds the whole font only when nothing was cut or moved.
    bool whole = true;
    for (const std::string& n : files[0].notes)
      whole = whole && n.find(" cut") == std::string::npos && n.find("moved") == std::string::npos;
    if (whole) same_font(font, back, !std::strcmp(format.name, "psf1") ? psf1_code : any_code, true, false);
  }
  return 0;
}
