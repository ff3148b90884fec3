// PXT_WRITE_SAFELY against what may stand at the target in a real folder: no
// file, a file, a file with two names, a link, a dangling link, a link loop, a
// folder, a pipe, a file with two names beside a file of the user's under the
// name of our copy (its bytes the input's too). A save either puts the new bytes
// where every name sees them or leaves the old ones; no temporary file is ever
// left, and the user's file is never touched. The bytes may come in pieces as
// they are written.
#include "font/pxt.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fuzz/fuzz_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() { return FUZZ_FOLDER("fuzz_write_safely"); }

std::vector<uint8_t> contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& p, const std::vector<uint8_t>& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

enum Setup { NOTHING, FILE_, TWO_NAMES, LINK, DANGLING, LOOP, FOLDER, PIPE, LINK_CHAIN, USERS_COPY, SETUPS };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const fs::path& d = folder();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(d)) fs::remove_all(e.path(), ec);
  const int setup = data[0] % SETUPS;
  const bool must_be_new = data[0] & 0x80;
  const std::vector<uint8_t> bytes(data + 1, data + size);
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  const fs::path target = d / "out.pxt", real = d / "real.pxt", other = d / "other.pxt";
  const fs::path users_copy = d / ".out.pxt.save-copy";
  fs::path lands = target;  // the file the bytes must reach
  switch (setup) {
    case FILE_: put(target, old); break;
    case TWO_NAMES: put(target, old); fs::create_hard_link(target, other); break;
    case LINK: put(real, old); fs::create_symlink("real.pxt", target); lands = real; break;
    case DANGLING: fs::create_symlink("real.pxt", target); lands = real; break;
    case LOOP: fs::create_symlink("out.pxt", target); break;
    case FOLDER: fs::create_directory(target); break;
    case PIPE: mkfifo(target.c_str(), 0600); break;
    case LINK_CHAIN: put(real, old); fs::create_symlink("real.pxt", other); fs::create_symlink("other.pxt", target);
      lands = real; break;
    case USERS_COPY: put(target, old); fs::create_hard_link(target, other); put(users_copy, bytes); break;
    default: break;
  }
  const bool existed = fs::is_regular_file(lands, ec);
  // Or the same bytes as a head and pieces of up to 7 bytes, as a text made while it is written comes.
  const bool in_pieces = (data[0] & 0x40) && !must_be_new;
  int rv = 0;
  if (in_pieces) {
    const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + long(bytes.size() / 3));
    size_t at = head.size();
    const PXT_MORE more = [&](std::vector<uint8_t>* piece) {
      const size_t n = std::min<size_t>(bytes.size() - at, 1 + at % 7);
      piece->assign(bytes.begin() + long(at), bytes.begin() + long(at + n));
      at += n;
    };
    size_t failed = 0;
    rv = PXT_WRITE_FILES({{target.c_str(), &head, &more}}, &failed);
  } else {
    rv = PXT_WRITE_SAFELY(target.c_str(), bytes, must_be_new);
  }
  // The in-place write needs the copy's name, which the user's file holds.
  const bool refusable = setup == LOOP || setup == FOLDER || setup == PIPE || setup == USERS_COPY;
  // A new file is never made through anything standing under its name, a link included.
  const bool taken = must_be_new && setup != NOTHING;
  if (rv == PXT_WRITE_OK) {
    if (refusable || taken) __builtin_trap();
    if (contents(lands) != bytes) __builtin_trap();
    if (setup == TWO_NAMES && contents(other) != bytes) __builtin_trap();
    const bool linked = setup == LINK || setup == DANGLING || setup == LINK_CHAIN;
    if (linked != fs::is_symlink(target, ec)) __builtin_trap();
  } else {
    if (!refusable && !taken) __builtin_trap();
    if (existed && contents(lands) != old) __builtin_trap();
  }
  if (setup == USERS_COPY && contents(users_copy) != bytes) __builtin_trap();
  // Nothing but what was set up (and the file it made) is left in the folder.
  for (const auto& e : fs::directory_iterator(d)) {
    const std::string n = e.path().filename().string();
    if (n != "out.pxt" && n != "real.pxt" && n != "other.pxt" && !(setup == USERS_COPY && n == ".out.pxt.save-copy"))
      __builtin_trap();
  }
  return 0;
}
