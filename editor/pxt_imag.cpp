// The user-interface font and the full-screen pictures, read from the resource library.
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/editor.h"
#include "resources/pxr.h"
#include "screen/px.h"

// Fonts are loaded whole; the bound holds the largest complete PXT font
// (194 + 96 x 255 x 255 bytes) with room to spare.
constexpr size_t FONT_ENTRY_LIMIT = size_t(8) << 20;

// The returned pointer refers to the static string, so it holds only until the next call
// overwrites it.
const char* LIBRARY_MISSING(const char* text) {
  static std::string s;
  s = text;
  s += PXR_OPEN_FAILURE();
  return s.c_str();
}

// Returns nullptr for a font that passes, otherwise the message to show. The length test comes
// first: it keeps the header copy inside the image and the later subtraction from wrapping below
// zero.
const char* CHECK_FONT(const unsigned char* image, size_t length) {
  if (image == nullptr || length < size_t(PXT_HEAD_SIZE))
    return "Damaged font in PXT_EDIT.PXR: shorter than its header.\n";
  PXT_HEAD head;
  std::memcpy(&head, image, sizeof head);
  const size_t record = size_t(head.MAX_X) * head.MAX_Y;
  if (length - PXT_HEAD_SIZE < PXT_CHARS * record)
    return "Damaged font in PXT_EDIT.PXR: its characters run past the end.\n";
  for (int i = 0; i < PXT_CHARS; i++) {
    // A row takes x_size / 8 + 1 bytes, so a 32 by 24 character needs 5 x 24 = 120 bytes, and a
    // width of 8 already needs 2 bytes a row.
    if (size_t(head.x_size[i] / 8 + 1) * head.y_size[i] > record)
      return "Damaged font in PXT_EDIT.PXR: a character does not fit its record.\n";
  }
  return nullptr;
}

// On success the caller owns the malloc'd buffer; on failure *font stays null and *length 0, and
// the result is the message.
const char* READ_FONT_ENTRY(const char* filename, unsigned char** font, size_t* length) {
  *font = nullptr;
  *length = 0;
  const int fp = PXR_OPEN("PXT_EDIT.PXR");
  if (fp == 0) return LIBRARY_MISSING("Unable to open library PXT_EDIT.PXR.\n");
  const long size = PXR_FILESIZE(filename, fp);
  const char* problem = nullptr;
  unsigned char* buffer = nullptr;
  // Negative sizes are sorted out before the casts to size_t below, which would turn them into
  // huge values.
  if (size == -1) {
    problem = "Invalid file handle in load_font.\n";
  } else if (size < 0) {
    problem = "Filename requested not in PXT_EDIT.PXR.\n";
  } else if (size == 0 || size_t(size) > FONT_ENTRY_LIMIT ||
             (buffer = static_cast<unsigned char*>(std::malloc(size_t(size)))) == nullptr) {
    // An empty entry too: there is nothing to hold.
    problem = size_t(size) > FONT_ENTRY_LIMIT
                  ? "Out of memory in load_font.\nThe font entry is larger than any font can be.\n"
                  : "Out of memory in load_font.\n";
  } else {
    const int rv = PXR_READNEXT(buffer, size_t(size), fp);
    if (rv == -1) problem = "Invalid file handle in load_font.\n";
    else if (rv != 0) problem = "Incorrect number of bytes read in load_font.\n";
    else problem = CHECK_FONT(buffer, size_t(size));
  }
  // Reached on success and failure alike once the library is open; buffer is still null if nothing
  // was allocated, which free accepts.
  PXR_CLOSE(fp);
  if (problem != nullptr) {
    std::free(buffer);
    return problem;
  }
  *font = buffer;
  *length = size_t(size);
  return nullptr;
}

unsigned char* LOAD_FONT(const char* filename, unsigned char* handle, size_t* length) {
  unsigned char* font = nullptr;
  size_t got = 0;
  if (const char* problem = READ_FONT_ENTRY(filename, &font, &got)) ERROR(problem);
  if (length != nullptr) *length = got;
  return font;
}
// The screen is copied to page before it is erased, and that page is left allocated, so the
// editor's screen can be brought back from it.
void DISP_PCX(int page, const char* filename) {
  if (CREATE_PAGE(page) != 0) ERROR("Unable to create backing store.\n");
  PX_COPYPAGE(0, page);
  const int handle = PXR_OPEN("pxt_edit.pxr");
  // Tested before the erase, so a failed open is reported with the old picture still up.
  if (handle == 0) ERROR(LIBRARY_MISSING("Unable to open PXT_EDIT.PXR.\n"));
  PX_ERASE();
  PX_MOVE(0, 0);
  const int rv = PXR_DISPLAY(filename, 0, handle);
  // Closed before rv is examined, so neither error leaves the library open.
  PXR_CLOSE(handle);
  if (rv == -1) ERROR("Invalid file handle in disp_pcx.\n");
  if (rv == -2) ERROR("Filename requested not in PXT_EDIT.PXR.\n");
}
