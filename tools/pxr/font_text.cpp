// The text source of a font: one glyph drawn per block, `#` ink and `.` blank.
//
//   ; a comment runs from ';' to the end of the line
//   height 8        rows per record (header byte 1); default: the tallest glyph
//   char 65         or char 'A': starts the glyph of that code (32..127)
//   .##...          its rows, top first; the row length is the glyph's width
//
// A glyph with no rows is 0 by 0; a code never named is 0 by 0 too.
#include "tools/pxr/pxr_tool.h"

#include "font/pxt.h"

#include <optional>

namespace pxr {

namespace {

struct Glyph {
  bool defined = false;
  int line = 0;
  std::vector<std::string> rows;
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::optional<int> parse_int(std::string_view s) {
  if (s.empty() || s.size() > 6) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// "65" or "'A'" (a quoted character, the quote itself as ''').
std::optional<int> parse_code(std::string_view s) {
  if (s.size() == 3 && s.front() == '\'' && s.back() == '\'') return uint8_t(s[1]);
  return parse_int(s);
}

bool is_row(std::string_view s) {
  for (char c : s)
    if (c != '#' && c != '.') return false;
  return !s.empty();
}

}  // namespace

bool compile_font_text(std::string_view text, Bytes& pxt, std::string& err) {
  std::array<Glyph, PXT_CHARS> glyphs;
  int height = -1;   // from a `height` line
  Glyph* current = nullptr;
  int line_no = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    line_no++;
    // A comment starts at ';' unless that ';' is the quoted character of a char line.
    size_t semi = line.find(';');
    if (semi != std::string_view::npos && !(semi > 0 && line[semi - 1] == '\'' &&
                                            semi + 1 < line.size() && line[semi + 1] == '\''))
      line = line.substr(0, semi);
    line = trim(line);
    if (line.empty()) continue;
    std::string where = "line " + std::to_string(line_no) + ": ";
    if (is_row(line)) {
      if (!current) {
        err = where + "a glyph row before the first char line";
        return false;
      }
      if (!current->rows.empty() && current->rows.front().size() != line.size()) {
        err = where + "row is " + std::to_string(line.size()) + " pixels wide, the glyph's first row " +
              std::to_string(current->rows.front().size());
        return false;
      }
      if (line.size() > 64) {
        err = where + "a glyph is at most 64 pixels wide";
        return false;
      }
      if (current->rows.size() == size_t(PXT_CELL_ROWS)) {
        err = where + "a glyph has at most 48 rows";
        return false;
      }
      current->rows.emplace_back(line);
      continue;
    }
    size_t sp = line.find_first_of(" \t");
    std::string_view word = line.substr(0, sp);
    std::string_view arg = sp == std::string_view::npos ? std::string_view{} : trim(line.substr(sp));
    if (word == "height") {
      auto v = parse_int(arg);
      if (!v || *v < 1 || *v > PXT_CELL_ROWS) {
        err = where + "height takes a number of rows from 1 to 48";
        return false;
      }
      height = *v;
    } else if (word == "char") {
      auto c = parse_code(arg);
      if (!c || *c < 32 || *c > 127) {
        err = where + "char takes a code from 32 to 127, or a quoted character";
        return false;
      }
      Glyph& g = glyphs[size_t(*c - 32)];
      if (g.defined) {
        err = where + "character " + std::to_string(*c) + " was already drawn at line " + std::to_string(g.line);
        return false;
      }
      g.defined = true;
      g.line = line_no;
      current = &g;
    } else {
      err = where + "expected 'height N', 'char CODE' or a row of '#' and '.'";
      return false;
    }
  }

  int tallest = 0, widest = 0;
  for (const Glyph& g : glyphs) {
    tallest = std::max(tallest, int(g.rows.size()));
    if (!g.rows.empty()) widest = std::max(widest, int(g.rows.front().size()));
  }
  if (height < 0) height = std::max(tallest, 1);
  for (const Glyph& g : glyphs) {
    if (int(g.rows.size()) > height) {
      err = "line " + std::to_string(g.line) + ": glyph has " + std::to_string(g.rows.size()) +
            " rows, more than the font's height of " + std::to_string(height);
      return false;
    }
  }
  // Records are sized as the editor saves them: bytes per row for the widest glyph.
  const int row_bytes = widest / 8 + 1;
  const size_t record = size_t(row_bytes) * size_t(height);
  pxt.assign(size_t(PXT_HEAD_SIZE) + PXT_CHARS * record, 0);
  pxt[0] = uint8_t(row_bytes);
  pxt[1] = uint8_t(height);
  for (int i = 0; i < PXT_CHARS; i++) {
    const Glyph& g = glyphs[size_t(i)];
    int w = g.rows.empty() ? 0 : int(g.rows.front().size());
    int r = w / 8 + 1;
    pxt[size_t(2 + i)] = uint8_t(w);
    pxt[size_t(98 + i)] = uint8_t(g.rows.size());
    uint8_t* rec = pxt.data() + PXT_HEAD_SIZE + size_t(i) * record;
    for (size_t j = 0; j < g.rows.size(); j++)
      for (int x = 0; x < w; x++)
        if (g.rows[j][size_t(x)] == '#') rec[j * size_t(r) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
  }
  return true;
}

}  // namespace pxr
