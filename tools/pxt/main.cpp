// pxt: the command line, its options, and the shared pieces of the commands.
#include "tools/pxt/pxt_tool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/stat.h>

namespace pxt_tool {
namespace {

// Turns the command line into one Options value and hands it to the chosen command. main finds the
// command in COMMANDS, walks the remaining words, checks each option against that command's list
// and lets set_option parse its value; the command runs only after the count of names and a needed
// -o have been checked. The helpers after the anonymous namespace are shared with the commands:
// fail reports an error, same_file compares two paths, and read_whole loads the font as the
// options ask. Nothing is kept between steps except in Options, and every early return is the exit
// status itself.
constexpr const char* USAGE_TEXT =
    "Usage: pxt convert IN OUT [--from FMT] [--to FMT] [--size PIXELS] [--cell WxH] [--name NAME] [--chars CODES]\n"
    "       pxt info FONT [--list] [--from FMT] [--size PIXELS] [--cell WxH] [--chars CODES]\n"
    "       pxt render FONT TEXT -o OUT.png [--scale N] [--fg C] [--bg C] [--from FMT] [--size PIXELS]\n"
    "       pxt sheet FONT -o OUT.png [--scale N] [--from FMT] [--size PIXELS] [--cell WxH] [--chars CODES]\n"
    "       pxt --help | --version\n"
    "\n"
    "  convert  reads IN (its format from its content, then its name, or --from)\n"
    "           and writes OUT (its format from its name, or --to), every glyph\n"
    "           the output format holds; OUT ending in .gz is gzipped. What the\n"
    "           output format cannot hold is listed.\n"
    "  info     prints the format, the glyphs, their code ranges and Unicode blocks,\n"
    "           the encoding, spacing, size and properties, then the PXT view: font\n"
    "           height, largest width, drop, the characters with ink and every\n"
    "           problem found; exit 1 when the font is unusable.\n"
    "  render   draws TEXT (- reads standard input; lines split at newlines, and\n"
    "           in TEXT at a typed \\n; byte 127 then a colour byte changes the\n"
    "           colour) into a 4-bit palette PNG cropped to the text: a PXT font\n"
    "           with the editor's own renderer, any other with every glyph it has\n"
    "           (UTF-8 text; tabs to 8 spaces; what it lacks is listed).\n"
    "  sheet    charts the glyphs, each under its code, over its width, on a\n"
    "           marked baseline: codes 32 to 127 in one chart (decimal codes) when\n"
    "           the font has no others, else one OUT-XX.png a page of 256 codes\n"
    "           (XX the code / 256 in hex), or the --chars codes in OUT.png.\n"
    "\n"
    "Options:\n"
    "  --from FMT      read the input as FMT; --to FMT  write the output as FMT\n"
    "  --size PIXELS   pixel size to read a scalable (TrueType/OpenType) face at, or\n"
    "                  the strike to take from a bitmap font with several\n"
    "  --cell WxH      cell size of a PNG sheet (default: from the picture's size)\n"
    "  --name NAME     family name for the formats that carry one\n"
    "  --chars CODES   only these codes: items parted by commas, each a code (65,\n"
    "                  0x41, U+0041 or 'A') or a range (32-126, U+2500-U+257F);\n"
    "                  @FILE reads them from FILE, one or more a line, # a comment\n"
    "  --list          info: every code with its advance and glyph name\n"
    "  -o FILE         the picture to write (render, sheet)\n"
    "  --scale N       each pixel N x N (1 to 16, default 1)\n"
    "  --fg C, --bg C  text and background colour, 0 to 15 or a name (black blue\n"
    "                  green cyan red magenta brown lightgray darkgray lightblue\n"
    "                  lightgreen lightcyan lightred lightmagenta yellow white);\n"
    "                  default black on white\n"
    "  --              the words after it are names, even when they start with -\n"
    "\n"
    "Exit status: 0 done, 1 failed (the file and the reason are given), 2 usage error.\n";

// Follows the usage text on the same stream, taking its rows from the format table, so a format
// added there shows up in the help without an edit here. A dash stands in for r or w when the
// format cannot be read or written.
void list_formats(FILE* out) {
  std::fputs("\nFormats (name, extensions, read/write):\n", out);
  for (const FORMAT& f : FORMAT_TABLE())
    std::fprintf(out, "  %-8s %-22s %s%s  %s\n", f.name, f.extensions, f.read ? "r" : "-", f.write ? "w" : "-",
                 f.summary);
}

// Gives back USAGE so that a caller can report and leave in one return statement; fail does the
// same with FAILED.
int usage_error(const std::string& message) {
  std::fprintf(stderr, "pxt: %s\nTry 'pxt --help'.\n", message.c_str());
  return USAGE;
}

// Accepts plain decimal digits only: a sign, a space or a trailing letter fails. On failure *value
// is left untouched, so a default survives and parse_colour can go on to try names.
bool parse_int(std::string_view s, int lo, int hi, int* value) {
  // At most nine digits keeps v within 999999999, which fits a 32-bit int, so the sum below cannot
  // overflow. Leading zeros count towards the nine.
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return false;
  *value = v;
  return true;
}

// The position is the colour index, in the same order as the palette in picture.cpp: lightred is
// entry 12 in both. Reordering one without the other would make names draw the wrong colour.
constexpr const char* COLOUR_NAMES[16] = {"black",    "blue",      "green",     "cyan",
                                          "red",      "magenta",   "brown",     "lightgray",
                                          "darkgray", "lightblue", "lightgreen", "lightcyan",
                                          "lightred", "lightmagenta", "yellow", "white"};

// Numbers are tried first, then exact lower-case names, so 12 and lightred both give 12. A number
// out of range, such as 16, matches no name and fails.
bool parse_colour(std::string_view s, int* value) {
  if (parse_int(s, 0, 15, value)) return true;
  for (int i = 0; i < 16; i++)
    if (s == COLOUR_NAMES[i]) {
      *value = i;
      return true;
    }
  return false;
}

// Which options each command takes.
struct Command {
  const char* name;
  int (*run)(const Options&);
  // main insists on exactly this many, which is what lets a command index args without checking
  // its size.
  int words;            // words it needs after the command
  // Also decides whether -o is compulsory: main demands an output from every command that lists
  // it.
  const char* options;  // the options it takes, space-separated
};
constexpr Command COMMANDS[] = {
    {"convert", convert, 2, "--from --to --size --cell --name --chars"},
    {"info", info, 1, "--from --size --cell --chars --list"},
    {"render", render, 2, "--from --size --cell -o --scale --fg --bg"},
    {"sheet", sheet, 1, "--from --size --cell -o --scale --chars"},
};

// Compares whole words, so --c does not match --cell. The last word has no space after it: find
// gives npos, substr then takes the rest, and the loop ends.
bool takes(const Command& c, std::string_view option) {
  std::string_view list = c.options;
  while (!list.empty()) {
    const size_t space = list.find(' ');
    if (list.substr(0, space) == option) return true;
    if (space == std::string_view::npos) break;
    list.remove_prefix(space + 1);
  }
  return false;
}

// Expects an option that takes() has already accepted for the command, and never sees --list,
// which main handles because it has no value. Returns OK, or USAGE once the error has been
// reported.
int set_option(Options* o, std::string_view opt, std::string_view value) {
  if (opt == "--from" || opt == "--to") {
    const FORMAT* f = FORMAT_NAMED(value);
    if (!f) return usage_error("no format named '" + std::string(value) + "' (see pxt --help)");
    (opt == "--from" ? o->from : o->to) = f;
  } else if (opt == "--size") {
    if (!parse_int(value, 1, 1000, &o->format.size_px)) return usage_error("--size takes a pixel size, 1 to 1000");
  } else if (opt == "--cell") {
    // Splits at the first x: 8x16 gives width 8 and height 16. A second x lands in the height part
    // and fails there as a non-digit.
    const size_t x = value.find('x');
    if (x == std::string_view::npos || !parse_int(value.substr(0, x), 1, 64, &o->format.cell_w) ||
        !parse_int(value.substr(x + 1), 1, 48, &o->format.cell_h))
      return usage_error("--cell takes WxH, W 1 to 64 and H 1 to 48");
  } else if (opt == "--name") {
    o->format.name = value;
  } else if (opt == "--chars") {
    std::string error;
    if (PARSE_CHARS(value, &o->chars, &error) != 0) return usage_error("--chars: " + error);
    // Recorded apart from the set itself, since read_whole narrows the font only when this flag is
    // on.
    o->chars_given = true;
  } else if (opt == "-o") {
    o->out = value;
  } else if (opt == "--scale") {
    // Everything not matched above falls into the colour branch below, so a new option needs its
    // own branch before it.
    if (!parse_int(value, 1, 16, &o->scale)) return usage_error("--scale takes 1 to 16");
  } else if (!parse_colour(value, opt == "--fg" ? &o->fg : &o->bg)) {
    return usage_error(std::string(opt) + " takes a colour, 0 to 15 or a name");
  }
  return OK;
}

}  // namespace

int fail(const std::string& message) {
  std::fprintf(stderr, "pxt: %s\n", message.c_str());
  return FAILED;
}

// Compares device and inode after following links, so a symbolic or hard link to the input counts
// as the same file. If either path cannot be examined, as with an output not yet created, the
// answer is false.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int read_whole(const std::string& path, const Options& o, FONT* font, const FORMAT** found) {
  std::string error;
  // Works on a copy because the shared options are const and the input path has to travel with
  // them to the reader.
  FORMAT_OPTIONS options = o.format;
  options.input = path;
  if (FONT_READ(path.c_str(), o.from, options, font, found, &error) != 0) return fail(error);
  // Narrowing happens after the whole font is read, so every command that reads through here sees
  // the same selection.
  if (o.chars_given) *font = SELECT_CODES(*font, o.chars);
  return OK;
}

}  // namespace pxt_tool

// The font layer's fatal exit, which each program defines: the editor's rescues
// the font being edited; pxt has none (it never loads through LOAD_PXT).
void ERROR(const char* s) {
  // The text goes out exactly as given, with no prefix or newline added, and the process ends with
  // the same status as an ordinary failure.
  std::fputs(s, stderr);
  std::exit(pxt_tool::FAILED);
}

int main(int argc, char** argv) {
  using namespace pxt_tool;
  if (argc < 2) return usage_error("a command is needed: convert, info, render or sheet");
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") {
    std::fputs(USAGE_TEXT, stdout);
    list_formats(stdout);
    return OK;
  }
  if (first == "--version") {
    std::printf("pxt %s\n", PXT_EDIT_VERSION);
    return OK;
  }
  const Command* command = nullptr;
  for (const Command& c : COMMANDS)
    if (first == c.name) command = &c;
  if (!command) return usage_error("unknown command '" + std::string(first) + "'");

  Options o;
  bool names_only = false;
  for (int i = 2; i < argc; i++) {
    std::string_view a = argv[i];
    // A lone - is a name, which render takes as standard input for its text. The empty test must
    // come before a[0], as an empty word has no first character.
    if (names_only || a == "-" || a.empty() || a[0] != '-') {
      o.args.emplace_back(a);
      continue;
    }
    if (a == "--") {
      names_only = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      std::fputs(USAGE_TEXT, stdout);
      list_formats(stdout);
      return OK;
    }
    std::string_view value;
    bool inline_value = false;
    // Only long options split at =, and only at the first one: --name=a=b gives the value a=b.
    // With -o the file is always the next word.
    if (const size_t eq = a.find('='); a.starts_with("--") && eq != std::string_view::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      inline_value = true;
    }
    if (!takes(*command, a)) return usage_error(std::string(command->name) + " takes no option " + std::string(a));
    if (a == "--list") {
      if (inline_value) return usage_error("--list takes no value");
      o.list = true;
      continue;
    }
    if (!inline_value) {
      if (i + 1 >= argc) return usage_error(std::string(a) + " needs a value");
      // The next word is taken whatever it looks like, so a value may begin with a dash; advancing
      // i keeps it from being read again as a name or option.
      value = argv[++i];
    }
    if (const int rv = set_option(&o, a, value); rv != OK) return rv;
  }
  // Checked before the command runs because commands read args[0] and, where two words are
  // required, args[1] directly.
  if (int(o.args.size()) != command->words)
    return usage_error(std::string(command->name) + " takes " + std::to_string(command->words) +
                       (command->words == 1 ? " name" : " names") + ", not " + std::to_string(o.args.size()));
  if (takes(*command, "-o") && o.out.empty()) return usage_error(std::string(command->name) + " needs -o OUT.png");
  return command->run(o);
}
