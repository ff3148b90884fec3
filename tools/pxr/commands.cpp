// The list and extract commands over a library file. Both walk the entry
// headers and seek over the data, so a library of any size costs one header
// in memory; only the one entry extracted is read, and that within the bound.
#include "tools/pxr/pxr_tool.h"

namespace pxr {

bool list_library(const std::filesystem::path& path, std::FILE* out, std::string& err) {
  InputFile in;
  if (!open_input(path, in, err)) return false;
  const bool ok = walk_library_file(
      in,
      [&](const Entry& e) {
        std::fprintf(out, "%-13s %3d %10u %5d\n", printable_name(e.name).c_str(), e.type, unsigned(e.length), e.width);
        return true;
      },
      err);
  if (!ok) err = path.string() + ": " + err;
  return ok;
}

bool extract_entry(const std::filesystem::path& path, std::string_view name, Bytes& data, std::string& err) {
  if (name.size() > size_t(NAME_MAX_CHARS)) {
    err = std::string(name) + ": entry names have at most 13 characters";
    return false;
  }
  InputFile in;
  if (!open_input(path, in, err)) return false;
  const std::string want = request_name(name);
  Entry found;
  bool have = false;
  // As the program's search does, an entry in front of damage is still found.
  const bool whole = walk_library_file(
      in,
      [&](const Entry& e) {
        have = entry_matches(e, want);
        if (have) found = e;
        return !have;
      },
      err);
  if (!have) {
    err = path.string() + ": " + (whole ? "no entry named " + printable_name(want) : err);
    return false;
  }
  if (found.length > INPUT_MAX_BYTES) {
    err = path.string() + ": entry " + printable_name(found.name) + " holds " + std::to_string(found.length) +
          " bytes, more than the " + std::to_string(INPUT_MAX_BYTES >> 20) + " MiB pxr extracts";
    return false;
  }
  data.assign(found.length, 0);
  if (!read_at(in, found.data_offset, data.data(), data.size(), err)) {
    err = path.string() + ": entry " + printable_name(found.name) + ": " + err;
    return false;
  }
  return true;
}

}  // namespace pxr
