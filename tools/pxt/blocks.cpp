// The Unicode blocks that bitmap fonts cover, by name, for pxt info's ranges.
#include "tools/pxt/pxt_tool.h"

#include <algorithm>
#include <iterator>

namespace pxt_tool {

namespace {

// Turns a span of code points into the names of the Unicode blocks it touches, joined by commas.
// The constant table holds one inclusive range per block, and the lookup runs through the whole
// table on each call, adding a name wherever the two ranges overlap. Names therefore come out in
// table order, which is code order as long as the table stays sorted. Nothing is kept between
// calls.
struct BLOCK {
  // Both ends belong to the block, so neighbours must not share a code: 0x007F closes one entry
  // and 0x0080 opens the next.
  uint32_t first, last;
  // Points at a string literal, which lives as long as the program, so the table owns nothing.
  const char* name;
};

// Sorted by first code; the blocks of the Unicode standard that bitmap fonts
// reach (a code between them is named by none).
constexpr BLOCK BLOCKS[] = {
    {0x0000, 0x007F, "Basic Latin"},
    {0x0080, 0x00FF, "Latin-1 Supplement"},
    {0x0100, 0x017F, "Latin Extended-A"},
    {0x0180, 0x024F, "Latin Extended-B"},
    {0x0250, 0x02AF, "IPA Extensions"},
    {0x02B0, 0x02FF, "Spacing Modifier Letters"},
    {0x0300, 0x036F, "Combining Diacritical Marks"},
    {0x0370, 0x03FF, "Greek and Coptic"},
    {0x0400, 0x04FF, "Cyrillic"},
    {0x0500, 0x052F, "Cyrillic Supplement"},
    {0x0530, 0x058F, "Armenian"},
    {0x0590, 0x05FF, "Hebrew"},
    {0x0600, 0x06FF, "Arabic"},
    {0x0700, 0x074F, "Syriac"},
    {0x0780, 0x07BF, "Thaana"},
    {0x0900, 0x097F, "Devanagari"},
    {0x0980, 0x09FF, "Bengali"},
    {0x0E00, 0x0E7F, "Thai"},
    {0x0E80, 0x0EFF, "Lao"},
    {0x0F00, 0x0FFF, "Tibetan"},
    {0x10A0, 0x10FF, "Georgian"},
    {0x1100, 0x11FF, "Hangul Jamo"},
    {0x13A0, 0x13FF, "Cherokee"},
    {0x1400, 0x167F, "Unified Canadian Aboriginal Syllabics"},
    {0x16A0, 0x16FF, "Runic"},
    {0x1E00, 0x1EFF, "Latin Extended Additional"},
    {0x1F00, 0x1FFF, "Greek Extended"},
    {0x2000, 0x206F, "General Punctuation"},
    {0x2070, 0x209F, "Superscripts and Subscripts"},
    {0x20A0, 0x20CF, "Currency Symbols"},
    {0x20D0, 0x20FF, "Combining Diacritical Marks for Symbols"},
    {0x2100, 0x214F, "Letterlike Symbols"},
    {0x2150, 0x218F, "Number Forms"},
    {0x2190, 0x21FF, "Arrows"},
    {0x2200, 0x22FF, "Mathematical Operators"},
    {0x2300, 0x23FF, "Miscellaneous Technical"},
    {0x2400, 0x243F, "Control Pictures"},
    {0x2440, 0x245F, "Optical Character Recognition"},
    {0x2460, 0x24FF, "Enclosed Alphanumerics"},
    {0x2500, 0x257F, "Box Drawing"},
    {0x2580, 0x259F, "Block Elements"},
    {0x25A0, 0x25FF, "Geometric Shapes"},
    {0x2600, 0x26FF, "Miscellaneous Symbols"},
    {0x2700, 0x27BF, "Dingbats"},
    {0x27C0, 0x27EF, "Miscellaneous Mathematical Symbols-A"},
    {0x27F0, 0x27FF, "Supplemental Arrows-A"},
    {0x2800, 0x28FF, "Braille Patterns"},
    {0x2900, 0x297F, "Supplemental Arrows-B"},
    {0x2980, 0x29FF, "Miscellaneous Mathematical Symbols-B"},
    {0x2A00, 0x2AFF, "Supplemental Mathematical Operators"},
    {0x2B00, 0x2BFF, "Miscellaneous Symbols and Arrows"},
    {0x2C60, 0x2C7F, "Latin Extended-C"},
    {0x2DE0, 0x2DFF, "Cyrillic Extended-A"},
    {0x2E00, 0x2E7F, "Supplemental Punctuation"},
    {0x2E80, 0x2EFF, "CJK Radicals Supplement"},
    {0x3000, 0x303F, "CJK Symbols and Punctuation"},
    {0x3040, 0x309F, "Hiragana"},
    {0x30A0, 0x30FF, "Katakana"},
    {0x3100, 0x312F, "Bopomofo"},
    {0x3130, 0x318F, "Hangul Compatibility Jamo"},
    {0x3200, 0x32FF, "Enclosed CJK Letters and Months"},
    {0x3300, 0x33FF, "CJK Compatibility"},
    {0x3400, 0x4DBF, "CJK Unified Ideographs Extension A"},
    {0x4DC0, 0x4DFF, "Yijing Hexagram Symbols"},
    {0x4E00, 0x9FFF, "CJK Unified Ideographs"},
    {0xA000, 0xA48F, "Yi Syllables"},
    {0xA640, 0xA69F, "Cyrillic Extended-B"},
    {0xA720, 0xA7FF, "Latin Extended-D"},
    {0xAC00, 0xD7AF, "Hangul Syllables"},
    {0xD800, 0xDFFF, "Surrogates"},
    {0xE000, 0xF8FF, "Private Use Area"},
    {0xF900, 0xFAFF, "CJK Compatibility Ideographs"},
    {0xFB00, 0xFB4F, "Alphabetic Presentation Forms"},
    {0xFB50, 0xFDFF, "Arabic Presentation Forms-A"},
    {0xFE00, 0xFE0F, "Variation Selectors"},
    {0xFE20, 0xFE2F, "Combining Half Marks"},
    {0xFE30, 0xFE4F, "CJK Compatibility Forms"},
    {0xFE70, 0xFEFF, "Arabic Presentation Forms-B"},
    {0xFF00, 0xFFEF, "Halfwidth and Fullwidth Forms"},
    {0xFFF0, 0xFFFF, "Specials"},
    {0x10000, 0x1007F, "Linear B Syllabary"},
    {0x1D400, 0x1D7FF, "Mathematical Alphanumeric Symbols"},
    {0x1F000, 0x1F02F, "Mahjong Tiles"},
    {0x1F030, 0x1F09F, "Domino Tiles"},
    {0x1F0A0, 0x1F0FF, "Playing Cards"},
    {0x1F300, 0x1F5FF, "Miscellaneous Symbols and Pictographs"},
    {0x1F600, 0x1F64F, "Emoticons"},
    {0x1F680, 0x1F6FF, "Transport and Map Symbols"},
    {0x1FB00, 0x1FBFF, "Symbols for Legacy Computing"},
    {0x20000, 0x2A6DF, "CJK Unified Ideographs Extension B"},
    {0xF0000, 0xFFFFF, "Supplementary Private Use Area-A"},
    {0x100000, 0x10FFFF, "Supplementary Private Use Area-B"},
};

}  // namespace

// Expects first <= last, both inclusive; a single code is passed as both, as print_ranges does for
// a run of one.
std::string UNICODE_BLOCKS(uint32_t first, uint32_t last) {
  std::string names;
  // Two ranges overlap when each starts no later than the other ends. For 0x7E to 0x80, Basic
  // Latin passes because 0x7F >= 0x7E and Latin-1 Supplement because 0x80 <= 0x80, giving "Basic
  // Latin, Latin-1 Supplement". The name is made a std::string first because two plain C strings
  // cannot be joined with +.
  for (const BLOCK& b : BLOCKS)
    if (b.first <= last && b.last >= first) names += (names.empty() ? "" : ", ") + std::string(b.name);
  // Empty when the span lies wholly in a gap, such as 0x0860, and print_ranges then prints no
  // name. A span that crosses a gap gives just the blocks on either side, with no sign of the gap.
  return names;
}

}  // namespace pxt_tool
