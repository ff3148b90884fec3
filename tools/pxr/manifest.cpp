// The manifest of a library build: one entry a line, `NAME KIND SOURCE`, in
// library order. Lines starting with '#' and blank lines are skipped; SOURCE is
// the rest of the line and is taken relative to the manifest's folder.
#include "tools/pxr/pxr_tool.h"

#include <set>

namespace pxr {

namespace {

constexpr std::string_view KINDS[] = {"pcx", "ppr2", "ppr3", "pxt", "font"};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view next_word(std::string_view& s) {
  s = trim(s);
  size_t sp = s.find_first_of(" \t");
  std::string_view w = s.substr(0, sp);
  s = sp == std::string_view::npos ? std::string_view{} : s.substr(sp);
  return w;
}

}  // namespace

bool read_manifest(const std::filesystem::path& path, std::vector<ManifestItem>& items, std::string& err) {
  Bytes raw;
  if (!read_file(path, raw, err)) return false;
  std::string_view text(reinterpret_cast<const char*>(raw.data()), raw.size());
  std::filesystem::path base = path.parent_path();
  std::set<std::string> seen;
  items.clear();
  int line_no = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    line_no++;
    if (line.empty() || line.front() == '#') continue;
    std::string where = path.string() + ":" + std::to_string(line_no) + ": ";
    ManifestItem item;
    item.line = line_no;
    item.name = std::string(next_word(line));
    item.kind = std::string(next_word(line));
    std::string_view source = trim(line);
    if (item.kind.empty() || source.empty()) {
      err = where + "expected NAME KIND SOURCE";
      return false;
    }
    if (item.name.size() > size_t(NAME_MAX_CHARS)) {
      err = where + "entry name " + item.name + " is longer than 13 characters";
      return false;
    }
    for (char c : item.name) {
      if (c <= ' ' || c > '~') {
        err = where + "entry name " + item.name + " holds a character that is not printable ASCII";
        return false;
      }
    }
    bool known = false;
    for (auto k : KINDS) known = known || k == item.kind;
    if (!known) {
      err = where + "unknown kind " + item.kind + " (pcx, ppr2, ppr3, pxt or font)";
      return false;
    }
    // Stored names are upper-cased, so two names differing in case would clash.
    if (!seen.insert(request_name(item.name)).second) {
      err = where + "entry " + item.name + " is named twice; the second could never be found";
      return false;
    }
    item.source = base / std::filesystem::path(std::string(source));
    items.push_back(std::move(item));
  }
  return true;
}

}  // namespace pxr
