// Font data: PXT font files, the working font buffer, and the text renderer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Layout of the working font buffer: a 194-byte header, then 96 cells of
// 48 rows by 8 bytes, row 0 on top, bit 7 the leftmost pixel.
constexpr int PXT_HEAD_SIZE = 194;
constexpr int PXT_CHARS = 96;
constexpr int PXT_CELL_ROWS = 48;
constexpr int PXT_CELL_ROW_BYTES = 8;
constexpr int PXT_CELL_SIZE = PXT_CELL_ROWS * PXT_CELL_ROW_BYTES;              // 384
constexpr int PXT_BUFFER_SIZE = PXT_HEAD_SIZE + PXT_CHARS * PXT_CELL_SIZE;     // 37058

#pragma pack(push, 1)
struct PXT_HEAD {
  uint8_t MAX_X;        // in a file: bytes per stored row of a record
  uint8_t MAX_Y;        // in a file: rows per record, the font's height
  uint8_t x_size[96];   // width in pixels of code 32 + i
  uint8_t y_size[96];   // height in rows of code 32 + i
};
#pragma pack(pop)
static_assert(sizeof(PXT_HEAD) == PXT_HEAD_SIZE, "PXT_HEAD is 194 bytes on disk");

// First byte of the cell of character code c (32..127).
inline unsigned char* PXT_CELL(unsigned char* font_buffer, int c) {
  return font_buffer + PXT_HEAD_SIZE + (c - 32) * PXT_CELL_SIZE;
}

// Font-wide globals (pixels and rows), set by loading and by the size markers.
extern int MAX_X;      // largest character width in pixels
extern int MAX_Y;      // font height in rows
extern int TOP_LINE;   // always 48 - MAX_Y
extern int EDIT_DROP;  // drop in rows

// The fatal exit of the application; does not return.
[[noreturn]] void ERROR(const char* s);

int  LOAD_PXT(char* filename, unsigned char* font_buffer);  // 0 loaded, 1 cannot be opened
// The line LOAD_PXT gives after its own message for a file it refuses: the
// file's name, its size, and the size a PXT font of its header would have.
std::string PXT_NOT_A_FONT(const char* filename, const unsigned char* bytes, size_t length);
void SAVE_PXT(const char* filename, unsigned char* font_buffer);
// SAVE_PXT without the fatal exit, leaving the buffer as it is: nullptr when the
// file was written, else the message SAVE_PXT ends the run with. *image (if
// non-null) gets the file image, empty when none could be made.
const char* PXT_SAVE(const char* filename, const unsigned char* font_buffer, std::vector<unsigned char>* image);

// Text renderer. The image is a whole PXT file in memory, owned by the caller.
// PXT_DEFINE: slot 1..32; 0 (nothing changed) when all slots are taken, or the
// image is shorter than its header says, or a character's rows overrun its record.
int  PXT_DEFINE(unsigned char* image, size_t length);
// Makes image the current font as PXT_DEFINE would (it is checked and its rows
// reversed in place; the caller keeps it) but in no slot, until PXT_POP_FONT
// gives back the font that was current. 1, or 0 (nothing changed) when the
// image is refused or another font is already pushed.
int  PXT_PUSH_FONT(unsigned char* image, size_t length);
void PXT_POP_FONT();
void PXT_PRINT(const char* s, int n);
int  PXT_WIDTH(const char* s, int n);
int  PXT_HEIGHT(const char* s, int n);
int  PXT_DROP();
void PXT_JUSTIFY(int horizontal, int vertical);

// The pieces loading and saving are built from (pure: no screen, no exit).

// Checks a whole font file image against what the working buffer, a record and
// the renderer can hold. nullptr when it loads whole; else the message to give.
const char* PXT_CHECK(const unsigned char* bytes, size_t length);
// Copies a checked file image into the working buffer (header with bytes 0 and
// 1 set to 8 and 48, rows into the cells). Result: the largest width in
// pixels, or -1 (nothing written) when PXT_CHECK refuses the image.
int PXT_DECODE(const unsigned char* bytes, size_t length, unsigned char* font_buffer);

// How a font of max_x pixels by max_y rows (1..255) is stored: the file's header
// (byte 1 = max_y, byte 0 = max_x/8+1 raised until every character's rows fit,
// up to 255; heights cut where even that is too small), the record size and how
// many characters were cut. Pure and allocation-free, so a signal handler may
// use it; false when max_y is out of range.
struct PXT_LAYOUT {
  PXT_HEAD head;
  int record;  // bytes
  int cut;     // characters cut to their bottom rows
};
bool PXT_PLAN(const unsigned char* font_buffer, int max_x, int max_y, PXT_LAYOUT* layout);
// Fills rec (layout.record bytes) with the record of character index i (0..95).
void PXT_RECORD(const unsigned char* font_buffer, const PXT_LAYOUT& layout, int i, unsigned char* rec);

// The file image of a font of max_x pixels by max_y rows (1..255): header byte
// 1 = max_y, byte 0 = max_x/8+1 raised until every character's rows fit (up to
// 255). *warning (if non-null) gets a note for each character that had to be
// cut to its bottom rows. Empty when max_y is out of range.
std::vector<unsigned char> PXT_ENCODE(const unsigned char* font_buffer, int max_x, int max_y,
                                      std::string* warning);

// Results of PXT_WRITE_SAFELY.
enum {
  PXT_WRITE_OK = 0,
  PXT_WRITE_CREATE = -1,  // the temporary file or the rename failed
  PXT_WRITE_HEADER = -2,  // fewer than the 194 header bytes went out
  PXT_WRITE_SHORT = -3,   // a later write, the flush or the close failed
  PXT_WRITE_EXISTS = -4,  // must_be_new, and the target exists
};
// Writes bytes to filename, never destroying what is there: through a temporary
// file in the same folder (unnamed where the file system allows), synced, then
// renamed over the target, keeping an existing target's permission bits (a new
// file gets 0666 & ~umask). A chain of links is followed to where it points,
// also when it dangles; a loop is refused. A file with several names is written
// in place after a complete copy of ours (.NAME.save-copy, marked as ours) was
// made beside it, so every name sees the new font. An existing target is locked
// (flock, exclusive, waited for) from before the first write to the last sync,
// so saves of ours to one file take turns; a copy left by a save that was cut
// short is dealt with first (PXT_WRITE_RECOVER).
// must_be_new: never replace an existing file, nor write through a link of that
// name. On failure the temporary file is gone and the previous file is as it was.
int PXT_WRITE_SAFELY(const char* filename, const std::vector<unsigned char>& bytes, bool must_be_new);
// The rest of a file too large to hold at once, a piece a call: each call is
// given an empty *piece and puts the next bytes in it; one left empty ends the file.
using PXT_MORE = std::function<void(std::vector<unsigned char>* piece)>;
// Appends every piece of more to *bytes, so the file is whole in memory.
void PXT_GATHER(const PXT_MORE& more, std::vector<unsigned char>* bytes);
// Several files written as one (a font and its picture): every one is made
// ready beside its target first, then each is put in place; when one cannot be
// put, those put before it get their old files back, so all are written or
// none. PXT_WRITE_OK, or the failure with *failed the index of the file it was in.
struct PXT_WRITE_FILE {
  const char* name;
  const std::vector<unsigned char>* bytes;
  const PXT_MORE* more = nullptr;  // what follows bytes, when the file comes in pieces
};
int PXT_WRITE_FILES(const std::vector<PXT_WRITE_FILE>& files, size_t* failed);
// On opening filename: when a save of ours was cut short beside it, says on
// standard error which file is whole, restores filename from the copy when it
// is not whole, and removes the copy (a file of a user's is never touched).
void PXT_WRITE_RECOVER(const char* filename);
// PXT_WRITE_OK when a file could be written at filename now (a temporary one is
// made and dropped beside it), else PXT_WRITE_CREATE.
int PXT_WRITE_PROBE(const char* filename);
// Why the last PXT_WRITE_SAFELY or PXT_WRITE_PROBE failed, as the system says it
// ("No space left on device").
const char* PXT_WRITE_REASON();

// For tests: called at each step of a save; a result other than 0 makes that
// step fail with it as the system's error number.
enum {
  PXT_STEP_WRITE = 1,  // before each write of a file's bytes (the header goes on its own)
  PXT_STEP_PREPARED,   // a file of the save is ready beside its target
  PXT_STEP_PUT,        // before a file is put in place
  PXT_STEP_DONE,       // every file is in place; before what was kept for undoing goes
};
extern int (*PXT_WRITE_HOOK)(int step);

// Empty rows at the bottom of the cell of 'A' in a working buffer (the editor's
// CALC_DROP): a blank 'A' lets the scan run on upward through the cells before
// it, never before the buffer's start, so it gives 48 or more.
int PXT_BUFFER_DROP(const unsigned char* font_buffer);

// For tests: frees every renderer slot and forgets the current font.
void PXT_RESET_FONTS();
