// pxt info FONT: what the font is and what would keep the editor from loading it.
#include "tools/pxt/pxt_tool.h"
#include "formats/freetype_read.h"
#include "formats/glyph_fit.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace pxt_tool {

namespace {

bool has_ink(const CELL_FONT& font, int code) {
  const int drawn = FONT_DRAWN_WIDTH(FONT_WIDTH(font, code));
  for (int row = PXT_CELL_ROWS - FONT_HEIGHT(font, code); row < PXT_CELL_ROWS; row++)
    for (int x = 0; x < drawn; x++)
      if (FONT_PIXEL(font, code, x, row)) return true;
  return false;
}

// The codes of a set as ranges: "33-126 127".
std::string ranges(const std::vector<int>& codes) {
  std::string s;
  for (size_t i = 0; i < codes.size();) {
    size_t j = i;
    while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1) j++;
    if (!s.empty()) s += ' ';
    s += std::to_string(codes[i]);
    if (j > i) {
      s += '-';
      s += std::to_string(codes[j]);
    }
    i = j + 1;
  }
  return s.empty() ? "none" : s;
}

std::string one_line(const char* message) {
  std::string s = message;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Every problem the editor's loader finds in a PXT file, not only the first it
// stops at: its own check asked about the header alone, then about each
// character alone (the others' sizes set to 0), each message once.
std::vector<std::string> pxt_problems(std::vector<unsigned char> bytes) {
  std::vector<std::string> problems;
  const auto add = [&problems](const char* problem) {
    if (!problem) return;
    const std::string line = one_line(problem);
    if (std::find(problems.begin(), problems.end(), line) == problems.end()) problems.push_back(line);
  };
  if (bytes.size() < size_t(PXT_HEAD_SIZE)) {
    add(PXT_CHECK(bytes.data(), bytes.size()));
    return problems;
  }
  const std::vector<unsigned char> sizes(bytes.begin() + 2, bytes.begin() + PXT_HEAD_SIZE);
  std::fill(bytes.begin() + 2, bytes.begin() + PXT_HEAD_SIZE, 0);
  add(PXT_CHECK(bytes.data(), bytes.size()));
  for (int i = 0; i < PXT_CHARS; i++) {
    bytes[size_t(2 + i)] = sizes[size_t(i)];
    bytes[size_t(2 + PXT_CHARS + i)] = sizes[size_t(PXT_CHARS + i)];
    add(PXT_CHECK(bytes.data(), bytes.size()));
    bytes[size_t(2 + i)] = bytes[size_t(2 + PXT_CHARS + i)] = 0;
  }
  return problems;
}

// One line a run of consecutive codes, with the blocks it reaches.
void print_ranges(const FONT& font) {
  for (size_t i = 0; i < font.codes.size();) {
    size_t j = i;
    while (j + 1 < font.codes.size() && font.codes[j + 1].code == font.codes[j].code + 1) j++;
    const uint32_t first = font.codes[i].code, last = font.codes[j].code;
    std::string line = CODE_LABEL(font, first);
    if (last > first) line.append("-").append(CODE_LABEL(font, last));
    line.append("  ").append(std::to_string(j - i + 1)).append(j == i ? " code" : " codes");
    if (font.unicode)
      if (const std::string blocks = UNICODE_BLOCKS(first, last); !blocks.empty()) line.append("  ").append(blocks);
    std::printf("range:   %s\n", line.c_str());
    i = j + 1;
  }
}

// The glyphs' advances: "monospace, advance 8" or "proportional, advances 2 to 12".
std::string spacing(const FONT& font) {
  int least = -1, most = -1;
  for (const FONT_CODE& c : font.codes) {
    if (c.glyph >= font.glyphs.size()) continue;
    const int a = font.glyphs[c.glyph].advance;
    least = least < 0 ? a : std::min(least, a);
    most = std::max(most, a);
  }
  if (least < 0) return "no glyph has a code";
  if (FONT_MONOSPACE(font)) return "monospace, advance " + std::to_string(least);
  return "proportional, advances " + std::to_string(least) + " to " + std::to_string(most);
}

// Every face and strike of a file FreeType reads, when it has more than the one
// read (a Windows .fon has a face a size; --size picks one). A BDF or PCF is
// one face of one strike, and is not read through again to learn so.
void print_faces(const std::string& path, const FORMAT& format) {
  const std::string_view name = format.name;
  if (name != "winfnt" && name != "ttf" && name != "otb") return;
  std::vector<unsigned char> bytes;
  std::vector<FONT_FACE> faces;
  std::string reason;
  if (FONT_FILE_BYTES(path.c_str(), &bytes, &reason) != 0 || FONT_FACES(bytes, &faces, &reason) != 0) return;
  if (faces.size() < 2) return;
  for (const FONT_FACE& f : faces) {
    std::printf("face:    %d", f.index);
    if (f.strike >= 0) std::printf(", strike %d: %d pixels high (--size %d)", f.strike, f.height_px, f.height_px);
    else std::printf(", scalable");
    if (!f.family.empty()) std::printf(", %s %s", f.family.c_str(), f.style.c_str());
    std::printf("\n");
  }
}

void print_whole(const FONT& font, const FORMAT& format) {
  if (const std::string* v = FONT_PROPERTY(font, "psf-version"))
    std::printf("psf:     %s\n", (*v == "1" || *v == "2" ? "PSF" + *v : *v).c_str());
  size_t mapped = 0;
  std::vector<bool> reached(font.glyphs.size(), false);
  for (const FONT_CODE& c : font.codes)
    if (c.glyph < reached.size() && !reached[c.glyph]) reached[c.glyph] = true, mapped++;
  std::printf("glyphs:  %zu", font.glyphs.size());
  if (mapped < font.glyphs.size()) std::printf(" (%zu with no code)", font.glyphs.size() - mapped);
  std::printf("\n");
  std::printf("codes:   %zu", font.codes.size());
  if (!font.sequences.empty()) std::printf(", and %zu sequences", font.sequences.size());
  std::printf("\n");
  print_ranges(font);
  std::string charset = font.registry;
  if (!font.encoding.empty()) charset += (charset.empty() ? "" : "-") + font.encoding;
  if (font.unicode)
    std::printf("encoding: Unicode%s%s%s\n", charset.empty() ? "" : " (", charset.c_str(), charset.empty() ? "" : ")");
  else
    std::printf("encoding: %s\n", charset.empty() ? "the file's own codes (no Unicode table)" : charset.c_str());
  std::printf("spacing: %s\n", spacing(font).c_str());
  std::printf("line:    ascent %d, descent %d\n", font.ascent, font.descent);
  // The strike this read gave; a reader that finds other strikes or faces in the
  // file lists them in the property "faces", one a line, shown here.
  std::string strike = font.pixel_size > 0 ? std::to_string(font.pixel_size) + " pixels" : "no pixel size given";
  char text[80];
  if (font.point_size > 0) {
    std::snprintf(text, sizeof text, ", %d.%d points", font.point_size / 10, font.point_size % 10);
    strike += text;
  }
  if (font.res_x > 0 || font.res_y > 0) {
    std::snprintf(text, sizeof text, " at %d by %d dpi", font.res_x, font.res_y);
    strike += text;
  }
  std::printf("strike:  %s\n", strike.c_str());
  if (const std::string* faces = FONT_PROPERTY(font, "faces")) {
    for (size_t start = 0; start < faces->size();) {
      const size_t end = std::min(faces->find('\n', start), faces->size());
      std::printf("face:    %s\n", faces->substr(start, end - start).c_str());
      start = end + 1;
    }
  }
  const std::pair<const char*, const std::string*> facts[] = {
      {"family", &font.family},     {"foundry", &font.foundry},     {"weight", &font.weight},
      {"slant", &font.slant},       {"setwidth", &font.setwidth},   {"style", &font.add_style},
      {"spacing", &font.spacing},   {"copyright", &font.copyright}, {"notice", &font.notice},
  };
  for (const auto& [key, value] : facts)
    if (!value->empty()) std::printf("property: %s: %s\n", key, value->c_str());
  if (font.default_char >= 0) std::printf("property: default char: %s\n", CODE_LABEL(font, uint32_t(font.default_char)).c_str());
  for (const auto& [key, value] : font.properties)
    if (key != "faces") std::printf("property: %s: %s\n", key.c_str(), value.c_str());
  (void)format;
}

void print_list(const FONT& font) {
  // Joined into one buffer and written in large pieces: a font may list a million codes.
  std::string out;
  const auto flush = [&] {
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
  };
  for (const FONT_CODE& c : font.codes) {
    if (c.glyph >= font.glyphs.size()) continue;
    const GLYPH& g = font.glyphs[c.glyph];
    out += "code:    ";
    out += CODE_LABEL(font, c.code);
    out += "  advance ";
    out += std::to_string(g.advance);
    if (!g.name.empty()) {
      out += "  ";
      out += g.name.c_str();  // as far as a NUL, as printing it always went
    }
    out += '\n';
    if (out.size() >= (size_t(1) << 16)) flush();
  }
  flush();
}

}  // namespace

int info(const Options& o) {
  const std::string& path = o.args[0];
  FONT whole;
  const FORMAT* found = nullptr;
  std::string error;
  FORMAT_OPTIONS options = o.format;
  options.input = path;
  if (FONT_READ(path.c_str(), o.from, options, &whole, &found, &error) != 0) {
    // What cannot be read is unusable: say what it looked like, then why.
    if (found) std::printf("format:  %s\n", found->name);
    std::printf("problem: %s\n", error.c_str());
    std::vector<unsigned char> bytes;
    std::string reason;
    if (found && std::string_view(found->name) == "pxt" && FONT_FILE_BYTES(path.c_str(), &bytes, &reason) == 0)
      for (const std::string& problem : pxt_problems(std::move(bytes)))
        if (error != path + ": " + problem) std::printf("problem: %s: %s\n", path.c_str(), problem.c_str());
    return FAILED;
  }
  if (o.chars_given) whole = SELECT_CODES(whole, o.chars);
  std::printf("format:  %s\n", found->name);
  print_whole(whole, *found);
  print_faces(path, *found);
  // The PXT view: what the editor would load of the font.
  CELL_FONT font;
  FONT_TO_CELLS(whole, found->name, &font);
  if (const char* view_problem = FONT_CHECK(font)) {
    std::printf("problem: %s: %s\n", path.c_str(), view_problem);
    if (o.list) print_list(whole);
    return FAILED;
  }
  std::vector<int> inked, blank;
  int widest = 0, tallest = 0;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    (has_ink(font, c) ? inked : blank).push_back(c);
    widest = std::max(widest, FONT_WIDTH(font, c));
    tallest = std::max(tallest, FONT_HEIGHT(font, c));
  }
  if (!font.name.empty()) std::printf("name:    %s\n", font.name.c_str());
  std::printf("height:  %d rows\n", font.max_y);
  std::printf("widest:  %d pixels\n", widest);
  std::printf("tallest: %d rows\n", tallest);
  std::printf("drop:    %d rows\n", font.drop);
  // A PXT copy's drop is what the editor derives from 'A' when it loads it.
  const int copy_drop = FONT_DROP_FROM_A(font);
  if (has_ink(font, 'A') && copy_drop != font.drop)
    std::printf("note:    a PXT copy gets drop %d for a descent of %d: its 'A' does not stand on the baseline\n",
                copy_drop, font.drop);
  std::printf("ink:     %s\n", ranges(inked).c_str());
  std::printf("blank:   %s\n", ranges(blank).c_str());
  for (const std::string& note : font.notes) std::printf("cut:     %s\n", note.c_str());
  // The editor's loader takes the PXT bytes this font becomes; its check says the rest.
  std::string warning;
  const std::vector<unsigned char> bytes = FONT_TO_PXT(font, &warning);
  const char* problem = bytes.empty() ? "no rows to write" : PXT_CHECK(bytes.data(), bytes.size());
  for (size_t start = 0; !bytes.empty() && start < warning.size();) {
    const size_t end = std::min(warning.find('\n', start), warning.size());
    std::printf("cut:     %s\n", warning.substr(start, end - start).c_str());
    start = end + 1;
  }
  if (!has_ink(font, 'A')) std::printf("problem: 'A' is blank, so the editor's drop comes out as 48 or more\n");
  if (o.list) print_list(whole);
  if (problem) {
    std::printf("problem: %s", problem);
    if (std::string(problem).back() != '\n') std::printf("\n");
    return FAILED;
  }
  return OK;
}

}  // namespace pxt_tool
