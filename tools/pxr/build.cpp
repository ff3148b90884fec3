// Builds a library image from a manifest, entry by entry, in memory; the
// caller writes it out only when every entry was made.
#include "tools/pxr/pxr_tool.h"

namespace pxr {

namespace {

// Turns one manifest item into the fields of a library entry. Fonts keep width 0, while pictures
// store their pixel width.
bool make_entry(const ManifestItem& item, int& type, int& width, Bytes& data, std::string& err) {
  width = 0;
  if (item.kind == "pxt" || item.kind == "font") {
    type = TYPE_FONT;
    Bytes src;
    if (!read_file(item.source, src, err)) return false;
    if (item.kind == "font") {
      std::string_view text(reinterpret_cast<const char*>(src.data()), src.size());
      if (!compile_font_text(text, data, err)) {
        err = item.source.string() + ": " + err;
        return false;
      }
    } else {
      data = std::move(src);
    }
    if (!check_pxt(data, err)) {
      err = item.source.string() + ": " + err;
      return false;
    }
    return true;
  }
  Picture pic;
  if (!read_png_picture(item.source, pic, err)) return false;
  width = pic.width;
  if (item.kind == "pcx") {
    type = TYPE_PCX;
    data = encode_pcx(pic);
  } else if (item.kind == "ppr2") {
    type = TYPE_PPR2;
    data = encode_ppr2(pic);
  } else {
    // Only ppr3 arrives here, because read_manifest rejects every kind outside its list.
    type = TYPE_PPR3;
    data = encode_ppr3(pic);
  }
  return true;
}

}  // namespace

// After a failure lib may hold the entries appended so far, so use it only when the result is
// true.
bool build_library(const std::filesystem::path& manifest, Bytes& lib, std::string& err) {
  std::vector<ManifestItem> items;
  if (!read_manifest(manifest, items, err)) return false;
  lib.clear();
  for (const ManifestItem& item : items) {
    int type = 0, width = 0;
    Bytes data;
    if (!make_entry(item, type, width, data, err)) {
      err = manifest.string() + ":" + std::to_string(item.line) + ": " + err;
      return false;
    }
    // Lookups upper-case the requested name, so the stored one must be too: "title" is stored as
    // "TITLE".
    append_entry(lib, request_name(item.name), type, width, data);
  }
  return true;
}

}  // namespace pxr
