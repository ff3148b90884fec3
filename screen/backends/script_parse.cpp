// Reading the script format: one command per line, grouped into moments by `tick`.
#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <vector>

#include "screen/backends/script.h"
#include "screen/px_printable.h"
#include "screen/px_utf8.h"

namespace pxs {
namespace {

// How much of a bad line a message echoes.
constexpr size_t ECHO_CHARS = 80;

// A piece of the script as a message may show it.
std::string echo(std::string_view s) { return PX_PRINTABLE(s, ECHO_CHARS); }

// Ticks one `tick` line may ask for; keeps the timeline far from overflow.
constexpr int64_t MOST_TICKS = 1'000'000'000;

// In the table, one of key and aux is nonzero: enter is {13, 0}, f1 is {0, 0x3B}. Names must be
// stored in lower case, because key_named lowers its argument before comparing.
struct NamedKey {
  std::string_view name;
  uint8_t key, aux;
};

// Keys with names; extended keys are key 0 with their PC scan code.
constexpr std::array<NamedKey, 29> KEY_NAMES = {{
    {"esc", 27, 0},    {"enter", 13, 0},  {"tab", 9, 0},      {"backspace", 8, 0},
    {"space", 32, 0},  {"f1", 0, 0x3B},   {"f2", 0, 0x3C},    {"f3", 0, 0x3D},
    {"f4", 0, 0x3E},   {"f5", 0, 0x3F},   {"f6", 0, 0x40},    {"f7", 0, 0x41},
    {"f8", 0, 0x42},   {"f9", 0, 0x43},   {"f10", 0, 0x44},   {"f11", 0, 0x85},
    {"f12", 0, 0x86},  {"up", 0, 0x48},   {"down", 0, 0x50},  {"left", 0, 0x4B},
    {"right", 0, 0x4D}, {"home", 0, 0x47}, {"end", 0, 0x4F},  {"pgup", 0, 0x49},
    {"pgdn", 0, 0x51}, {"ins", 0, 0x52},  {"del", 0, 0x53},   {"ctrl+pgup", 0, 0x84},
    {"ctrl+pgdn", 0, 0x76},
}};

// Only space and tab separate words. A carriage return does not count, so parse_script strips it
// itself.
bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits off the next blank-separated word of s.
std::string_view next_word(std::string_view& s) {
  s = trim(s);
  size_t n = 0;
  while (n < s.size() && !blank(s[n])) n++;
  std::string_view w = s.substr(0, n);
  s.remove_prefix(n);
  // Trimming the remainder too lets callers test rest.empty() to learn whether another argument
  // follows.
  s = trim(s);
  return w;
}

// The whole word must be a decimal number that fits 64 bits: "-5" passes, while "12x", "+5" and an
// empty word give nullopt.
std::optional<int64_t> number(std::string_view w) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (ec != std::errc() || end != w.data() + w.size() || w.empty()) return std::nullopt;
  return v;
}

std::string lower(std::string_view s) {
  std::string r(s);
  // The cast matters: tolower is undefined for a negative char, which a UTF-8 byte can be.
  for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The keystroke a `key` argument names.
std::optional<std::pair<uint8_t, uint8_t>> key_named(std::string_view w) {
  // A single character is taken before lowering, so "A" and "a" stay different keys. A space can
  // never arrive here as a word, hence the name "space".
  if (w.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(w[0]);
    if (c > 32 && c < 127) return std::pair<uint8_t, uint8_t>{c, 0};
    return std::nullopt;
  }
  // Longer names ignore case: "Ctrl+C" gives code 3. The length test below keeps ctrl+pgup out of
  // the letter range, so it is found in the table.
  const std::string l = lower(w);
  // ctrl+a .. ctrl+z: codes 1 .. 26, as a PC keyboard gives them.
  if (l.size() == 6 && l.starts_with("ctrl+") && l[5] >= 'a' && l[5] <= 'z')
    return std::pair<uint8_t, uint8_t>{uint8_t(l[5] - 'a' + 1), 0};
  for (const NamedKey& k : KEY_NAMES)
    if (k.name == l) return std::pair<uint8_t, uint8_t>{k.key, k.aux};
  return std::nullopt;
}

// A missing word means the left button, so a bare "press" and "click 5 5" both work.
std::optional<int> button_named(std::string_view w) {
  if (w.empty() || w == "left") return 0;
  if (w == "right") return 1;
  return std::nullopt;
}

// A character beyond ASCII that a `key` argument names: one UTF-8 character, or
// u+XXXX (hex, U+00A0 to U+10FFFF). 0 when the argument is neither.
uint32_t char_named(std::string_view w) {
  const std::string l = lower(w);
  // At most six digits fit, so v cannot overflow; "u+e9" gives 0xE9. The surrogates D800 to DFFF
  // are refused because they are not characters.
  if (l.size() > 2 && l.size() <= 8 && l.starts_with("u+")) {
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(l.data() + 2, l.data() + l.size(), v, 16);
    if (ec != std::errc() || end != l.data() + l.size()) return 0;
    return v >= 0xA0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF) ? v : 0;
  }
  size_t at = 0;
  const long cp = w.empty() ? -1 : PX_UTF8_NEXT(w, &at);
  // Reaching the end of w proves the argument was one character, not several; the -1 for an empty
  // word fails the range test.
  return cp >= 0xA0 && at == w.size() ? uint32_t(cp) : 0;
}

// Parses one command line into out; returns an empty string or what is wrong.
struct LineParser {
  Script& out;
  int64_t now = 0;      // the moment commands are being added at
  // Stays false while only the no... directives have been read, which is what lets them follow one
  // another.
  bool any_command = false;
  int line = 0;

  // Each event carries the current moment and its script line, so events between two ticks share a
  // moment and keep their script order.
  void add(Op op, int a, int b) { out.events.push_back({now, op, a, b, line}); }

  // Every branch checks its arguments before the first add, so a refused line leaves no events
  // behind.
  std::string parse(std::string_view text) {
    std::string_view rest = text;
    const std::string_view cmd = next_word(rest);
    const bool first = !any_command;
    any_command = true;

    if (cmd == "nodisplay" || cmd == "nomouse" || cmd == "nopages") {
      if (!first) return std::string(cmd) + " must come before any other command";
      if (!rest.empty()) return std::string(cmd) + " takes no argument";
      (cmd == "nodisplay" ? out.nodisplay : cmd == "nomouse" ? out.nomouse : out.nopages) = true;
      any_command = false;  // the other directives may still follow
      return {};
    }
    if (cmd == "move" || cmd == "click") {
      // X is read before Y, because each initializer in a declaration finishes before the next one
      // starts.
      const auto x = number(next_word(rest)), y = number(next_word(rest));
      if (!x || !y || *x < INT32_MIN || *x > INT32_MAX || *y < INT32_MIN || *y > INT32_MAX)
        return std::string(cmd) + " needs two whole numbers X Y";
      // Starting at left, not empty, lets move pass the button check below.
      std::optional<int> button = 0;
      if (cmd == "click") button = button_named(next_word(rest));
      if (!button) return "click takes left or right";
      if (!rest.empty()) return "too many arguments to " + std::string(cmd);
      // "click 10 20 right" becomes MOVE 10 20, PRESS 1 and RELEASE 1, all at the same moment. The
      // 32-bit range test above makes these casts lossless.
      add(Op::MOVE, int(*x), int(*y));
      if (cmd == "click") {
        add(Op::PRESS, *button, 0);
        add(Op::RELEASE, *button, 0);
      }
      return {};
    }
    if (cmd == "press" || cmd == "release") {
      const auto button = button_named(next_word(rest));
      if (!button) return std::string(cmd) + " takes left or right";
      if (!rest.empty()) return "too many arguments to " + std::string(cmd);
      add(cmd == "press" ? Op::PRESS : Op::RELEASE, *button, 0);
      return {};
    }
    if (cmd == "key") {
      const std::string_view name = next_word(rest);
      if (name.empty()) return "key needs a key name";
      if (!rest.empty()) return "too many arguments to key";
      if (const auto k = key_named(name)) {
        add(Op::KEY, k->first, k->second);
        return {};
      }
      // Tried only after key_named fails; 0 means no such character, so it falls through to the
      // error.
      if (const uint32_t code = char_named(name)) {
        add(Op::CHAR, int(code), 0);
        return {};
      }
      return "unknown key \"" + echo(name) + "\"";
    }
    if (cmd == "type") {
      // The text is the rest of the line after one blank, spaces included.
      const size_t at = text.find("type") + 4;
      // Works on text because next_word has already trimmed rest: "type  hi" with two blanks types
      // " hi".
      if (at >= text.size()) return "type needs text";
      const std::string_view typed = text.substr(at + 1);
      if (typed.empty()) return "type needs text";
      // Codes are collected first, so a bad character late in the line adds none of the earlier
      // ones.
      std::vector<long> codes;
      for (size_t i = 0; i < typed.size();) {
        const long cp = PX_UTF8_NEXT(typed, &i);
        if (cp < 32 || cp == 127 || (cp > 127 && cp < 0xA0)) return "type takes printable characters only";
        codes.push_back(cp);
      }
      for (const long cp : codes) {
        // 127 was refused above, so this test splits ASCII exactly from the characters beyond it.
        if (cp < 127) add(Op::KEY, int(cp), 0);
        else add(Op::CHAR, int(cp), 0);
      }
      return {};
    }
    if (cmd == "wheel") {
      const std::string_view way = next_word(rest);
      if (way != "up" && way != "down") return "wheel takes up or down";
      int64_t n = 1;
      if (!rest.empty()) {
        const auto v = number(next_word(rest));
        if (!v || *v < 1 || *v > 1000 || !rest.empty()) return "wheel takes up or down and a count from 1 to 1000";
        n = *v;
      }
      // Down is positive and up negative: "wheel up 3" adds -3.
      add(Op::WHEEL, way == "down" ? int(n) : -int(n), 0);
      return {};
    }
    if (cmd == "tick") {
      int64_t n = 1;
      if (!rest.empty()) {
        const auto v = number(next_word(rest));
        if (!v || *v < 0 || *v > MOST_TICKS || !rest.empty())
          return "tick takes a whole number of ticks from 0 to 1000000000";
        n = *v;
      }
      // Adds no event, only moves the moment for later commands; "tick 0" leaves it unchanged.
      now += n * STEPS_PER_TICK;
      return {};
    }
    if (cmd == "screenshot") {
      if (rest.empty()) return "screenshot needs a file name";
      // Takes all of rest, so a file name may contain blanks. The event stores the index into
      // shots, not the name.
      out.shots.emplace_back(rest);
      add(Op::SCREENSHOT, int(out.shots.size() - 1), 0);
      return {};
    }
    return "unknown command \"" + echo(cmd) + "\"";
  }
};

}  // namespace

// On failure, error reads file:line: reason, and out still holds what came before the bad line.
bool parse_script(std::string_view name, std::string_view text, Script& out, std::string& error) {
  out = Script{};
  out.file = std::string(name);
  LineParser p{out};
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view ln = text.substr(pos, nl - pos);
    pos = nl + 1;
    // Counted before any skipping, so blank and comment lines keep the numbers in messages right.
    p.line++;
    if (!ln.empty() && ln.back() == '\r') ln.remove_suffix(1);
    const std::string_view t = trim(ln);
    // A NUL byte is an error even in a comment line, so such a line is not skipped. The parser
    // gets ln, not t, to keep the trailing blanks of a type command.
    if (ln.find('\0') == std::string_view::npos && (t.empty() || t.front() == '#')) continue;
    const std::string what =
        ln.find('\0') != std::string_view::npos ? std::string("a NUL byte in the line") : p.parse(ln);
    if (!what.empty()) {
      error = out.file + ":" + std::to_string(p.line) + ": " + what;
      return false;
    }
  }
  // Trailing ticks count, so the script can end later than its last event.
  out.end = p.now;
  return true;
}

}  // namespace pxs
