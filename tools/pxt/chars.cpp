// --chars: the codes a command keeps, and the font cut down to them.
#include "tools/pxt/pxt_tool.h"

#include <algorithm>
#include <cstdio>

namespace pxt_tool {

namespace {

// Parses a list of codes and ranges, given directly or in a file named after '@', into a sorted
// set of disjoint ranges, then filters fonts by it. Text is split at commas, each item is trimmed
// and read as one code or two, and the collected ranges are merged at the end. Lookups are binary
// searches that rely on that merge, so a set filled any other way must be sorted and disjoint too.
// Parsers of a single code return the length consumed, 0 for failure; list parsers return 0 for
// success.
constexpr size_t ITEMS_MAX = 1 << 20;  // items a list may hold (a file of every code point fits)

// Dropping '\r' as well lets files with CRLF line ends parse, since lines are split at '\n' alone.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// One UTF-8 character at the start of s: its code and its length; 0 when malformed.
size_t utf8_char(std::string_view s, uint32_t* code) {
  if (s.empty()) return 0;
  const unsigned char b = static_cast<unsigned char>(s[0]);
  const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || s.size() < n) return 0;
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 82 AC
  // starts as 2, becomes 0x82, then 0x20AC.
  uint32_t c = n == 1 ? b : b & (0x7F >> n);
  for (size_t i = 1; i < n; i++) {
    const unsigned char k = static_cast<unsigned char>(s[i]);
    if ((k >> 6) != 2) return 0;
    c = c << 6 | (k & 0x3F);
  }
  // Smallest code each length may carry, indexed by length; C0 80 decodes to 0, below 0x80, and is
  // refused as overlong.
  static constexpr uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[n] || c > CODE_MAX || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *code = c;
  return n;
}

// A code at the start of s: 65, 0x41, U+0041 or 'A'. Its length; 0 when none.
size_t one_code(std::string_view s, uint32_t* code) {
  if (s.size() >= 3 && s[0] == '\'') {
    const size_t n = utf8_char(s.substr(1), code);
    return n && s.size() > n + 1 && s[n + 1] == '\'' ? n + 2 : 0;
  }
  int base = 10;
  size_t at = 0;
  if (s.size() > 2 && (s.substr(0, 2) == "0x" || s.substr(0, 2) == "0X" || s.substr(0, 2) == "U+" ||
                       s.substr(0, 2) == "u+")) {
    base = 16;
    at = 2;
  }
  uint64_t v = 0;
  size_t digits = 0;
  for (; at < s.size(); at++, digits++) {
    const char c = s[at];
    const int d = c >= '0' && c <= '9' ? c - '0'
                  : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                       : -1;
    if (d < 0) break;
    v = v * uint64_t(base) + uint64_t(d);
    // Tested after every digit, so v stays small and a long string of digits cannot wrap it.
    if (v > CODE_MAX) return 0;
  }
  if (digits == 0) return 0;
  *code = uint32_t(v);
  // May stop short of the end of s; the caller decides whether what follows is allowed.
  return at;
}

int add_item(std::string_view item, CODE_SET* set, std::string* error) {
  item = trimmed(item);
  // Blank items are skipped, so blank lines, comment lines and stray commas pass.
  if (item.empty()) return 0;
  uint32_t first = 0, last = 0;
  size_t n = one_code(item, &first);
  last = first;
  if (n && n < item.size() && item[n] == '-') {
    const size_t m = one_code(item.substr(n + 1), &last);
    // For "32-126" this is 2 + 1 + 3 = 6, the whole item; a bad second code gives 0 and so the
    // error below.
    n = m ? n + 1 + m : 0;
  }
  if (n == 0 || n != item.size()) {
    std::string text = "'";
    text += item;
    text += "' is no code (65, 0x41, U+0041 or 'A') nor a range of two (32-126)";
    *error = text;
    return -1;
  }
  if (last < first) {
    error->assign("the range '").append(item).append("' runs backwards");
    return -1;
  }
  // Counts items before merging, over all lines of a file; a range is one item however wide.
  if (set->size() >= ITEMS_MAX) {
    *error = "more than " + std::to_string(ITEMS_MAX) + " items";
    return -1;
  }
  set->push_back({first, last});
  return 0;
}

// Items parted by commas; a quoted comma (',') is a code, not a parting.
int add_list(std::string_view text, CODE_SET* set, std::string* error) {
  size_t start = 0;
  // Runs one step past the end so the last item is added without a comma after it.
  for (size_t i = 0; i <= text.size(); i++) {
    if (i < text.size() && text[i] == '\'' && i + 2 < text.size() && text[i + 2] == '\'') {
      i += 2;
      continue;
    }
    if (i < text.size() && text[i] != ',') continue;
    if (add_item(text.substr(start, i - start), set, error) != 0) return -1;
    start = i + 1;
  }
  return 0;
}

}  // namespace

// On failure the set may hold the items read so far, unsorted; use it only after a 0.
int PARSE_CHARS(std::string_view text, CODE_SET* set, std::string* error) {
  set->clear();
  if (!text.empty() && text[0] == '@') {
    const std::string path(text.substr(1));
    std::vector<unsigned char> bytes;
    std::string reason;
    if (FONT_FILE_BYTES(path.c_str(), &bytes, &reason) != 0) {
      *error = path + ": " + reason;
      return -1;
    }
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    size_t line_no = 0;
    for (size_t start = 0; start < all.size();) {
      // With no final newline, find gives npos and min turns it into the file's end.
      const size_t end = std::min(all.find('\n', start), all.size());
      std::string_view line = all.substr(start, end - start);
      line_no++;
      // A comment runs from a # that no quote holds to the line's end.
      for (size_t i = 0; i < line.size(); i++) {
        if (line[i] == '\'' && i + 2 < line.size() && line[i + 2] == '\'') i += 2;
        else if (line[i] == '#') line = line.substr(0, i);
      }
      if (add_list(line, set, &reason) != 0) {
        *error = path + ": line " + std::to_string(line_no) + ": " + reason;
        return -1;
      }
      start = end + 1;
    }
  } else if (add_list(text, set, error) != 0) {
    return -1;
  }
  if (set->empty()) {
    *error = "no code given";
    return -1;
  }
  // Sorted and merged, so a lookup is one binary search.
  std::sort(set->begin(), set->end(), [](const CODE_RANGE& a, const CODE_RANGE& b) { return a.first < b.first; });
  CODE_SET merged;
  for (const CODE_RANGE& r : *set) {
    // Touching ranges join too: 65-70 and 71-80 become 65-80. The max keeps 65-90 whole when 70-75
    // follows.
    if (!merged.empty() && r.first <= merged.back().last + 1) merged.back().last = std::max(merged.back().last, r.last);
    else merged.push_back(r);
  }
  *set = std::move(merged);
  return 0;
}

bool IN_SET(const CODE_SET& set, uint32_t code) {
  const auto it = std::upper_bound(set.begin(), set.end(), code,
                                   [](uint32_t c, const CODE_RANGE& r) { return c < r.first; });
  // Only the last range starting at or before the code can hold it.
  return it != set.begin() && code <= std::prev(it)->last;
}

// Glyphs are renumbered in order of first use, and codes that shared a glyph still share it.
FONT SELECT_CODES(const FONT& font, const CODE_SET& set) {
  FONT out = font;
  out.glyphs.clear();
  out.codes.clear();
  out.sequences.clear();
  std::vector<uint32_t> renumbered(font.glyphs.size(), UINT32_MAX);
  const auto keep = [&](uint32_t glyph) {
    if (renumbered[glyph] == UINT32_MAX) renumbered[glyph] = FONT_ADD_UNMAPPED(&out, font.glyphs[glyph]);
    return renumbered[glyph];
  };
  for (const FONT_CODE& c : font.codes)
    if (c.glyph < font.glyphs.size() && IN_SET(set, c.code)) out.codes.push_back({c.code, keep(c.glyph)});
  // A sequence goes with its glyph where every code of it is kept.
  for (const FONT_SEQUENCE& s : font.sequences) {
    // Needs the code loop done first: a glyph reached by no kept code was never copied, so its
    // sequences go.
    if (s.glyph >= font.glyphs.size() || renumbered[s.glyph] == UINT32_MAX) continue;
    if (std::all_of(s.codes.begin(), s.codes.end(), [&](uint32_t c) { return IN_SET(set, c); }))
      out.sequences.push_back({s.codes, renumbered[s.glyph]});
  }
  if (out.default_char >= 0 && !IN_SET(set, uint32_t(out.default_char))) out.default_char = -1;
  FONT_INDEX(&out);
  return out;
}

std::string CODE_LABEL(const FONT& font, uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, font.unicode ? "U+%04X" : "0x%02X", unsigned(code));
  return text;
}

// Also true for a font with no codes and no sequences.
bool ONLY_PXT_CODES(const FONT& font) {
  for (const FONT_CODE& c : font.codes)
    if (c.code < uint32_t(FONT_FIRST) || c.code > uint32_t(FONT_LAST)) return false;
  return font.sequences.empty();
}

}  // namespace pxt_tool
