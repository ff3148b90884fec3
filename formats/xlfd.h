// X11's font naming (XLFD) and BDF/PCF properties, shared by the BDF and PCF
// readers and writers: which properties the font's own fields carry, which
// values are integers, and the FONT name built from the font's real facts.
#pragma once
#include "formats/formats.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A property the font's own fields carry (FAMILY_NAME, PIXEL_SIZE, FONT_ASCENT,
// ...) or that a writer derives (FONT): the readers route it into FONT, and the
// writers write it from there, never twice from FONT::properties.
bool XLFD_NAMED_PROPERTY(std::string_view key);
// Whether a property is written as an integer: one of X11's integer properties,
// or an unknown one whose value is a whole number; the string properties stay
// strings even when they read like one (CHARSET_ENCODING "1").
bool XLFD_INTEGER_PROPERTY(std::string_view key, std::string_view value);
// The value as a whole number; false when it is none (or beyond 32 bits).
bool XLFD_WHOLE_NUMBER(std::string_view value, long* out);

// A BDF's or PCF's properties read into the font: the named ones into its
// fields, every other into FONT::properties in the order of names. value_of
// gives a property's value as text, false when the font has none.
void XLFD_READ_PROPERTIES(const std::function<bool(const std::string& key, std::string* value)>& value_of,
                          const std::vector<std::string>& names, FONT* font);
// Whether codes of this charset are Unicode's (ISO10646, ISO8859-1, or none named).
bool XLFD_UNICODE(std::string_view registry, std::string_view encoding);

// The font's facts as its XLFD name gives them, each from the font where it
// has it and a plain default where not (Medium, R, Normal, the line height for
// the pixel size, 72 dpi, ISO10646-1 for a Unicode font).
struct XLFD {
  std::string foundry, family, weight, slant, setwidth, add_style;
  int pixel_size = 0, point_size = 0, res_x = 0, res_y = 0;  // point size in decipoints
  std::string spacing;
  int average_width = 0;  // tenths of a pixel
  std::string registry, encoding;
};
// family: the name to give it (--name, else the font's family, else "PXT").
XLFD XLFD_OF(const FONT& font, const std::string& family);
// "-FOUNDRY-FAMILY-...-REGISTRY-ENCODING", each field cleared of the characters
// XLFD keeps out of it, the whole at most 254 bytes (FreeType takes no more).
std::string XLFD_NAME(const XLFD& x);
// Ten times the average advance of the glyphs that advance, rounded (AVERAGE_WIDTH).
int XLFD_AVERAGE_WIDTH(const FONT& font);
// s cut to at most n bytes at a whole UTF-8 character.
std::string XLFD_CUT(std::string_view s, size_t n);
// The size of that cut.
size_t XLFD_CUT_SIZE(std::string_view s, size_t n);

// One property as a BDF or PCF file carries it.
struct XLFD_PROPERTY {
  std::string key, value;
  bool integer = false;
};
// Every property a BDF or PCF writer writes: the font's named facts first
// (from x), then every other of FONT::properties once, in its order. Names and
// values are cleared of line breaks and cut to what X11's tools read whole,
// each cut noted in *notes with the format's name. bdf: with FONT_ASCENT,
// FONT_DESCENT and DEFAULT_CHAR (a PCF keeps those in its own tables) and
// without FONT (BDF has its own line for it).
std::vector<XLFD_PROPERTY> XLFD_PROPERTIES(const FONT& font, const XLFD& x, bool bdf, const char* format,
                                           std::vector<std::string>* notes);
// The default character a writer gives: the font's own, else the space when the
// font has one, else -1.
long XLFD_DEFAULT_CHAR(const FONT& font);
// A glyph's name as X11's tools take it (one line, at most 99 bytes; *cut
// counts the names cut), or one made from its code when it has none.
std::string XLFD_GLYPH_NAME(const GLYPH& g, uint32_t code, bool mapped, bool unicode, int* cut);
// The columns of a glyph's box a writer keeps: its width, less the blank
// columns that lie past both its advance and its ink (a PXT view's glyphs are
// as wide as the bytes their rows draw); at least 1.
int XLFD_BOX_WIDTH(const GLYPH& g);
// The same, for a glyph whose ink box a writer has already found.
int XLFD_BOX_WIDTH(const GLYPH& g, const GLYPH_BOX& ink);
// The box every glyph's kept columns lie in (FONTBOUNDINGBOX).
FONT_BOX XLFD_BOUNDS(const FONT& font);
// The SWIDTH of a glyph: its own, else its advance in 1/1000 of the point size.
long XLFD_SWIDTH(const GLYPH& g, const XLFD& x);
