// Reading and writing library files: the entry walk, the name match, and the
// safe write (the editor's own) that never leaves a half-built library behind.
#include "tools/pxr/pxr_tool.h"

#include "font/pxt.h"
#include "resources/pxr.h"
#include "screen/px_printable.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pxr {

std::array<uint8_t, 3> standard_rgb(int index) {
  const auto& l = STANDARD_LEVELS[size_t(index & 15)];
  return {level8(l[0]), level8(l[1]), level8(l[2])};
}

// A stored name as it can be shown: bytes outside printable ASCII become \xNN,
// so a damaged or hostile library cannot send control codes to the terminal.
std::string printable_name(const std::string& name) {
  return name.empty() ? "\"\"" : PX_PRINTABLE(name, std::string::npos, true);
}

static uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

namespace {

Entry parse_head(const uint8_t* h, uint64_t pos) {
  Entry e;
  size_t n = 0;
  while (n < 14 && h[n] != 0) n++;
  e.name.assign(reinterpret_cast<const char*>(h), n);
  e.type = h[14];
  e.length = le32(h + 16);
  e.width = h[20] | h[21] << 8;
  e.data_offset = pos + PXR_HEAD_SIZE;
  return e;
}

// The walk itself, over `size` bytes whose headers `read_head` fetches.
bool walk(uint64_t size, const std::function<bool(uint64_t, uint8_t*, std::string&)>& read_head,
          const std::function<bool(const Entry&)>& on_entry, std::string& err) {
  uint64_t pos = 0;
  while (pos < size) {
    if (size - pos < uint64_t(PXR_HEAD_SIZE)) {
      err = "the library ends inside an entry header at offset " + std::to_string(pos);
      return false;
    }
    uint8_t h[PXR_HEAD_SIZE];
    if (!read_head(pos, h, err)) return false;
    const Entry e = parse_head(h, pos);
    if (e.length > size - e.data_offset) {
      err = "entry " + printable_name(e.name) + " at offset " + std::to_string(pos) + " claims " +
            std::to_string(e.length) + " bytes, more than the file holds";
      return false;
    }
    pos = e.data_offset + e.length;
    if (!on_entry(e)) return true;
  }
  return true;
}

}  // namespace

bool walk_library(const Bytes& lib, std::vector<Entry>& entries, std::string& err) {
  entries.clear();
  return walk(
      lib.size(),
      [&](uint64_t pos, uint8_t* h, std::string&) {
        std::memcpy(h, lib.data() + pos, PXR_HEAD_SIZE);
        return true;
      },
      [&](const Entry& e) {
        entries.push_back(e);
        return true;
      },
      err);
}

bool walk_library_file(const InputFile& in, const std::function<bool(const Entry&)>& on_entry,
                       std::string& err) {
  return walk(
      in.size,
      [&](uint64_t pos, uint8_t* h, std::string& e) {
        if (read_at(in, pos, h, PXR_HEAD_SIZE, e)) return true;
        e = "cannot read the entry header at offset " + std::to_string(pos) + ": " + e;
        return false;
      },
      on_entry, err);
}

std::string request_name(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

bool entry_matches(const Entry& e, std::string_view request) {
  // A stored name without its NUL inside the 14-byte field never matches a
  // request, which always has one there.
  return request.size() <= size_t(NAME_MAX_CHARS) && e.name.size() < 14 && e.name == request;
}

int find_entry(const std::vector<Entry>& entries, std::string_view name) {
  const std::string want = request_name(name);
  for (size_t i = 0; i < entries.size(); i++)
    if (entry_matches(entries[i], want)) return int(i);
  return -1;
}

void append_entry(Bytes& lib, std::string_view stored_name, int type, int width, const Bytes& data) {
  PXR_ENTRY_HEAD h{};
  size_t n = std::min(stored_name.size(), size_t(NAME_MAX_CHARS));
  std::memcpy(h.name, stored_name.data(), n);
  h.type = uint8_t(type);
  uint32_t len = uint32_t(data.size());
  for (int i = 0; i < 4; i++) h.length[i] = uint8_t(len >> (8 * i));
  h.width[0] = uint8_t(width);
  h.width[1] = uint8_t(width >> 8);
  const auto* p = reinterpret_cast<const uint8_t*>(&h);
  lib.insert(lib.end(), p, p + sizeof h);
  lib.insert(lib.end(), data.begin(), data.end());
}

bool write_atomically(const std::filesystem::path& path, const Bytes& bytes, std::string& err) {
  // The editor's save would refuse these too; here the message says why.
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    err = path.string() + (S_ISDIR(st.st_mode) ? ": is a folder" : ": is not a regular file") +
          "; only a regular file, or a link to one, is replaced";
    return false;
  }
  // An empty vector's data() may be null, which the writer would hand to
  // fwrite; one with room reserved has a real pointer and still writes 0 bytes.
  Bytes none;
  if (bytes.empty()) none.reserve(1);
  errno = 0;
  const int rv = PXT_WRITE_SAFELY(path.c_str(), bytes.empty() ? none : bytes, false);
  if (rv == PXT_WRITE_OK) return true;
  const int saved = errno;
  err = path.string() + ": cannot write";
  if (saved != 0) err += std::string(": ") + std::strerror(saved);
  return false;
}

}  // namespace pxr
