// Reading and writing library files: the entry walk, the name match, and the
// atomic write that never leaves a half-built library behind.
#include "tools/pxr/pxr_tool.h"

#include "resources/pxr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace pxr {

std::array<uint8_t, 3> standard_rgb(int index) {
  const auto& l = STANDARD_LEVELS[size_t(index & 15)];
  return {level8(l[0]), level8(l[1]), level8(l[2])};
}

bool read_file(const std::filesystem::path& path, Bytes& out, std::string& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err = path.string() + ": cannot open: " + std::strerror(errno);
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    err = path.string() + ": read error";
    return false;
  }
  return true;
}

// A stored name as it can be shown: bytes outside printable ASCII become \xNN,
// so a damaged or hostile library cannot send control codes to the terminal.
std::string printable_name(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (c >= 0x21 && c <= 0x7E && c != '\\') {
      out += char(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out.empty() ? "\"\"" : out;
}

static uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool walk_library(const Bytes& lib, std::vector<Entry>& entries, std::string& err) {
  entries.clear();
  size_t pos = 0;
  while (pos < lib.size()) {
    if (lib.size() - pos < size_t(PXR_HEAD_SIZE)) {
      err = "the library ends inside an entry header at offset " + std::to_string(pos);
      return false;
    }
    const uint8_t* h = lib.data() + pos;
    Entry e;
    size_t n = 0;
    while (n < 14 && h[n] != 0) n++;
    e.name.assign(reinterpret_cast<const char*>(h), n);
    e.type = h[14];
    e.length = le32(h + 16);
    e.width = h[20] | h[21] << 8;
    e.data_offset = pos + PXR_HEAD_SIZE;
    if (e.length > lib.size() - e.data_offset) {
      err = "entry " + printable_name(e.name) + " at offset " + std::to_string(pos) + " claims " +
            std::to_string(e.length) + " bytes, more than the file holds";
      return false;
    }
    pos = e.data_offset + e.length;
    entries.push_back(std::move(e));
  }
  return true;
}

std::string request_name(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

int find_entry(const std::vector<Entry>& entries, std::string_view name) {
  // A stored name without its NUL inside the 14-byte field never matches a
  // request, which always has one there.
  std::string want = request_name(name);
  if (want.size() > size_t(NAME_MAX_CHARS)) return -1;
  for (size_t i = 0; i < entries.size(); i++)
    if (entries[i].name.size() < 14 && entries[i].name == want) return int(i);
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
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  std::string temp_name = ".";
  temp_name += path.filename().string();
  temp_name += ".XXXXXX";
  std::string tmpl = (dir / temp_name).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    err = path.string() + ": cannot create a temporary file in " + dir.string() + ": " + std::strerror(errno);
    return false;
  }
  // New libraries get the usual rw-r--r-- less the umask; a rebuilt one keeps its bits.
  struct stat st {};
  mode_t mode;
  if (stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) ok = false;
    else done += size_t(w);
  }
  if (ok && fchmod(fd, mode) != 0) ok = false;
  if (ok && fsync(fd) != 0) ok = false;
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && rename(name.data(), path.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    unlink(name.data());
    err = path.string() + ": cannot write: " + std::strerror(saved);
  }
  return ok;
}

}  // namespace pxr
