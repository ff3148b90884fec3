// The graphics library's state, shared by its operations and by the backends.
// Only screen/ and screen/backends/ include this; the layers above use px.h.
#pragma once
#include <array>
#include <cstdint>

namespace px {

constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 480;
constexpr int TEXT_MODE = 3;     // the 80 by 25 colour text screen the run starts in
constexpr int GRAPHICS_MODE = 18;
constexpr int KEY_QUEUE = 64;    // keystrokes held before the oldest is dropped

struct Key {
  uint8_t key;         // character code, 0 for an extended key or a character beyond ASCII
  uint8_t aux;         // PC scan code of an extended key
  uint8_t repeat = 0;  // 1 when a held key's repeat made it
  uint32_t code = 0;   // the character typed, as a Unicode code point; 0 for none
};

// The emulated mouse driver: position, limits, counters, visibility, shape.
struct Mouse {
  int present = 0;               // the backend has a mouse (PX_MOUSEINI result)
  int drv = 0;                   // MOUSE_DRV: prepared for the mode in force
  int vis = 0;                   // MOUSE_VIS
  int x = 0, y = 0;              // hot spot position, always within the limits
  int minx = 0, maxx = SCREEN_W - 1, miny = 0, maxy = SCREEN_H - 1;
  int buttons = 0;               // bit 0 left, bit 1 right, bit 2 middle
  int press_count[3] = {}, press_x[3] = {}, press_y[3] = {};
  int release_count[3] = {}, release_x[3] = {}, release_y[3] = {};
  uint16_t masks[32] = {};       // screen mask rows 0..15, pointer mask rows 16..31
  int hot_x = 0, hot_y = 0;
  int wheel = 0;                 // wheel steps not yet read, positive towards the user
};

// A rectangle of the screen, all bounds included.
struct Rect {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool empty() const { return x0 > x1 || y0 > y1; }
};

// What changed in the framebuffer since the backend last took it: a few
// rectangles, merged when more come (a list, not one box, so a cell painted on
// the grid and the readout in a corner do not make the whole screen dirty).
constexpr int DIRTY_RECTS = 8;
struct DirtyRegion {
  std::array<Rect, DIRTY_RECTS> rects{};
  int count = 0;
};

struct Page {
  uint8_t type = 0;              // 0 free, 1 video, 3 expanded, 4 extended, 5 conventional
  uint8_t* data = nullptr;       // SCREEN_W * SCREEN_H colour indices for kinds 3, 4, 5
};

struct State {
  std::array<uint8_t, SCREEN_W * SCREEN_H> fb{};   // colour index of every pixel, row by row
  std::array<uint8_t, 16> palette{};               // palette entry -> colour table entry
  std::array<std::array<uint8_t, 3>, 256> dac{};   // colour table: red, green, blue, 0..63
  int video_mode = TEXT_MODE;
  int x_pos = 0, y_pos = 0;                        // graphics cursor
  int colorindex = 0;                              // as last set, low 8 bits
  int clip_minx = 0, clip_maxx = SCREEN_W - 1, clip_miny = 0, clip_maxy = SCREEN_H - 1;
  Mouse mouse;
  std::array<Key, KEY_QUEUE> keys{};               // ring buffer of keystrokes
  int key_head = 0, key_count = 0;
  uint32_t last_char = 0;                          // code point of the keystroke PX_INTKEY read last
  int key_repeat = 0;                              // the key PX_INTKEY gave last was a repeat
  int closed = 0;                                  // window closed / stop requested
  std::array<Page, 64> pages{};
  int xmsinit = 0, emsinit = 0;
  uint32_t frame_serial = 0;   // bumped by every change of what the display shows
  uint32_t colour_serial = 0;  // bumped by every change of palette or colour table
  DirtyRegion dirty;           // framebuffer pixels changed (the pointer is not in it)
};

extern State g;

// Marks the display as changed, so the backend presents it at its next wait or
// poll: the whole framebuffer, or the rectangle x0..x1, y0..y1 of it (clipped).
void touch();
void touch(int x0, int y0, int x1, int y1);
// Only the pointer changed (position, shape, visibility): no framebuffer pixel did.
inline void touch_pointer() { g.frame_serial++; }
// Hands the dirty rectangles to the caller and starts a fresh region; the count.
int take_dirty(std::array<Rect, DIRTY_RECTS>& out);
// What a backend's present sends: the dirty rectangles, the pointer's old place
// (*shown_pointer, then set to its new one) and its new place, or the whole
// screen when whole. The count of rectangles in out.
constexpr int PRESENT_RECTS = DIRTY_RECTS + 2;
int rects_to_present(std::array<Rect, PRESENT_RECTS>& out, Rect* shown_pointer, bool whole);

// Resets the state for a mode set (cursor, colour, clip, palette, colour table, pages).
void reset_for_mode(int mode);
// The page table after a mode set: the mode's video pages, all others free
// (their memory released), XMSINIT and EMSINIT cleared.
void reset_pages(int mode);

// What the display shows now: colour index per pixel with the pointer composited in.
void compose_indices(uint8_t* out /* SCREEN_W * SCREEN_H */);
// The same for the pixels of r only, at their places in out (SCREEN_W a row).
void compose_indices(uint8_t* out, const Rect& r);
// The screen rectangle the shown pointer covers (clipped; empty when hidden).
Rect pointer_rect();
// The same as 32-bit 0xAARRGGBB pixels, through palette and colour table.
void compose_argb(uint32_t* out, int pitch_pixels);
// The 32-bit colour index i shows through the palette and colour table.
uint32_t shown_argb(int index);
// Level 0..63 to 0..255.
constexpr int level8(int level) { return (level * 255 + 31) / 63; }

}  // namespace px

// Notifications from the backend into the library (the outside world's side).
void px_mouse_moved(int x, int y);            // the mouse put the pointer at (x, y); clamped
void px_button_changed(int button, int down); // button 0 left, 1 right, 2 middle
void px_key_typed(uint8_t key, uint8_t aux, bool repeat = false);  // repeat: of a held key
// A character typed (Unicode): printable ASCII becomes its key as px_key_typed
// gives it; any other character a keystroke of key 0 that only PX_INTCHAR tells.
void px_char_typed(uint32_t code);
void px_wheel_moved(int steps);               // positive: towards the user (scrolling down)
void px_close_requested();                    // window closed, SIGINT or SIGTERM
void px_display_refused(const char* reason);  // why no window can be opened, for PX_TESTMODE_WHY
