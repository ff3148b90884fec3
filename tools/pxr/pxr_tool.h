// pxr, the resource library tool: the pieces its commands are made of.
// Every function that can fail returns false and leaves a message in `err`
// (one line, no line end); nothing here exits the program.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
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

// No input file, and no entry taken out of a library, is read past this size:
// the largest picture or font the program can use is a small part of it.
constexpr uint64_t INPUT_MAX_BYTES = uint64_t(64) << 20;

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
  uint64_t data_offset = 0;   // where the data starts in the file
};

// input.cpp: every file the tool reads goes through here.
// An open input: a regular file (a link to one is followed), opened without
// blocking, so a FIFO or a device is refused before anything is read.
struct InputFile {
  int fd = -1;
  uint64_t size = 0;   // as the file stood when it was opened
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();
};
bool open_input(const std::filesystem::path& path, InputFile& in, std::string& err);
// `count` bytes from `offset`; fails when the file holds fewer.
bool read_at(const InputFile& in, uint64_t offset, uint8_t* buf, size_t count, std::string& err);
// A whole regular file of at most `limit` bytes.
bool read_file(const std::filesystem::path& path, Bytes& out, std::string& err,
               uint64_t limit = INPUT_MAX_BYTES);

// library.cpp
// Walks the entries of a library image; fails when a header or its data runs past the end.
bool walk_library(const Bytes& lib, std::vector<Entry>& entries, std::string& err);
// The same walk over a library file, reading only the 128-byte headers and
// seeking over the data. Each whole entry goes to `on_entry`, which returns
// false to stop the walk there (a stopped walk succeeds).
bool walk_library_file(const InputFile& in, const std::function<bool(const Entry&)>& on_entry,
                       std::string& err);
// A stored name fit for a terminal: bytes outside printable ASCII as \xNN.
std::string printable_name(const std::string& name);
// A request upper-cased as the program does it (a..z only).
std::string request_name(std::string_view name);
// Whether the program's search for `request` (already upper-cased) stops at `e`.
bool entry_matches(const Entry& e, std::string_view request);
// Index of the first entry the program would find for `name`, or -1.
int find_entry(const std::vector<Entry>& entries, std::string_view name);
// Appends one 128-byte entry header and the data to `lib`.
void append_entry(Bytes& lib, std::string_view stored_name, int type, int width, const Bytes& data);
// Writes `bytes` as the editor saves a font (a temporary file beside it, then
// renamed over it, keeping its permission bits). A link is followed to its file;
// a target that is not a regular file (a folder, a FIFO, a device) is refused
// and left as it is. On failure `path` is untouched.
bool write_atomically(const std::filesystem::path& path, const Bytes& bytes, std::string& err);

// commands.cpp: the commands, apart from the command line.
// One line per entry (name, type, length, width) to `out`, in file order; the
// entries in front of damage are listed before the damage is reported.
bool list_library(const std::filesystem::path& path, std::FILE* out, std::string& err);
// The data of the entry the program would find for `name`.
bool extract_entry(const std::filesystem::path& path, std::string_view name, Bytes& data, std::string& err);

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
