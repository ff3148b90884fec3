// The resource library: named entries in one file, and the pictures they hold.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int PXR_HEAD_SIZE = 128;

#pragma pack(push, 1)
struct PXR_ENTRY_HEAD {
  char     name[14];     // upper case, NUL-terminated
  uint8_t  type;         // 1 PCX, 2 PPR one colour per run, 3 PPR two colours per group
  uint8_t  reserved1;
  uint8_t  length[4];    // data bytes after the header, little-endian
  uint8_t  width[2];     // picture width in pixels, little-endian (PPR only)
  uint8_t  reserved2[106];
};
#pragma pack(pop)
static_assert(sizeof(PXR_ENTRY_HEAD) == PXR_HEAD_SIZE, "library entry header is 128 bytes");

constexpr int PXR_NAME_SIZE = 14;   // 13 characters and the NUL

// Working storage shared by the library operations and the picture decoders.
extern PXR_ENTRY_HEAD PXR_HEAD;      // the entry header read last
extern char PXR_NAME[PXR_NAME_SIZE]; // the requested name, upper-cased, NUL-terminated
extern int64_t PXR_LEN;              // data bytes of the found picture entry not yet consumed

// The library file's name as the program spells it ("PXT_EDIT.PXR", any case)
// goes through the lookup: $PXT_EDIT_PXR alone when set, else the current
// directory, beside the executable, ../share/pxt_edit beside the executable's
// folder, the data directory configured at build time.
int  PXR_OPEN(const char* name);                          // handle, 0 when it cannot be opened
// After PXR_OPEN of the library failed: each place tried and why it did not
// serve, a line each ("./PXT_EDIT.PXR: No such file or directory\n").
const char* PXR_OPEN_FAILURE();
long PXR_FILESIZE(const char* name, int handle);          // length; -1 cannot seek; -2 not found
int  PXR_READNEXT(void* buffer, size_t count, int handle);// 0; -1 read error; -2 short read
void PXR_CLOSE(int handle);

// The entry search alone: 0 found (PXR_HEAD holds its header, the file stands
// at its first data byte), -1 cannot seek to the start, -2 not found.
int  PXR_SEARCH(const char* name, int handle);
// Reads up to count bytes, fewer only at the end of the file: bytes read, -1 on a read error.
long PXR_READPART(void* buffer, size_t count, int handle);
// The 32-bit length field and the 16-bit width field of a header.
uint32_t PXR_HEAD_LENGTH(const PXR_ENTRY_HEAD& head);
int      PXR_HEAD_WIDTH(const PXR_ENTRY_HEAD& head);

int PXR_DISPLAY(const char* name, int palette_flag, int handle);  // 0, -1, -2, -3
// Both decoders read no more than PXR_LEN bytes, counting it down.
int PX_DISPLAY_PRF(int handle, int width, int variant);           // always 0
int PX_DISPLAY_PCX(int handle, int palette_flag);                 // 0, or 2 when refused
