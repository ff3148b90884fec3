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

int  PXR_OPEN(const char* name);                          // handle, 0 when it cannot be opened
long PXR_FILESIZE(const char* name, int handle);          // length; -1 cannot seek; -2 not found
int  PXR_READNEXT(void* buffer, size_t count, int handle);// 0; -1 read error; -2 short read
void PXR_CLOSE(int handle);

int PXR_DISPLAY(const char* name, int palette_flag, int handle);  // 0, -1, -2, -3
int PX_DISPLAY_PRF(int handle, int width, int variant);           // always 0
int PX_DISPLAY_PCX(int handle, int palette_flag);                 // 0, or 2 when refused
