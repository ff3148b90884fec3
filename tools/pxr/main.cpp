// pxr: lists, extracts and builds resource libraries.
#include "tools/pxr/pxr_tool.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* USAGE =
    "Usage: pxr list LIB\n"
    "       pxr extract LIB NAME [FILE]\n"
    "       pxr build LIB MANIFEST\n"
    "\n"
    "  list     prints the name, type, length and width of every entry, in file order\n"
    "  extract  writes the data of entry NAME (any case) to FILE, or to standard output\n"
    "  build    makes LIB from MANIFEST: one line per entry, NAME KIND SOURCE, with\n"
    "           KIND pcx, ppr2 or ppr3 (a PNG picture), pxt (a PXT font file) or\n"
    "           font (the text source of a font); sources are found relative to\n"
    "           the manifest. LIB is replaced only when the whole build succeeds.\n"
    "\n"
    "Exit status 0 on success, 1 on failure.\n";

int fail(const std::string& msg) {
  std::fprintf(stderr, "pxr: %s\n", msg.c_str());
  return 1;
}

int cmd_list(const char* path) {
  pxr::Bytes lib;
  std::vector<pxr::Entry> entries;
  std::string err;
  if (!pxr::read_file(path, lib, err)) return fail(err);
  // Entries before a damaged one are still listed, then the damage is reported.
  bool ok = pxr::walk_library(lib, entries, err);
  for (const auto& e : entries)
    std::printf("%-13s %3d %10u %5d\n", pxr::printable_name(e.name).c_str(), e.type, unsigned(e.length), e.width);
  std::fflush(stdout);
  if (!ok) return fail(std::string(path) + ": " + err);
  return 0;
}

int cmd_extract(const char* path, const char* name, const char* out) {
  pxr::Bytes lib;
  std::vector<pxr::Entry> entries;
  std::string err;
  if (std::strlen(name) > size_t(pxr::NAME_MAX_CHARS))
    return fail(std::string(name) + ": entry names have at most 13 characters");
  if (!pxr::read_file(path, lib, err)) return fail(err);
  // As the program's search does, an entry in front of damage is still found.
  bool whole = pxr::walk_library(lib, entries, err);
  int i = pxr::find_entry(entries, name);
  if (i < 0 && !whole) return fail(std::string(path) + ": " + err);
  if (i < 0) return fail(std::string(path) + ": no entry named " + pxr::request_name(name));
  const pxr::Entry& e = entries[size_t(i)];
  pxr::Bytes data(lib.begin() + long(e.data_offset), lib.begin() + long(e.data_offset + e.length));
  if (out) {
    if (!pxr::write_atomically(out, data, err)) return fail(err);
    return 0;
  }
  if ((!data.empty() && std::fwrite(data.data(), 1, data.size(), stdout) != data.size()) || std::fflush(stdout) != 0)
    return fail("cannot write to standard output");
  return 0;
}

int cmd_build(const char* path, const char* manifest) {
  pxr::Bytes lib;
  std::string err;
  if (!pxr::build_library(manifest, lib, err)) return fail(err);
  if (!pxr::write_atomically(path, lib, err)) return fail(err);
  return 0;
}

}  // namespace


int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (argc < 2) {
    std::fputs(USAGE, stderr);
    return 1;
  }
  std::string cmd = argv[1];
  if (cmd == "list" && argc == 3) return cmd_list(argv[2]);
  if (cmd == "extract" && (argc == 4 || argc == 5)) return cmd_extract(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  if (cmd == "build" && argc == 4) return cmd_build(argv[2], argv[3]);
  if (cmd == "list" || cmd == "extract" || cmd == "build")
    return fail("wrong number of arguments for " + cmd + " (see pxr --help)");
  return fail("unknown command " + cmd + " (see pxr --help)");
}
