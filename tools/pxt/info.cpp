// pxt info FONT: what the font is and what would keep the editor from loading it.
#include "tools/pxt/pxt_tool.h"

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

}  // namespace

int info(const Options& o) {
  const std::string& path = o.args[0];
  CELL_FONT font;
  const FORMAT* found = nullptr;
  std::string error;
  if (FONT_READ(path.c_str(), o.from, o.format, &font, &found, &error) != 0) {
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
  std::vector<int> inked, blank;
  int widest = 0, tallest = 0;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    (has_ink(font, c) ? inked : blank).push_back(c);
    widest = std::max(widest, FONT_WIDTH(font, c));
    tallest = std::max(tallest, FONT_HEIGHT(font, c));
  }
  std::printf("format:  %s\n", found->name);
  if (!font.name.empty()) std::printf("name:    %s\n", font.name.c_str());
  std::printf("height:  %d rows\n", font.max_y);
  std::printf("widest:  %d pixels\n", widest);
  std::printf("tallest: %d rows\n", tallest);
  std::printf("drop:    %d rows\n", font.drop);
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
  if (problem) {
    std::printf("problem: %s", problem);
    if (std::string(problem).back() != '\n') std::printf("\n");
    return FAILED;
  }
  return OK;
}

}  // namespace pxt_tool
