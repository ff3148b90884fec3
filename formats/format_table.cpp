// The table of formats: detection walks it, and a new format is a new file and one row.
#include "formats/formats.h"

#include <algorithm>
#include <array>
#include <cctype>

// Each format's file defines its sniffer, reader and writer; they meet only here.
bool PXT_SNIFF(std::span<const unsigned char>);
int PXT_READ(std::span<const unsigned char>, const FORMAT_OPTIONS&, FONT*, std::string*);
int PXT_WRITE(const FONT&, const std::string&, const FORMAT_OPTIONS&, std::vector<FORMAT_FILE>*, std::string*);
// Read through FreeType's drivers (formats/freetype_read.cpp).
bool BDF_SNIFF(std::span<const unsigned char>);
int BDF_READ(std::span<const unsigned char>, const FORMAT_OPTIONS&, FONT*, std::string*);
int BDF_WRITE(const FONT&, const std::string&, const FORMAT_OPTIONS&, std::vector<FORMAT_FILE>*, std::string*);
bool PCF_SNIFF(std::span<const unsigned char>);
int PCF_READ(std::span<const unsigned char>, const FORMAT_OPTIONS&, FONT*, std::string*);
int PCF_WRITE(const FONT&, const std::string&, const FORMAT_OPTIONS&, std::vector<FORMAT_FILE>*, std::string*);
bool WINFNT_SNIFF(std::span<const unsigned char>);
// No writer goes with this reader, so its row holds nullptr there. That gap is what lets an output
// named .fnt go to BMFont.
int WINFNT_READ(std::span<const unsigned char>, const FORMAT_OPTIONS&, FONT*, std::string*);
bool SFNT_SNIFF(std::span<const unsigned char>);
int SFNT_READ(std::span<const unsigned char>, const FORMAT_OPTIONS&, FONT*, std::string*);
// TTF_WRITE and OTB_WRITE are two rows that share SFNT_READ. Only the ttf row carries SFNT_SNIFF,
// so content detection reports either kind as ttf.
int TTF_WRITE(const FONT&, const std::string&, const FORMAT_OPTIONS&, std::vector<FORMAT_FILE>*, std::string*);
int OTB_WRITE(const FONT&, const std::string&, const FORMAT_OPTIONS&, std::vector<FORMAT_FILE>*, std::string*);
// Read and written by hand (formats/psf.cpp, hex.cpp, yaff_*.cpp, png_sheet.cpp, bmfont_write.cpp).
bool PSF_SNIFF(std::span<const unsigned char>);
int PSF_READ(std::span<const unsigned char>, const FORMAT_OPTIONS&, FONT*, std::string*);
// PSF2_WRITE belongs to the row named psf and PSF1_WRITE to psf1. PSF_READ stands in the first
// alone.
int PSF2_WRITE(const FONT&, const std::string&, const FORMAT_OPTIONS&, std::vector<FORMAT_FILE>*, std::string*);
int PSF1_WRITE(const FONT&, const std::string&, const FORMAT_OPTIONS&, std::vector<FORMAT_FILE>*, std::string*);
bool HEX_SNIFF(std::span<const unsigned char>);
int HEX_READ(std::span<const unsigned char>, const FORMAT_OPTIONS&, FONT*, std::string*);
int HEX_WRITE(const FONT&, const std::string&, const FORMAT_OPTIONS&, std::vector<FORMAT_FILE>*, std::string*);
bool YAFF_SNIFF(std::span<const unsigned char>);
int YAFF_READ(std::span<const unsigned char>, const FORMAT_OPTIONS&, FONT*, std::string*);
int YAFF_WRITE(const FONT&, const std::string&, const FORMAT_OPTIONS&, std::vector<FORMAT_FILE>*, std::string*);
bool PNG_SHEET_SNIFF(std::span<const unsigned char>);
int PNG_SHEET_READ(std::span<const unsigned char>, const FORMAT_OPTIONS&, FONT*, std::string*);
int PNG_SHEET_WRITE(const FONT&, const std::string&, const FORMAT_OPTIONS&, std::vector<FORMAT_FILE>*, std::string*);
// formats/bmfont_read.cpp and bmfont_write.cpp.
bool BMFONT_SNIFF(std::span<const unsigned char>);
int BMFONT_READ(std::span<const unsigned char>, const FORMAT_OPTIONS&, FONT*, std::string*);
int BMFONT_WRITE(const FONT&, const std::string&, const FORMAT_OPTIONS&, std::vector<FORMAT_FILE>*, std::string*);

namespace {

// A reader or writer of the PXT view, in the table as one of the whole font: the
// view it reads becomes 96 glyphs, and the font it writes is first seen as the view.
using CELL_READER = int (*)(std::span<const unsigned char>, const FORMAT_OPTIONS&, CELL_FONT*, std::string*);
using CELL_WRITER = int (*)(const CELL_FONT&, const std::string&, const FORMAT_OPTIONS&, std::vector<FORMAT_FILE>*,
                            std::string*);

template <CELL_READER READ>
int cells_read(std::span<const unsigned char> bytes, const FORMAT_OPTIONS& options, FONT* font, std::string* error) {
  CELL_FONT cells;
  if (READ(bytes, options, &cells, error) != 0) return -1;
  if (const char* problem = FONT_CHECK(cells)) {
    *error = problem;
    return -1;
  }
  *font = FONT_FROM_CELLS(cells);
  return 0;
}

template <CELL_WRITER WRITE>
int cells_write(const FONT& font, const std::string& path, const FORMAT_OPTIONS& options,
                std::vector<FORMAT_FILE>* files, std::string* error) {
  CELL_FONT cells;
  FONT_TO_CELLS(font, "", &cells);
  if (const char* problem = FONT_CHECK(cells)) {
    *error = problem;
    return -1;
  }
  if (WRITE(cells, path, options, files, error) != 0) return -1;
  // What the view had to cut goes with the first file, after the font's own notes.
  if (!files->empty())
    for (size_t i = font.notes.size(); i < cells.notes.size(); i++) files->front().notes.push_back(cells.notes[i]);
  return 0;
}

// Row order decides ties. FORMAT_DETECT takes the first sniffer that accepts, and by_extension
// keeps the earlier row when two list the same extension: .fnt reads as winfnt before bmfont, and
// .psf means psf before psf1. Initialisers are positional, so they must follow the member order of
// FORMAT. The array lives as long as the program, so the row pointers that the lookups hand out
// stay valid.
constexpr FORMAT TABLE[] = {
    // name, extensions, summary, sniff, read, write, scalable
    {"pxt", ".pxt", "PXT, this editor's own font file", PXT_SNIFF, PXT_READ, PXT_WRITE, false},
    {"bdf", ".bdf.gz .bdf", "BDF 2.1, X11's text bitmap font (also gzipped): every glyph and property", BDF_SNIFF,
     BDF_READ, BDF_WRITE, false},
    {"pcf", ".pcf.gz .pcf", "PCF, X11's compiled bitmap font (also gzipped): every glyph up to U+FFFF and property",
     PCF_SNIFF, PCF_READ, PCF_WRITE, false},
    {"winfnt", ".fon .fnt", "Windows .fnt/.fon bitmap font (--size picks a face of a .fon); read only", WINFNT_SNIFF,
     WINFNT_READ, nullptr, false},
    {"ttf", ".ttf .otf .ttc", "TrueType/OpenType: every glyph its cmap reaches, read at --size pixels in monochrome; written as outlines that trace the pixels",
     SFNT_SNIFF, SFNT_READ, TTF_WRITE, true},
    {"otb", ".otb", "bitmap-only OpenType (EBLC/EBDT): written as one strike at the font's pixel size; read as ttf",
     nullptr, SFNT_READ, OTB_WRITE, false},
    {"psf", ".psfu.gz .psf.gz .psfu .psf", "PSF1/PSF2 Linux console font (also gzipped); writes PSF2",
     PSF_SNIFF, PSF_READ, PSF2_WRITE, false},
    {"psf1", ".psf", "PSF1 console font, 8 pixels wide, 256 or 512 glyphs; write only, by --to psf1 (.psf alone is PSF2)", nullptr, nullptr,
     PSF1_WRITE, false},
    {"hex", ".hex", "GNU Unifont .hex, 8, 16, 24 or 32 by 16 pixels, codes to U+10FFFF", HEX_SNIFF, HEX_READ, HEX_WRITE,
     false},
    {"yaff", ".yaff", "yaff, a plain-text bitmap font", YAFF_SNIFF, YAFF_READ, YAFF_WRITE, false},
    {"png", ".png", "PNG sheet: 16 by 6 equal cells of codes 32 to 127, or labelled rows of 16 codes", PNG_SHEET_SNIFF,
     PNG_SHEET_READ, PNG_SHEET_WRITE, false},
    {"bmfont", ".fnt", "AngelCode BMFont text .fnt and its PNG pages (NAME_0.png ...)", BMFONT_SNIFF, BMFONT_READ,
     BMFONT_WRITE, false},
};

// The longest matching extension wins, so ".psf.gz" beats a bare ".gz".
const FORMAT* by_extension(std::string_view path, bool writable) {
  const FORMAT* best = nullptr;
  size_t best_len = 0;
  for (const FORMAT& f : TABLE) {
    // Skipping rows without a writer changes the answer for a shared extension: "a.fnt" gives
    // winfnt when writable is false and bmfont when it is true. Rows without a reader are not
    // skipped in either case.
    if (writable && !f.write) continue;
    std::string_view exts = f.extensions;
    while (!exts.empty()) {
      // For the last extension of a list find gives npos, and substr(0, npos) then takes all that
      // is left.
      const size_t space = exts.find(' ');
      const std::string_view ext = exts.substr(0, space);
      // The strict comparison keeps the earlier row on equal lengths. For "a.psf.gz" the list
      // ".psfu.gz .psf.gz .psfu .psf" matches only at its second entry, so best_len becomes 7.
      if (!ext.empty() && ext.size() > best_len && FORMAT_NAME_ENDS(path, ext)) {
        best = &f;
        best_len = ext.size();
      }
      // This must come before the removal below: npos + 1 wraps to 0, nothing would be removed,
      // and the loop would not end.
      if (space == std::string_view::npos) break;
      exts.remove_prefix(space + 1);
    }
  }
  return best;
}

}  // namespace

// An empty tail matches any name. Nothing here looks for a dot, so it is the leading dot in the
// table's extensions that keeps "mypsf" from matching ".psf".
bool FORMAT_NAME_ENDS(std::string_view s, std::string_view tail) {
  // Without this test the start of the comparison would lie before the beginning of s.
  if (tail.size() > s.size()) return false;
  return std::equal(tail.begin(), tail.end(), s.end() - long(tail.size()), [](char a, char b) {
    // std::tolower is defined only for unsigned char values and EOF, while a plain char may be
    // negative for a byte of 0x80 or more, as in a UTF-8 name.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// The span views the table itself, not a copy, so its row addresses equal those the lookups
// return.
std::span<const FORMAT> FORMAT_TABLE() { return TABLE; }

// A suffix match of equal length is a whole match without regard to case: "PSF" finds psf, while
// "mypsf" finds nothing. FONT_FACES uses the result for "bdf" without a null test, so that row
// must keep its name, sniffer and reader.
const FORMAT* FORMAT_NAMED(std::string_view name) {
  for (const FORMAT& f : TABLE)
    if (f.read || f.write)
      if (FORMAT_NAME_ENDS(name, f.name) && name.size() == std::string_view(f.name).size()) return &f;
  return nullptr;
}

// The row found may lack a reader or a writer, so a caller must test the pointer it means to use.
const FORMAT* FORMAT_BY_EXTENSION(std::string_view path) { return by_extension(path, false); }

const FORMAT* FORMAT_WRITER_FOR(std::string_view path) { return by_extension(path, true); }

// Content outranks the name: PCF bytes in a file called "a.bdf" give the pcf row. Rows with no
// sniffer, such as otb, can be reached only through the name.
const FORMAT* FORMAT_DETECT(std::span<const unsigned char> bytes, std::string_view path) {
  for (const FORMAT& f : TABLE)
    if (f.sniff && f.read && f.sniff(bytes)) return &f;
  // Reached when no sniffer accepts the bytes, so the row chosen here is a guess from the name,
  // and its reader may still refuse the file.
  const FORMAT* by_name = FORMAT_BY_EXTENSION(path);
  // A row that can only be written counts as no match, so a non-null result has a reader to call.
  return by_name && by_name->read ? by_name : nullptr;
}
