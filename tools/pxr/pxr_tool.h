// pxr, the resource library tool: the pieces its commands are made of.
// Every function that can fail returns false and leaves a message in `err`
// (one line, no line end); nothing here exits the program.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pxr {

using Bytes = std::vector<uint8_t>;

// Entry type bytes as the program reads them.
constexpr int TYPE_FONT = 0;   // read whole, never displayed
constexpr int TYPE_PCX = 1;
constexpr int TYPE_PPR2 = 2;   // one colour byte per run
constexpr int TYPE_PPR3 = 3;   // two 4-bit colours per 3-byte group

constexpr int NAME_MAX_CHARS = 13;   // 14-byte field with its NUL
constexpr int SCREEN_W = 640;        // no picture may be larger than the screen
constexpr int SCREEN_H = 480;

// The 16 standard colours on the 0..63 scale, and as 8-bit values
// ((L * 255 + 31) / 63, which a decoder's divide by 4 turns back into L).
constexpr std::array<std::array<uint8_t, 3>, 16> STANDARD_LEVELS = {{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};
constexpr uint8_t level8(int level) { return uint8_t((level * 255 + 31) / 63); }
std::array<uint8_t, 3> standard_rgb(int index);   // 8-bit red, green, blue

// A picture of colour indices 0..15, row by row from the top.
struct Picture {
  int width = 0;
  int height = 0;
  Bytes index;
  int at(int x, int y) const { return index[size_t(y) * size_t(width) + size_t(x)]; }
};

// One library entry as found in a file.
struct Entry {
  std::string name;   // the stored name up to its NUL (all 14 bytes if it has none)
  int type = 0;
  uint32_t length = 0;
  int width = 0;
  size_t data_offset = 0;   // where the data starts in the file
};

// library.cpp
bool read_file(const std::filesystem::path& path, Bytes& out, std::string& err);
// Walks the entries of a library image; fails when a header or its data runs past the end.
bool walk_library(const Bytes& lib, std::vector<Entry>& entries, std::string& err);
// A stored name fit for a terminal: bytes outside printable ASCII as \xNN.
std::string printable_name(const std::string& name);
// A request upper-cased as the program does it (a..z only).
std::string request_name(std::string_view name);
// Index of the first entry the program would find for `name`, or -1.
int find_entry(const std::vector<Entry>& entries, std::string_view name);
// Appends one 128-byte entry header and the data to `lib`.
void append_entry(Bytes& lib, std::string_view stored_name, int type, int width, const Bytes& data);
// Writes `bytes` to a temporary file beside `path`, then renames it over `path`;
// keeps the permission bits of a file already there. On failure `path` is untouched.
bool write_atomically(const std::filesystem::path& path, const Bytes& bytes, std::string& err);

// png_source.cpp: a palette PNG (indices 0..15 used as they are) or an RGB/RGBA
// PNG whose every pixel is an opaque standard colour; at most 640 by 480.
bool read_png_picture(const std::filesystem::path& path, Picture& pic, std::string& err);
// Writes a picture as an 8-bit palette PNG; `plte` gives the colour each index shows.
bool write_png_picture(const std::filesystem::path& path, const Picture& pic,
                       const std::array<std::array<uint8_t, 3>, 16>& plte, std::string& err);

// ppr_encode.cpp: run records from the bottom row upward, runs not bound to rows.
Bytes encode_ppr2(const Picture& pic);
Bytes encode_ppr3(const Picture& pic);

// pcx_encode.cpp: 4 planes of 1 bit, version 5, run-length encoded, standard palette.
Bytes encode_pcx(const Picture& pic);

// pxt_check.cpp: a PXT font file that loads and renders within its own header.
bool check_pxt(const Bytes& font, std::string& err);

// font_text.cpp: the text source of a font, turned into PXT file bytes.
bool compile_font_text(std::string_view text, Bytes& pxt, std::string& err);

// manifest.cpp
struct ManifestItem {
  int line = 0;
  std::string name;    // as written
  std::string kind;    // pcx, ppr2, ppr3, pxt, font
  std::filesystem::path source;   // resolved against the manifest's folder
};
bool read_manifest(const std::filesystem::path& path, std::vector<ManifestItem>& items, std::string& err);

// build.cpp: every entry of a manifest, in its order, as a library image.
bool build_library(const std::filesystem::path& manifest, Bytes& lib, std::string& err);

}  // namespace pxr
