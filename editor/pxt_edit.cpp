// The editor's entry point and main loop.
#include "editor/editor.h"
#include "formats/formats.h"
#include "screen/px.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

char EDIT_CHAR = 65;
int DIRTY = 0;
int EXIT_FLAG = 0;
int OLD_MODE = 3;
unsigned char* SYSTEM_FONT = nullptr;
int OLD_X_POS = 1, OLD_Y_POS = 1;
int HORZ_STATE = 0, VERT_STATE = 0;
int OTHER_MARKER = 0, OTHER_COLOR = 0;

namespace {

constexpr unsigned char ESC = 27;
constexpr unsigned char SCAN_PGUP = 0x49, SCAN_PGDN = 0x51, SCAN_CTRL_PGUP = 0x84, SCAN_CTRL_PGDN = 0x76;
constexpr int MOST_PIXELS = 255;  // the largest --size; what the grid cannot hold is refused on opening
constexpr int SHAPE_NONE = 0, SHAPE_GUNSIGHT = 1, SHAPE_DEFAULT = 2;

constexpr const char* USAGE_LINES =
    "Usage: pxt_edit [input [output]]\n"
    "       pxt_edit -- input [output]     (names that start with a dash)\n"
    "       pxt_edit -i | --in-place FONT\n"
    "       pxt_edit --size PIXELS ...     (a scalable face at that size)\n"
    "       pxt_edit -h | --help | --version\n";

constexpr const char* USAGE_TEXT =
    "\n"
    "Edits a bitmap font: a PXT font's 96 characters (codes 32 to 127), or every\n"
    "glyph of a BDF, PCF, PSF, .hex, yaff or other font that pxt reads (see pxt\n"
    "--help). The input is read at start; when none is named, or it cannot be\n"
    "opened, a blank font is made. Where the font is written at the end:\n"
    "  input output     to output, in the format its name says (PXT without one)\n"
    "  a PXT input      to a.out in the current folder, as always\n"
    "  another format   back into the input, in its own format and variant; an\n"
    "                   outline or Windows font beside it as NAME-edited.bdf\n"
    "  -i, --in-place   back into FONT, whatever its format, PXT included\n"
    "A font opened in place (the last two) is not rewritten when the run changed\n"
    "nothing. --size opens a scalable face at that many pixels (or picks the face\n"
    "of that height of a .fon). Only the pixels inside each character's height,\n"
    "and its width rounded up to whole bytes, are saved; a glyph's ink that the\n"
    "grid cannot show is kept.\n"
    "\n"
    "Put -- before a name that starts with a dash. -h, --help and --version answer\n"
    "wherever they stand before it, and nothing is read or written; any other\n"
    "word starting with a dash is refused (status 2). With more than two names the\n"
    "ones after the input are ignored, and standard error says so. An output that\n"
    "cannot be written is named on standard error at start-up. What a font's\n"
    "first page had to cut to show on the grid is listed first.\n"
    "\n"
    "Option:\n"
    "  --preview TEXT   the sample text of the preview strip (F2); it may come\n"
    "                   anywhere before --, and is not counted as a name\n"
    "\n"
    "Environment:\n"
    "  PXT_EDIT_PXR     the resource library to use (default: PXT_EDIT.PXR in the\n"
    "                   current folder, then beside the program, then in\n"
    "                   ../share/pxt_edit beside it, then the data folder)\n"
    "  PXT_EDIT_SCRIPT  run without a window, driven by the commands of this script\n"
    "\n"
    "Mouse (left button):\n"
    "  grid             press on a clear cell and drag to paint, on a set cell to erase\n"
    "  rulers           drag the width markers below the grid, the height, maximum\n"
    "                   height and drop markers left of it\n"
    "  control panel    prev and next character, view all characters, pick one from\n"
    "                   the chart, exit (writes the font)\n"
    "Mouse (right button): gives the pointer readout its white back.\n"
    "\n"
    "Keys:\n"
    "  a character      edit that character, any character the keyboard types,\n"
    "                   on whatever page it stands\n"
    "  PgDn, PgUp       the next or previous page of 96 codes (page n holds 32 + 96n\n"
    "                   to 127 + 96n); the character moves to the same place\n"
    "  Ctrl+PgDn/PgUp   the next or previous page that holds a glyph\n"
    "  mouse wheel      the previous or next character, as prev and next\n"
    "  Ctrl+Z, Ctrl+Y   undo, redo: a paint drag, a marker drag, a paste or a\n"
    "                   transform at a time, on any page\n"
    "  Ctrl+S           write the font now and go on editing\n"
    "  Ctrl+C, Ctrl+V   copy the character (its cell, width and height), paste it\n"
    "                   over the character being edited\n"
    "  Ctrl+X           cut: copy the character, then clear it\n"
    "  Del              clear the character\n"
    "  arrow keys       shift the character's ink one pixel (a shift that would\n"
    "                   push ink off the 64 by 48 grid does nothing)\n"
    "  Ctrl+R, Ctrl+U   mirror left to right within its width, turn upside down\n"
    "                   within its height\n"
    "  Ctrl+N           invert the character within its box\n"
    "  F1               the help screen: the mouse, the keys, where the font goes\n"
    "  F2               the preview strip below the grid on and off: the sample\n"
    "                   text (--preview TEXT, default a pangram and the digits)\n"
    "                   as the saved font draws it, edits on the grid included\n"
    "  F3               continuous strokes on and off: a drag also paints the\n"
    "                   cells between two pointer readings, so it leaves no gap\n"
    "  Esc              write the font and end\n"
    "  Ctrl+Q twice     within two seconds: end without writing the font (the\n"
    "                   output stays as it was; the title says so after the first)\n"
    "  Alt+Enter        full screen on and off\n"
    "Every transform and the preview work on the character being edited, and each\n"
    "transform is one step to undo. At every save, pixels that lie outside their\n"
    "character's box, and so are not written, are counted on standard error.\n"
    "\n"
    "The window opens at the largest whole scale of 640 by 480 that fits the\n"
    "desktop; a resized window keeps whole-scale pixels, with a border around\n"
    "them. The window's title names the output, with a * while edits are not yet\n"
    "written, and what is on in brackets (preview, continuous strokes). Closing\n"
    "the window ends the run as the exit button does; so do SIGINT, SIGTERM and\n"
    "SIGHUP. SIGQUIT, SIGUSR1 and SIGUSR2 first keep the font\n"
    "in OUTPUT.rescue, as do SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU and SIGPWR;\n"
    "SIGPIPE is ignored.\n";

// The words on the command line after the options: at most the input and output names.
struct CommandLine {
  enum Action { RUN, HELP, VERSION, BAD_OPTION } action = RUN;
  std::vector<char*> names;
  const char* bad = nullptr;  // the unknown option, or the option whose value is missing or wrong
  const char* why = nullptr;  // what is wrong with the option's value; nullptr: an unknown option
  int size_px = 0;            // --size: the pixel size a scalable face is opened at
  char* in_place = nullptr;   // -i, --in-place: the font edited and written back
};

// The value of an option: the next word, or what follows '=' in --name=VALUE.
char* option_value(int argc, char** argv, int* i, std::string_view word, std::string_view name) {
  if (word.size() > name.size() && word[name.size()] == '=') return argv[*i] + name.size() + 1;
  if (word != name || *i + 1 >= argc) return nullptr;
  return argv[++*i];
}

// Before "--", -h, --help and --version answer at once wherever they stand, the
// first option met deciding, so "pxt_edit --help myfont.pxt" never writes over
// myfont.pxt; any other word that starts with a dash is an unknown option. "-"
// alone is a name.
CommandLine read_command_line(int argc, char** argv) {
  CommandLine c;
  bool options_end = false;
  for (int i = 1; i < argc; i++) {
    const std::string_view word = argv[i];
    if (!options_end && word == "--") {
      options_end = true;
      continue;
    }
    if (options_end || word.size() < 2 || word[0] != '-') {
      c.names.push_back(argv[i]);
      continue;
    }
    if (word == "--size" || word.starts_with("--size=")) {
      const char* v = option_value(argc, argv, &i, word, "--size");
      c.size_px = v ? std::atoi(v) : 0;
      if (!v || c.size_px < 1 || c.size_px > MOST_PIXELS || std::to_string(c.size_px) != v) {
        c.action = CommandLine::BAD_OPTION;
        c.bad = argv[i];
        c.why = "--size takes a pixel size from 1 to 255:";
        return c;
      }
      continue;
    }
    if (word == "-i" || word == "--in-place" || word.starts_with("--in-place=")) {
      c.in_place = option_value(argc, argv, &i, word, word == "-i" ? "-i" : "--in-place");
      if (!c.in_place || !*c.in_place) {
        c.action = CommandLine::BAD_OPTION;
        c.bad = argv[i];
        c.why = "this option needs a font file:";
        return c;
      }
      continue;
    }
    if (word == "-h" || word == "--help") {
      c.action = CommandLine::HELP;
    } else if (word == "--version") {
      c.action = CommandLine::VERSION;
    } else {
      c.action = CommandLine::BAD_OPTION;
      c.bad = argv[i];
    }
    return c;
  }
  return c;
}

constexpr std::string_view PREVIEW_OPTION = "--preview";

// Takes "--preview TEXT" (or "--preview=TEXT") out of the words before "--",
// giving TEXT to the preview strip; argc counts what is left. A last --preview
// without its text stays, for the command line to refuse unless an option
// before it answers.
void take_preview_option(int& argc, char** argv) {
  constexpr std::string_view OPTION = PREVIEW_OPTION;
  int kept = 1;
  bool options_end = false;
  for (int i = 1; i < argc; i++) {
    const std::string_view word = argv[i];
    if (word == "--") options_end = true;
    if (!options_end && word == OPTION && i + 1 < argc) {
      PREVIEW_SET_TEXT(argv[++i]);
      continue;
    }
    if (!options_end && word.substr(0, OPTION.size() + 1) == "--preview=") {
      PREVIEW_SET_TEXT(argv[i] + OPTION.size() + 1);
      continue;
    }
    argv[kept++] = argv[i];
  }
  if (kept < argc) argv[kept] = nullptr;
  argc = kept;
}

// Why the input gave no font: the system's reason when it did not open, else
// what it is (a folder, pipe or device opens, but is no font).
const char* not_loaded_reason(const char* filename, int error) {
  if (error != 0) return std::strerror(error);
  struct stat st {};
  if (stat(filename, &st) == 0 && S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  return "Not a regular file";
}

// With more than two names only the first is read and a.out is written, as
// always; the user is told which names that passes over.
void warn_ignored_names(const std::vector<char*>& names, const char* output) {
  if (names.size() <= 2) return;
  std::string ignored;
  for (size_t i = 1; i < names.size(); i++) ignored += (i > 1 ? ", " : "") + std::string(names[i]);
  std::fprintf(stderr, "pxt_edit: more than two names, so %s are ignored; the font will be written to %s\n",
               ignored.c_str(), output);
}

// An output that cannot be written is found before the work, not after it: said
// in the save's own words; the run goes on and ends as it always did.
void warn_unwritable(const char* output) {
  if (PXT_WRITE_PROBE(output) == PXT_WRITE_OK) return;
  std::fprintf(stderr, "Unable to create output file\n%s: %s\n", output, PXT_WRITE_REASON());
}

// Where a run writes, and in which format (nullptr: the PXT working buffer as
// the system writes it). in_place: the file the font came from, written only
// when the run changed it or saved on purpose.
struct OUTPUT {
  std::string path;
  const FORMAT* format = nullptr;
  bool in_place = false;
  bool beside = false;  // the input's format cannot be written: a BDF beside it
};

OUTPUT output_of(const CommandLine& command, const std::vector<char*>& names, const FORMAT* source) {
  OUTPUT out;
  // An outline face is never replaced by the pixels it was opened at.
  const bool back = source && source->write && !source->scalable;
  const auto by_name = [](const std::string& path) {
    const FORMAT* f = FORMAT_WRITER_FOR(path);
    return f && std::strcmp(f->name, "pxt") != 0 ? f : nullptr;  // PXT goes through the system's own save
  };
  if (command.in_place) {
    out.path = command.in_place;
    out.in_place = true;
    out.format = back ? WHOLE_VARIANT(source) : source ? FORMAT_NAMED("bdf") : by_name(out.path);
    if (source && !back) out.in_place = false, out.beside = true;
  } else if (names.size() == 2) {
    // The second name counts only when it is the last one.
    out.path = names[1];
    out.format = by_name(out.path);
  } else if (names.size() == 1 && source) {
    out.path = names[0];
    out.format = back ? WHOLE_VARIANT(source) : FORMAT_NAMED("bdf");
    out.in_place = back;
    out.beside = !back;
  } else {
    out.path = "a.out";
  }
  if (out.beside) {
    // Named after the face (and the size it was opened at), so it says what it is.
    const std::filesystem::path from = out.path;
    std::string name = from.stem().string();
    if (command.size_px > 0) {
      name += '-';
      name += std::to_string(command.size_px);
      name += "px";
    }
    name += "-edited.bdf";
    out.path = (from.parent_path() / name).string();
  }
  return out;
}

// PgUp, PgDn: the previous or next page, the character moving with it to the
// same place; Ctrl+PgUp, Ctrl+PgDn: the previous or next page with a glyph.
bool page_key(unsigned char aux, unsigned char* buffer) {
  int page = -1;
  if (aux == SCAN_PGUP) page = EDIT_PAGE - 1;
  if (aux == SCAN_PGDN) page = EDIT_PAGE + 1;
  if (aux == SCAN_CTRL_PGUP) page = WHOLE_INKED_PAGE(EDIT_PAGE, -1);
  if (aux == SCAN_CTRL_PGDN) page = WHOLE_INKED_PAGE(EDIT_PAGE, 1);
  if (page < 0 || page > WHOLE_LAST_PAGE()) return false;
  WHOLE_GO_PAGE(page, buffer);
  return true;
}

// The mouse wheel steps through the characters of the page as prev and next do.
void step_character(int steps, unsigned char* buffer) {
  const int c = static_cast<unsigned char>(EDIT_CHAR);
  const int to = std::clamp(c + steps, 32, 127);
  if (to == c) return;
  PX_MOUSEVIS(0);
  FOLD_BACK(buffer);
  EDIT_CHAR = static_cast<char>(to);
  SHOW_CHAR(PXT_CELL(buffer, to));
  CHR_STATUS(EDIT_CHAR, buffer);
  WHOLE_NOTE_HIDDEN();
  DISP_BUTT(2, to == 32 ? 2 : 1);  // prev and next show whether they can go on
  DISP_BUTT(6, to == 127 ? 2 : 1);
  PX_MOUSEVIS(1);
}

}  // namespace

int MAIN(int argc, char** argv) {
  take_preview_option(argc, argv);
  const CommandLine command = read_command_line(argc, argv);
  switch (command.action) {
    case CommandLine::HELP:
      std::fputs(USAGE_LINES, stdout);
      std::fputs(USAGE_TEXT, stdout);
      return 0;
    case CommandLine::VERSION:
      std::printf("pxt_edit %s\n", PXT_EDIT_VERSION);
      return 0;
    case CommandLine::BAD_OPTION:
      if (command.bad == PREVIEW_OPTION) {
        std::fprintf(stderr, "pxt_edit: --preview needs a TEXT\n%s", USAGE_LINES);
        return 2;
      }
      if (!command.why)
        std::fprintf(stderr, "pxt_edit: unknown option %s (put -- before a file name that starts with a dash)\n%s",
                     command.bad, USAGE_LINES);
      else
        std::fprintf(stderr, "pxt_edit: %s %s\n%s", command.why, command.bad, USAGE_LINES);
      return 2;
    case CommandLine::RUN: break;
  }
  std::vector<char*> names = command.names;
  if (command.in_place) names.insert(names.begin(), command.in_place);
  // A font of another format is read whole before the window opens, so what
  // its view had to cut is listed where the user sees it; a PXT file goes on as always.
  const FORMAT* source = nullptr;
  std::string open_error;
  const int whole = names.empty() ? 0 : WHOLE_OPEN(names[0], command.size_px, &source, &open_error);
  if (whole < 0) {
    std::fprintf(stderr, "%s\n", open_error.c_str());
    return 1;
  }
  const OUTPUT out = output_of(command, names, whole > 0 ? source : nullptr);
  const char* name = out.path.c_str();
  RESCUE_OUTPUT = name;
  if (!command.in_place) warn_ignored_names(names, name);
  if (out.beside) std::fprintf(stderr, "%s: %s fonts cannot be written back; the edited font goes to %s\n", names[0],
                               source->name, name);
  warn_unwritable(name);
  if (whole > 0 && !out.format) WHOLE_NOTE_PXT_OUTPUT(names[0]);

  INIT_SYSTEM();
  unsigned char* buffer = static_cast<unsigned char*>(std::calloc(PXT_BUFFER_SIZE, 1));
  if (buffer == nullptr) ERROR("Unable to calloc memory\n");

  DISP_GRID();
  DISP_CHAR(56, 60);
  DISP_CTRL();
  DISP_BUTT(0, 2);  // open, save and clip have no action
  DISP_BUTT(4, 2);
  DISP_BUTT(3, 2);
  OPEN_STATUS();

  int rv = 1;
  errno = 0;
  if (!names.empty()) rv = whole > 0 ? WHOLE_LOAD(names[0], buffer) : LOAD_PXT(names[0], buffer);
  if (rv != 0) {
    const int error = errno;
    INIT_BLANK(buffer);  // a file that cannot be opened is no error
    if (!names.empty())
      std::fprintf(stderr, "%s: %s; starting a blank font\n", names[0], not_loaded_reason(names[0], error));
  } else {
    EDIT_DROP = CALC_DROP(buffer);
  }
  RESCUE_BUFFER = buffer;  // from here on a fatal error has edits to keep
  ARM_RESCUE_SIGNALS(name);
  MAX_STATUS();
  WHOLE_START(buffer);
  UNDO_INIT(name);
  if (out.format) UNDO_WHOLE_OUTPUT(out.format);
  TOOLS_INIT(name);

  unsigned char key = 65, aux = 0;  // the first pass opens on A
  unsigned char old_char = 0;       // the last key the keyboard path handled
  uint32_t typed = 0;               // a character beyond ASCII read with the last key
  int old_pos = SHAPE_NONE;
  int x = 0, y = 0, buttons = 0, cnt = 0;
  EDIT_CHAR = static_cast<char>(key);
  PX_MOUSEVIS(1);

  for (;;) {
    PX_WAITFOR(1);
    // A character typed is edited where its page stands: one beyond ASCII on
    // its own page, an ASCII one on page 0 (where the system always edits it).
    if (typed >= 128) {
      WHOLE_GO_PAGE(int((typed - 32) / PXT_CHARS), buffer);
      key = static_cast<unsigned char>(32 + (typed - 32) % PXT_CHARS);
      old_char = 0;
      typed = 0;
    } else if (key >= 32 && key <= 127 && key != old_char && EDIT_PAGE != 0) {
      WHOLE_GO_PAGE(0, buffer);
    }
    if (key >= 32 && key <= 127 && key != old_char) {
      PX_MOUSEVIS(0);
      FOLD_BACK(buffer);  // the edits of the character left behind are kept
      EDIT_CHAR = static_cast<char>(key);
      SHOW_CHAR(PXT_CELL(buffer, key));
      old_char = key;
      CHR_STATUS(EDIT_CHAR, buffer);
      WHOLE_NOTE_HIDDEN();
      PX_MOUSEVIS(1);
    }

    PX_MOUSEPOS(&x, &y, &buttons);
    rv = MOUSE_STATUS(x, y);
    if (rv == 1 && old_pos != SHAPE_GUNSIGHT) {
      PX_MOUSEPTR(GUNSIGHT, GUN_HSX, GUN_HSY);
      old_pos = SHAPE_GUNSIGHT;
    } else if (rv == 2 && old_pos != SHAPE_DEFAULT) {
      PX_MOUSEPTR(DEFAULT_CURSOR, DEFAULT_HSX, DEFAULT_HSY);
      old_pos = SHAPE_DEFAULT;
    }

    // However many presses came in this tick, the last one is handled once.
    PX_MOUSEBUT(1, &cnt, &x, &y);
    const int pressed = cnt >= 1;
    if (pressed) {
      UNDO_BEGIN(buffer);  // a press that changes the font is one step to undo
      MOUSE_DOWN(x, y, buffer);
      UNDO_END(buffer);
    }
    PX_MOUSEBUT(2, &cnt, &x, &y);
    if (cnt >= 1) DO_HELP(x, y);

    PX_INTKEY(&key, &aux);
    typed = PX_INTCHAR() >= 128 ? PX_INTCHAR() : 0;
    // The control keys act at once (the next pass leaves them alone), but not
    // in the pass that ends the run: that font is the one the exit asked for.
    if (EXIT_FLAG != 1 && !PX_CLOSED()) {
      DO_KEY(key, buffer);
      // The same place on another page is another character, which its key may choose.
      if (key == 0 && page_key(aux, buffer)) old_char = 0;
      if (const int wheel = PX_MOUSEWHEEL()) step_character(wheel, buffer);
      DO_TOOL_KEY(key, aux, buffer);
    }
    TOOLS_PASS(pressed);
    PREVIEW_REFRESH();
    if (QUIT_FLAG) break;  // Ctrl+Q twice: the output stays as it is
    // A closed window (or SIGINT, SIGTERM) ends the run as the exit button does.
    if (EXIT_FLAG == 1 || PX_CLOSED()) key = ESC;
    if (key == ESC) break;
  }

  PX_MOUSEVIS(0);
  const bool write = QUIT_FLAG == 0 && (!out.in_place || WHOLE_CHANGED(buffer) || UNDO_SAVED_NOW());
  if (QUIT_FLAG == 0) FOLD_BACK(buffer);
  if (write) std::fputs(OUTSIDE_NOTE(name, out.format ? buffer : WHOLE_PAGE_ZERO(buffer), MAX_X, MAX_Y).c_str(), stderr);
  if (!out.format && write) {
    SAVE_PXT(name, WHOLE_PAGE_ZERO(buffer));
  } else if (write) {
    // A file opened in place is written only when the run changed it or was asked to save.
    std::string why;
    if (WHOLE_SAVE(name, out.format, buffer, &why) != 0) {
      std::fprintf(stderr, "%s\n", why.c_str());
      ERROR("Unable to write the font\n");
    }
  }
  if (write) MARK_SAVED();
  RESCUE_BUFFER = nullptr;
  std::free(buffer);
  std::free(SYSTEM_FONT);  // allocated by LOAD_FONT
  SYSTEM_FONT = nullptr;
  PX_SETMODE(OLD_MODE);
  PX_RESET();
  if (QUIT_FLAG != 0)
    std::printf("Ended without writing %s\n", name);
  else if (write)
    std::printf("Wrote %s\n", name);
  else
    std::printf("%s is unchanged\n", name);
  return 0;
}
