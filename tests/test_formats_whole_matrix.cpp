// Whole fonts from Debian through every writable format and back, and each
// through BDF: every code comes back with its ink where the format can hold it,
// and none is dropped. A fixed-cell format (PSF, .hex, a PNG sheet) may move
// a glyph inside its cell, which it says; then its ink's shape must match.
#include "tests/formats_bdf_whole_support.h"
#include "tests/glyph_points.h"

#include <algorithm>
#include <utility>

namespace {

using namespace formats_test;

using Ink = std::vector<std::pair<int, int>>;
// The same ink moved so its leftmost and lowest pixels are at 0.
Ink shape_of(Ink v) {
  if (v.empty()) return v;
  int left = v[0].first, bottom = v[0].second;
  for (const auto& [x, y] : v) left = std::min(left, x), bottom = std::min(bottom, y);
  for (auto& [x, y] : v) x -= left, y -= bottom;
  std::sort(v.begin(), v.end());
  return v;
}

// Every code of want comes back in got with the same ink and advance; from a
// fixed-cell format, with the same shape of ink (its cell may move a glyph:
// *moved counts those, which the writer must have said).
void expect_every_code(const FONT& want, const FONT& got, const std::string& what, bool fixed_cell,
                       size_t* moved = nullptr) {
  size_t missing = 0, differ = 0;
  for (const FONT_CODE& c : want.codes) {
    const GLYPH* b = FONT_GLYPH(got, c.code);
    if (!b) {
      missing++;
      continue;
    }
    const GLYPH& a = want.glyphs[c.glyph];
    const Ink ia = GLYPH_POINTS(a), ib = GLYPH_POINTS(*b);
    if (moved && ia != ib) ++*moved;
    const bool same = fixed_cell ? shape_of(ia) == shape_of(ib) : ia == ib;
    if (!same || (!fixed_cell && a.advance != b->advance)) {
      if (differ++ < 3) ADD_FAILURE() << what << ": U+" << std::hex << c.code << " differs";
    }
  }
  EXPECT_EQ(missing, 0u) << what << ": codes dropped";
  EXPECT_EQ(differ, 0u) << what << ": glyphs changed";
}

struct Source {
  const char* path;
  const char* what;
};

TEST(FormatsWholeMatrix, RealFontsThroughEveryWritableFormatAndThroughBdf) {
  const Source sources[] = {
      {"/usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz", "Terminus unicode (PCF)"},
      {"/usr/share/fonts/X11/75dpi/timBI24-ISO8859-1.pcf.gz", "Times bold italic 24 (negative bearings)"},
      {"/usr/share/consolefonts/Uni2-Terminus16.psf.gz", "a 512-glyph console font"},
  };
  struct To {
    const char* ext;
    bool fixed_cell;
  };
  const To formats[] = {{".bdf", false}, {".pcf", false}, {".yaff", false}, {".otb", false},
                        {".fnt", false}, {".psf", true},   {".hex", true},   {".png", true}};
  TempDir dir;
  for (const Source& s : sources) {
    SCOPED_TRACE(s.what);
    if (!fs::exists(s.path)) GTEST_SKIP() << s.path << " is not installed";
    const FONT source = read_whole(s.path);
    ASSERT_GT(source.codes.size(), 150u);
    for (const To& t : formats) {
      const std::string what = std::string(s.what) + " to " + t.ext;
      const fs::path out = dir.path / (std::string("out") + t.ext);
      std::vector<std::string> notes;
      std::string error;
      if (FONT_WRITE(out.c_str(), nullptr, source, FORMAT_OPTIONS{}, &error, &notes) != 0) {
        // Only a fixed-cell format may refuse, and it says why (.hex holds 16 rows).
        EXPECT_TRUE(t.fixed_cell) << what << ": " << error;
        EXPECT_NE(error.find(out.filename().string()), std::string::npos) << error;
        continue;
      }
      const FONT back = read_whole(out);
      size_t moved = 0;
      expect_every_code(source, back, what, t.fixed_cell, &moved);
      if (moved) {
        EXPECT_FALSE(notes.empty()) << what << ": " << moved << " glyphs moved without a note";
      }
      // And that through BDF, as a converter's user would pass it on.
      const fs::path bdf = dir.path / (std::string("again") + t.ext + ".bdf");
      write_whole(bdf, back);
      expect_every_code(back, read_whole(bdf), what + " to .bdf", false);
    }
    // Source to BDF and back to the source's own format: the same font.
    const fs::path bdf = dir.path / "source.bdf";
    write_whole(bdf, source);
    const std::string own = fs::path(s.path).extension() == ".gz" ? fs::path(s.path).stem().extension().string()
                                                                   : fs::path(s.path).extension().string();
    const fs::path again = dir.path / ("again" + own);
    write_whole(again, read_whole(bdf));
    expect_every_code(source, read_whole(again), std::string(s.what) + " to .bdf and back", own == ".psf");
  }
}

// More glyphs than 16-bit indices reach, as Unifont with its planes beyond the
// BMP has: each format that holds them all reads back every one (.hex, yaff
// and BMFont refused past 65,536 what pxt itself had written).
TEST(FormatsWholeMatrix, MoreThan65536GlyphsComeBackFromEveryFormatThatHoldsThem) {
  FONT font;
  font.ascent = 14, font.descent = 2;
  constexpr uint32_t COUNT = 65600;
  for (uint32_t k = 0; k < COUNT; k++) {
    GLYPH g = GLYPH_BLANK(8, 16);
    GLYPH_SET(g, int(k % 8), int(k / 8 % 16), true);
    g.advance = 8, g.y_off = -2;
    FONT_ADD_GLYPH(&font, std::move(g), 0x20 + k);
  }
  FONT_INDEX(&font);
  TempDir dir;
  for (const char* ext : {".bdf", ".hex", ".yaff", ".fnt"}) {
    const fs::path out = dir.path / (std::string("many") + ext);
    write_whole(out, font);
    const FONT back = read_whole(out);
    EXPECT_EQ(back.codes.size(), size_t(COUNT)) << ext;
    expect_every_code(font, back, std::string("65,600 glyphs to ") + ext, false);
  }
}

// A line taller than PXT's 48 rows is cut in the view, and said (it was cut
// without a word, the font's height simply becoming 48).
TEST(FormatsWholeMatrix, AViewOfATallLineSaysItIsCut) {
  FONT tall;
  tall.ascent = 50;
  tall.descent = 4;
  GLYPH a = GLYPH_BLANK(8, 54);
  GLYPH_SET(a, 0, 0, true);  // on the line's top row, which the view cannot hold
  a.advance = 8;
  a.y_off = -4;
  FONT_ADD_GLYPH(&tall, std::move(a), 'A');
  CELL_FONT cells;
  FONT_TO_CELLS(tall, "bdf", &cells);
  EXPECT_EQ(cells.max_y, 48);
  const std::string said = [&] {
    std::string all;
    for (const std::string& n : cells.notes) all += n + "\n";
    return all;
  }();
  EXPECT_NE(said.find("bdf: the line of 54 rows (ascent 50, descent 4) is cut to the 48 a PXT font holds"),
            std::string::npos) << said;
  EXPECT_NE(said.find("1 ink pixel above the 48-row cell cut"), std::string::npos) << said;
}

}  // namespace
