// Undo and redo, copy and paste of a character, saving while the run goes on,
// and the window's title, which marks a font not yet on disk. All of it hangs
// on the control keys; the rest of the editor does not know it is there.
#include "editor/editor.h"
#include "screen/px.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>

namespace {

constexpr unsigned char CTRL_C = 3, CTRL_S = 19, CTRL_V = 22, CTRL_Y = 25, CTRL_Z = 26;
constexpr uint64_t NOWHERE = UINT64_MAX;  // a position no undo or redo can reach

// What one step can change: one character's cell and sizes, and the font-wide values.
struct CHAR_STATE {
  std::array<unsigned char, PXT_CELL_SIZE> cell;
  uint8_t x_size, y_size;
  int max_x, max_y, top_line, drop;
  bool operator==(const CHAR_STATE&) const = default;
};

struct STEP {
  int page;         // the page it stands on
  unsigned char c;  // the character the step changed, 32..127
  CHAR_STATE before, after;
};

// The steps, oldest first: the first `done` are in force, the rest can be redone.
std::deque<STEP> history;
static_assert(sizeof(STEP) * UNDO_STEPS < (1 << 20), "a full history stays under a megabyte");
size_t done = 0;
uint64_t dropped = 0;          // steps let go from the front: dropped + done numbers the state
uint64_t saved_at = 0;         // the state whose font the output file holds
const char* output = "a.out";  // MAIN's output name, as SAVE_PXT gets it
std::string shown_title;
std::string title_note;        // what the tools have on, shown after the name

STEP pending{};                // the state UNDO_BEGIN found
bool pending_open = false;

bool have_copy = false;        // Ctrl+C took a character
std::array<unsigned char, PXT_CELL_SIZE> copy_cell{};
uint8_t copy_x = 0, copy_y = 0;

int edited() { return static_cast<unsigned char>(EDIT_CHAR); }
bool in_font(int c) { return c >= 32 && c <= 127; }
uint64_t position() { return dropped + done; }

CHAR_STATE read_state(unsigned char* buffer, int c) {
  const auto* head = reinterpret_cast<const PXT_HEAD*>(buffer);
  CHAR_STATE s{};
  std::memcpy(s.cell.data(), PXT_CELL(buffer, c), PXT_CELL_SIZE);
  s.x_size = head->x_size[c - 32];
  s.y_size = head->y_size[c - 32];
  s.max_x = MAX_X;
  s.max_y = MAX_Y;
  s.top_line = TOP_LINE;
  s.drop = EDIT_DROP;
  return s;
}

void write_state(unsigned char* buffer, int c, const CHAR_STATE& s) {
  auto* head = reinterpret_cast<PXT_HEAD*>(buffer);
  std::memcpy(PXT_CELL(buffer, c), s.cell.data(), PXT_CELL_SIZE);
  head->x_size[c - 32] = s.x_size;
  head->y_size[c - 32] = s.y_size;
  MAX_X = s.max_x;
  MAX_Y = s.max_y;
  TOP_LINE = s.top_line;
  EDIT_DROP = s.drop;
}

const FORMAT* whole_format = nullptr;  // SAVE_NOW writes the whole font (UNDO_WHOLE_OUTPUT)
bool whole_output = false;
bool saved_by_key = false;             // Ctrl+S wrote the font in this run

void show_title() {
  std::string name = std::filesystem::path(output).filename().string();
  if (name.empty()) name = output;
  std::string title = name + (position() == saved_at ? "" : " *");
  if (EDIT_PAGE != 0) {
    char range[40];
    std::snprintf(range, sizeof range, " - U+%04X..U+%04X", unsigned(32 + 96 * EDIT_PAGE), unsigned(127 + 96 * EDIT_PAGE));
    title += range;
  }
  title += " - PXT_EDIT";
  if (!title_note.empty()) title += " (" + title_note + ")";
  if (title == shown_title) return;
  shown_title = title;
  PX_SETTITLE(title.c_str());
}

void record(const STEP& step) {
  if (step.before == step.after) return;  // nothing changed, nothing to undo
  // A new step takes the place of what could be redone, the saved state among it.
  if (saved_at != NOWHERE && saved_at > position()) saved_at = NOWHERE;
  history.erase(history.begin() + std::ptrdiff_t(done), history.end());
  history.push_back(step);
  done++;
  if (history.size() > UNDO_STEPS) {
    history.pop_front();
    done--;
    dropped++;
  }
  show_title();
}

// Puts state to into character c and shows c as a change of character does;
// the lines of font-wide markers that move are given back to the grid first,
// then every marker is drawn again over them.
void apply(unsigned char* buffer, int page, int c, const CHAR_STATE& to) {
  WHOLE_GO_PAGE(page, buffer);  // a step of another page is undone there
  FOLD_BACK(buffer);
  const CHAR_STATE from = read_state(buffer, c);
  write_state(buffer, c, to);
  PX_MOUSEVIS(0);
  const bool font_wide = from.max_x != to.max_x || from.max_y != to.max_y || from.drop != to.drop;
  if (from.max_x != to.max_x && from.max_x >= 0 && from.max_x <= 64)
    DRAW_V_DASH(GRID_PITCH * from.max_x, from.max_x % 8 == 0 ? 6 : 7);
  if (from.max_y != to.max_y && from.max_y >= 0 && from.max_y <= 48) DRAW_H_DASH(GRID_PITCH * from.max_y, 7);
  if (from.drop != to.drop && from.drop >= 0 && from.drop <= 48) DRAW_H_DASH(GRID_PITCH * from.drop, 7);
  EDIT_CHAR = static_cast<char>(c);
  SHOW_CHAR(PXT_CELL(buffer, c));
  if (font_wide) MAX_STATUS();
  CHR_STATUS(EDIT_CHAR, buffer);
  PX_MOUSEVIS(1);
}

}  // namespace

void UNDO_INIT(const char* output_name) {
  history.clear();
  done = 0;
  dropped = 0;
  saved_at = 0;
  pending_open = false;
  have_copy = false;
  output = output_name ? output_name : "a.out";
  whole_output = false;
  whole_format = nullptr;
  saved_by_key = false;
  shown_title.clear();
  title_note.clear();
  show_title();
}

void UNDO_BEGIN(unsigned char* buffer) {
  pending_open = false;
  if (!buffer || !in_font(edited())) return;
  FOLD_BACK(buffer);
  pending.page = EDIT_PAGE;
  pending.c = static_cast<unsigned char>(edited());
  pending.before = read_state(buffer, pending.c);
  pending_open = true;
}

void UNDO_END(unsigned char* buffer) {
  if (!pending_open || !buffer) return;
  pending_open = false;
  // The press may have gone to another character (prev, next, pick); the grid
  // then holds that one, already folded back by the panel.
  FOLD_BACK(buffer);
  if (EDIT_PAGE != pending.page) return;  // a change of page is no step
  pending.after = read_state(buffer, pending.c);
  record(pending);
}

int UNDO(unsigned char* buffer) {
  if (!buffer || done == 0) return 0;
  const STEP& step = history[done - 1];
  apply(buffer, step.page, step.c, step.before);
  done--;
  show_title();
  return 1;
}

int REDO(unsigned char* buffer) {
  if (!buffer || done == history.size()) return 0;
  const STEP& step = history[done];
  apply(buffer, step.page, step.c, step.after);
  done++;
  show_title();
  return 1;
}

void COPY_CHAR(unsigned char* buffer) {
  if (!buffer || !in_font(edited())) return;
  FOLD_BACK(buffer);
  const auto* head = reinterpret_cast<const PXT_HEAD*>(buffer);
  std::memcpy(copy_cell.data(), PXT_CELL(buffer, edited()), PXT_CELL_SIZE);
  copy_x = head->x_size[edited() - 32];
  copy_y = head->y_size[edited() - 32];
  have_copy = true;
}

void PASTE_CHAR(unsigned char* buffer) {
  if (!buffer || !have_copy || !in_font(edited())) return;
  CHAR_CELL g{};
  g.cell = copy_cell;
  g.x_size = copy_x;
  g.y_size = copy_y;
  WRITE_CHAR(buffer, g);
}

CHAR_CELL READ_CHAR(unsigned char* buffer) {
  CHAR_CELL g{};
  if (!buffer || !in_font(edited())) return g;
  FOLD_BACK(buffer);
  const CHAR_STATE s = read_state(buffer, edited());
  g.cell = s.cell;
  g.x_size = s.x_size;
  g.y_size = s.y_size;
  return g;
}

void WRITE_CHAR(unsigned char* buffer, const CHAR_CELL& g) {
  if (!buffer || !in_font(edited())) return;
  UNDO_BEGIN(buffer);
  CHAR_STATE s = pending.before;
  s.cell = g.cell;
  s.x_size = g.x_size;
  s.y_size = g.y_size;
  apply(buffer, EDIT_PAGE, edited(), s);
  UNDO_END(buffer);
}

int SAVE_NOW(unsigned char* buffer) {
  if (!buffer) return -1;
  FOLD_BACK(buffer);
  std::fputs(OUTSIDE_NOTE(output, whole_output ? buffer : WHOLE_PAGE_ZERO(buffer), MAX_X, MAX_Y).c_str(), stderr);
  if (whole_output) {
    std::string why;
    if (WHOLE_SAVE(output, whole_format, buffer, &why) != 0) {
      std::fprintf(stderr, "Not saved: %s; editing goes on\n", why.c_str());
      return -1;
    }
    MARK_SAVED();
    saved_by_key = true;
    return 0;
  }
  errno = 0;
  const char* problem = PXT_SAVE(output, WHOLE_PAGE_ZERO(buffer), nullptr);
  if (problem) {
    const int why = errno;
    // The message as the end of the run would give it, without its line end.
    const size_t n = std::strcspn(problem, "\n");
    std::fprintf(stderr, "Not saved to %s: %.*s", output, int(n), problem);
    if (why != 0) std::fprintf(stderr, " (%s)", std::strerror(why));
    std::fputs("; editing goes on\n", stderr);
    return -1;
  }
  MARK_SAVED();
  saved_by_key = true;
  return 0;
}

void UNDO_TITLE() { show_title(); }

bool UNDO_SAVED_NOW() { return saved_by_key; }

void UNDO_WHOLE_OUTPUT(const FORMAT* format) {
  whole_output = true;
  whole_format = format;
}

void SET_TITLE_NOTE(const std::string& note) {
  title_note = note;
  show_title();
}

void MARK_SAVED() {
  saved_at = position();
  show_title();
}

void DO_KEY(unsigned char key, unsigned char* buffer) {
  switch (key) {
    case CTRL_Z: UNDO(buffer); break;
    case CTRL_Y: REDO(buffer); break;
    case CTRL_S: SAVE_NOW(buffer); break;
    case CTRL_C: COPY_CHAR(buffer); break;
    case CTRL_V: PASTE_CHAR(buffer); break;
    default: break;  // every other key keeps the meaning it had, or none
  }
}
