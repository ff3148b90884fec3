// The library walk on arbitrary library bytes: entry search, reading entries,
// and LOAD_FONT's reading and checking of the font (without its fatal exit).
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "resources/pxr.h"

namespace {

// The input as a file the lookup can be pointed at.
struct MemFile {
  int fd = memfd_create("pxr_walk", MFD_CLOEXEC);
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  MemFile(const uint8_t* data, size_t size) {
    for (size_t done = 0; fd >= 0 && done < size;) {
      const ssize_t n = write(fd, data + done, size - done);
      if (n <= 0) break;
      done += size_t(n);
    }
  }
  ~MemFile() {
    if (fd >= 0) close(fd);
  }
};

void read_entry(const char* name, int handle) {
  const long size = PXR_FILESIZE(name, handle);
  if (size <= 0) return;
  static std::vector<uint8_t> buf(1 << 16);
  long left = size;
  while (left > 0) {
    const size_t n = size_t(std::min<long>(left, long(buf.size())));
    if (PXR_READNEXT(buf.data(), n, handle) != 0) break;
    left -= long(n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemFile file(data, size);
  if (file.fd < 0) return 0;
  setenv("PXT_EDIT_PXR", file.path.c_str(), 1);

  // The first header's own name, as found in the input, and names the program asks for.
  char own[PXR_NAME_SIZE + 1] = {};
  std::memcpy(own, data, std::min<size_t>(size, PXR_NAME_SIZE));
  const char* names[] = {own, "clasic08.pxt", "ctrl_2.ppr", "view.pcx", "", "ABCDEFGHIJKLMNOP"};

  const int handle = PXR_OPEN("PXT_EDIT.PXR");
  if (handle != 0) {
    for (const char* n : names) read_entry(n, handle);
    PXR_CLOSE(handle);
  }
  for (const char* n : {static_cast<const char*>(own), "clasic08.pxt"}) {
    unsigned char* font = nullptr;
    size_t length = 0;
    if (READ_FONT_ENTRY(n, &font, &length) == nullptr) {
      // A font that passed the check: its records must lie inside it.
      const size_t record = size_t(font[0]) * font[1];
      if (PXT_HEAD_SIZE + PXT_CHARS * record > length) std::abort();
      std::free(font);
    }
  }
  return 0;
}
