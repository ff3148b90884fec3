// The help screen (F1): the mouse, every key and where the font goes, on a
// screen of its own in the manner of the view; any key or click goes back to
// the editor as it was.
#include "editor/editor.h"
#include "screen/px.h"

#include <string>

namespace {

constexpr int BACKING_PAGE = 8;  // the page the views keep the editor's screen on
constexpr int WINDOW_LEFT = 24, WINDOW_TOP = 20, WINDOW_X_DIST = 588, WINDOW_Y_DIST = 416;
constexpr int TEXT_LEFT = 36, DOES_LEFT = 156, FIRST_LINE = 28;

struct LINE {
  int color;         // of the key's words
  const char* what;  // a heading when does is empty
  const char* does;
};

// Colours as the editor's own: yellow headings, green keys, white words.
constexpr int HEADING = 14, KEY = 10, WORDS = 15;

constexpr LINE LINES[] = {
    {HEADING, "PXT_EDIT: the mouse and the keys", ""},
    {HEADING, "", ""},
    {HEADING, "Left button", ""},
    {KEY, "  on the grid", "press on a clear cell and drag to paint, on a set cell to erase"},
    {KEY, "  on the rulers", "drag the width markers below the grid, the height markers left of it"},
    {KEY, "  on the panel", "prev, next, view all characters, pick one from the chart, exit"},
    {KEY, "Right button", "gives the pointer readout its white back"},
    {HEADING, "", ""},
    {HEADING, "Keys", ""},
    {KEY, "  a character", "edit that character (codes 32 to 127)"},
    {KEY, "  Ctrl+Z  Ctrl+Y", "undo, redo a step"},
    {KEY, "  Ctrl+C  Ctrl+V", "copy the character, paste it over the one being edited"},
    {KEY, "  Ctrl+X", "cut: copy the character, then clear it"},
    {KEY, "  Del", "clear the character"},
    {KEY, "  arrow keys", "shift its ink one pixel (not off the grid)"},
    {KEY, "  Ctrl+R  Ctrl+U", "mirror it left to right within its width, upside down within its height"},
    {KEY, "  Ctrl+N", "invert it within its box"},
    {KEY, "  F1", "this screen"},
    {KEY, "  F2", "the preview strip of sample text below the grid, on and off"},
    {KEY, "  F3", "continuous strokes on and off: a fast drag leaves no gap"},
    {KEY, "  Ctrl+S", "write the font now and go on editing"},
    {KEY, "  Esc", "write the font and end (so does the exit button)"},
    {KEY, "  Ctrl+Q twice", "end without writing the font (within two seconds)"},
    {KEY, "  Alt+Enter", "full screen on and off"},
    {HEADING, "", ""},
};

void print_at(int x, int y, int color, const std::string& s) {
  PX_SETCOLOR(color);
  PX_MOVE(x, y);
  PXT_PRINT(s.data(), int(s.size()));
}

}  // namespace

void SHOW_KEYS(const char* output) {
  // Without a page to keep the editor's screen on, there is nothing to come back to.
  if (CREATE_PAGE(BACKING_PAGE) != 0) return;
  const int old_color = PX_GETCOLOR();
  PX_MOUSEVIS(0);
  PX_COPYPAGE(0, BACKING_PAGE);
  PX_SETCOLOR(1);
  PX_RECT(0, 639, 0, 479);
  OPEN_WINDOW(WINDOW_LEFT, WINDOW_TOP, WINDOW_X_DIST, WINDOW_Y_DIST, 2);
  PX_SETCOLOR(8);
  PX_RECT(WINDOW_LEFT, WINDOW_LEFT + WINDOW_X_DIST, WINDOW_TOP, WINDOW_TOP + WINDOW_Y_DIST);
  PXT_JUSTIFY(-1, 1);
  const int line = PXT_HEIGHT("Ay", 2) + PXT_DROP() + 4;
  int y = FIRST_LINE;
  for (const LINE& l : LINES) {
    print_at(TEXT_LEFT, y, l.color, l.what);
    print_at(DOES_LEFT, y, WORDS, l.does);
    y += line;
  }
  // PXT_PRINT takes 128 bytes: a long name is shown by its end.
  std::string name = output ? output : "a.out";
  if (name.size() > 80) name = "..." + name.substr(name.size() - 77);
  print_at(TEXT_LEFT, y, HEADING, "The font is written to");
  print_at(DOES_LEFT, y, WORDS, name);
  y += line;
  print_at(DOES_LEFT, y, WORDS, "only the pixels inside each character's box (the green markers)");
  PX_SETCOLOR(14);
  PX_MOVE(512, 456);
  PXT_JUSTIFY(0, 0);
  PXT_PRINT("Press any key to continue", 25);
  WAIT_FOR_KEY();
  PX_ERASE();
  PX_COPYPAGE(BACKING_PAGE, 0);
  PX_FREEPAGE(BACKING_PAGE);
  PX_SETCOLOR(old_color);
  PX_MOUSEVIS(1);
}
