// pxr's commands through real files in a temporary folder. Byte 0 picks the
// command (low two bits) and what stands at the output (the next three bits:
// nothing, a regular file, a link to one, a folder, a FIFO, a dangling link);
// the rest is its input:
//   0 list and extract: the rest is a library file. The header walk over the
//     file must agree with the walk over its bytes, each entry the search
//     reaches must extract to exactly its data, and the output must be written
//     over a regular file (or through a link) and refused over anything else.
//   1 build: the rest is a manifest and up to three source files s0, s1, s2,
//     split at each "#--#". A library built must list back as the manifest
//     asked; the folder also holds "folder", "fifo" and "link" (to s0) to name.
//   2 read bound: byte 1 is a size bound, the rest a file read within it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pxr/pxr_tool.h"

namespace fs = std::filesystem;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The folder every input works in, made once and removed at exit.
struct Folder {
  fs::path path;
  Folder() {
    char tmpl[] = "/tmp/fuzz_pxr_tool_files.XXXXXX";
    check(mkdtemp(tmpl) != nullptr);
    path = tmpl;
    fs::create_directory(path / "folder");
    check(mkfifo((path / "fifo").c_str(), 0644) == 0);
    fs::create_symlink("s0", path / "link");
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path operator/(const char* name) const { return path / name; }
};

Folder& folder() {
  static Folder f;
  return f;
}

void write_bytes(const fs::path& p, std::string_view bytes) {
  std::FILE* f = std::fopen(p.c_str(), "wb");
  check(f != nullptr);
  check(bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  check(std::fclose(f) == 0);
}

enum Target { NONE, REGULAR, LINK, FOLDER, FIFO, DANGLING, TARGET_KINDS };

// Puts the chosen kind of thing at the output path.
void make_target(const fs::path& out, int kind) {
  std::error_code ec;
  fs::remove_all(out, ec);
  fs::remove(folder() / "real", ec);
  switch (kind) {
    case REGULAR: write_bytes(out, "old"); break;
    case LINK: write_bytes(folder() / "real", "old"); fs::create_symlink("real", out); break;
    case FOLDER: fs::create_directory(out); break;
    case FIFO: check(mkfifo(out.c_str(), 0644) == 0); break;
    case DANGLING: fs::create_symlink("real", out); break;
    default: break;
  }
}

// Writes bytes at the prepared output and checks the outcome for its kind.
void write_output(const fs::path& out, int kind, const pxr::Bytes& bytes) {
  make_target(out, kind);
  std::string err;
  const bool ok = pxr::write_atomically(out, bytes, err);
  struct stat st {};
  switch (kind) {
    case NONE:
    case REGULAR:
    case LINK: {
      check(ok);
      pxr::Bytes back;
      check(pxr::read_file(out, back, err) && back == bytes);
      if (kind == LINK) check(lstat(out.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
      break;
    }
    case FOLDER: check(!ok && !err.empty() && stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode)); break;
    case FIFO: check(!ok && !err.empty() && stat(out.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)); break;
    default: check(ok || !err.empty()); break;   // a dangling link: written through, or refused with a reason
  }
}

std::string list_output(const fs::path& lib, bool& ok) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  check(out != nullptr);
  std::string err;
  ok = pxr::list_library(lib, out, err);
  check(ok || !err.empty());
  check(std::fclose(out) == 0);
  std::string s(text, size);
  std::free(text);
  return s;
}

void list_and_extract(const uint8_t* data, size_t size, int kind) {
  const fs::path lib = folder() / "in.pxr";
  write_bytes(lib, std::string_view(reinterpret_cast<const char*>(data), size));
  const pxr::Bytes bytes(data, data + size);
  std::vector<pxr::Entry> entries;
  std::string err;
  const bool whole = pxr::walk_library(bytes, entries, err);

  bool listed_ok = false;
  const std::string listed = list_output(lib, listed_ok);
  check(listed_ok == whole);
  size_t lines = 0;
  for (char c : listed) {
    check(c == '\n' || (c >= 0x20 && c < 0x7f));   // nothing raw reaches the terminal
    lines += c == '\n';
  }
  check(lines == entries.size());

  for (size_t i = 0; i < entries.size() && i < 8; i++) {
    const pxr::Entry& e = entries[i];
    pxr::Bytes got;
    const bool found = pxr::extract_entry(lib, e.name, got, err);
    const int first = pxr::find_entry(entries, e.name);
    check(found == (first >= 0));
    if (!found) continue;
    const pxr::Entry& f = entries[size_t(first)];
    check(got == pxr::Bytes(bytes.begin() + long(f.data_offset), bytes.begin() + long(f.data_offset + f.length)));
    if (i == 0) write_output(folder() / "out.bin", kind, got);
  }
  // A name no entry has, and one too long to be a name.
  pxr::Bytes got;
  for (const char* name : {"clasic08.pxt", "ABCDEFGHIJKLMN"})
    if (!pxr::extract_entry(lib, name, got, err)) check(!err.empty());
}

void build(const uint8_t* data, size_t size, int kind) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t cut = rest.find("#--#");
    parts.push_back(rest.substr(0, cut));
    if (cut == std::string_view::npos || parts.size() == 4) break;
    rest.remove_prefix(cut + 4);
  }
  const char* sources[] = {"s0", "s1", "s2"};
  for (size_t i = 0; i < 3; i++) write_bytes(folder() / sources[i], i + 1 < parts.size() ? parts[i + 1] : "");
  const fs::path manifest = folder() / "manifest.txt";
  write_bytes(manifest, parts[0]);

  pxr::Bytes lib;
  std::string err;
  if (!pxr::build_library(manifest, lib, err)) {
    check(!err.empty());
    return;
  }
  std::vector<pxr::ManifestItem> items;
  check(pxr::read_manifest(manifest, items, err));
  std::vector<pxr::Entry> entries;
  check(pxr::walk_library(lib, entries, err));
  check(entries.size() == items.size());
  for (size_t i = 0; i < items.size(); i++) {
    check(entries[i].name == pxr::request_name(items[i].name));
    check(pxr::find_entry(entries, items[i].name) == int(i));
  }
  const fs::path out = folder() / "out.pxr";
  write_output(out, kind, lib);
  if (kind == NONE || kind == REGULAR) {
    bool ok = false;
    list_output(out, ok);
    check(ok);
  }
}

void read_bound(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const uint64_t limit = data[0];
  const fs::path p = folder() / "bounded";
  write_bytes(p, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  pxr::Bytes got;
  std::string err;
  const bool ok = pxr::read_file(p, got, err, limit);
  check(ok == (size - 1 <= limit));
  check(ok ? got == pxr::Bytes(data + 1, data + size) : !err.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int which = data[0] & 3;
  const int kind = ((data[0] >> 2) & 7) % TARGET_KINDS;
  switch (which) {
    case 0: list_and_extract(data + 1, size - 1, kind); break;
    case 1: build(data + 1, size - 1, kind); break;
    default: read_bound(data + 1, size - 1); break;
  }
  return 0;
}
