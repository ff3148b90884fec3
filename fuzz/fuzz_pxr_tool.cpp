// The library tool's parsers on arbitrary bytes. The first byte picks the
// parser, the rest is its input:
//   0 library walk, name search and printable names
//   1 manifest          2 font text (its output must pass the font check)
//   3 PXT font check (what it accepts the editor's loader must accept too)
//   4 PNG picture, and the PPR2, PPR3 and PCX encodings of one that decodes
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "font/pxt.h"
#include "tools/pxr/pxr_tool.h"

namespace {

// One file for the inputs that the tool reads by path, rewritten for each input.
struct InputFile {
  int fd = memfd_create("pxr_tool", MFD_CLOEXEC);
  std::string path = "/proc/self/fd/" + std::to_string(fd);

  bool hold(const uint8_t* data, size_t size) {
    if (fd < 0 || ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) return false;
    for (size_t done = 0; done < size;) {
      const ssize_t n = write(fd, data + done, size - done);
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
};

InputFile& input_file() {
  static InputFile f;
  return f;
}

void walk(const pxr::Bytes& bytes) {
  std::vector<pxr::Entry> entries;
  std::string err;
  const bool whole = pxr::walk_library(bytes, entries, err);
  if (!whole && err.empty()) std::abort();
  for (const pxr::Entry& e : entries) {
    if (e.data_offset > bytes.size() || e.length > bytes.size() - e.data_offset) std::abort();
    (void)pxr::printable_name(e.name);
    const int found = pxr::find_entry(entries, e.name);
    if (found >= 0 && pxr::request_name(entries[size_t(found)].name) != pxr::request_name(e.name)) std::abort();
  }
  for (const char* name : {"clasic08.pxt", "ctrl_2.ppr", "view.pcx", "", "ABCDEFGHIJKLMN"}) {
    const int found = pxr::find_entry(entries, name);
    if (found >= int(entries.size())) std::abort();
  }
}

void manifest(const uint8_t* data, size_t size) {
  if (!input_file().hold(data, size)) return;
  std::vector<pxr::ManifestItem> items;
  std::string err;
  if (pxr::read_manifest(input_file().path, items, err)) {
    for (const auto& item : items)
      if (item.name.empty() || item.name.size() > size_t(pxr::NAME_MAX_CHARS) || item.source.empty()) std::abort();
  } else if (err.empty()) {
    std::abort();
  }
}

void font_text(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  pxr::Bytes pxt;
  std::string err;
  if (!pxr::compile_font_text(text, pxt, err)) return;
  // A compiled font goes into the library unchecked only if the check agrees.
  if (!pxr::check_pxt(pxt, err)) std::abort();
  if (PXT_CHECK(pxt.data(), pxt.size()) != nullptr) std::abort();
}

void pxt_font(const pxr::Bytes& bytes) {
  std::string err;
  if (!pxr::check_pxt(bytes, err)) return;
  // The tool must never put a font in a library that the editor refuses at start.
  if (PXT_CHECK(bytes.data(), bytes.size()) != nullptr) std::abort();
}

// Total pixels the runs of a PPR2 or PPR3 entry cover.
size_t run_pixels(const pxr::Bytes& b, int type) {
  size_t total = 0;
  if (type == pxr::TYPE_PPR2) {
    for (size_t i = 0; i + 1 < b.size(); i += 2) total += b[i + 1];
  } else {
    for (size_t i = 0; i + 1 < b.size(); i += 3) total += b[i + 1] + (i + 2 < b.size() ? b[i + 2] : 0);
  }
  return total;
}

void picture(const uint8_t* data, size_t size) {
  if (!input_file().hold(data, size)) return;
  pxr::Picture pic;
  std::string err;
  if (!pxr::read_png_picture(input_file().path, pic, err)) {
    if (err.empty()) std::abort();
    return;
  }
  if (pic.width < 1 || pic.height < 1 || pic.width > pxr::SCREEN_W || pic.height > pxr::SCREEN_H ||
      pic.index.size() != size_t(pic.width) * size_t(pic.height))
    std::abort();
  const size_t pixels = pic.index.size();
  if (run_pixels(pxr::encode_ppr2(pic), pxr::TYPE_PPR2) != pixels) std::abort();
  if (run_pixels(pxr::encode_ppr3(pic), pxr::TYPE_PPR3) != pixels) std::abort();
  const pxr::Bytes pcx = pxr::encode_pcx(pic);
  if (pcx.size() < 128 || pcx[0] != 10) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t which = data[0] % 5;
  data++;
  size--;
  switch (which) {
    case 0: walk(pxr::Bytes(data, data + size)); break;
    case 1: manifest(data, size); break;
    case 2: font_text(data, size); break;
    case 3: pxt_font(pxr::Bytes(data, data + size)); break;
    default: picture(data, size); break;
  }
  return 0;
}
