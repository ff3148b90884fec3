// Text from outside (a script line, a stored name) made fit for a terminal.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Printable ASCII stays as it is; every other byte, and the backslash that
// starts an escape, becomes \xNN, so no control code or escape sequence reaches
// the terminal. escape_space: the blank becomes \x20 too (for names shown in
// columns). At most most_chars characters are kept, whole escapes only, and a
// cut is marked with "...".
inline std::string PX_PRINTABLE(std::string_view s, size_t most_chars = std::string::npos,
                                bool escape_space = false) {
  std::string out;
  for (const char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    char piece[8] = {ch, '\0'};
    if (c < (escape_space ? 0x21 : 0x20) || c > 0x7E || c == '\\') std::snprintf(piece, sizeof piece, "\\x%02x", c);
    const std::string_view p(piece);
    if (out.size() + p.size() > most_chars) return out + "...";
    out += p;
  }
  return out;
}
