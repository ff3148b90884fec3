// The in-memory font to and from PXT bytes, and reading and writing font files
// whole: bounded, never blocking on a FIFO or a device, gunzipped, detected.
#include "formats/formats.h"
#include "formats/glyph_fit.h"
#include "formats/gzip.h"
#include "screen/px.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string trimmed(const char* message) {
  std::string s = message ? message : "";
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// The whole regular file, at most FONT_MAX_FILE_BYTES. 0, or -1 with the reason.
int read_bounded(const char* path, std::vector<unsigned char>* out, std::string* reason) {
  PXT_WRITE_RECOVER(path);  // a save of ours cut short is dealt with before the file is read
  Fd f;
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer.
  f.fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (f.fd < 0) {
    *reason = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (fstat(f.fd, &st) != 0) {
    *reason = std::strerror(errno);
    return -1;
  }
  if (S_ISDIR(st.st_mode)) {
    *reason = "is a directory, not a font file";
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    *reason = "is not a regular file";
    return -1;
  }
  if (size_t(st.st_size) > FONT_MAX_FILE_BYTES) {
    *reason = "is larger than " + std::to_string(FONT_MAX_FILE_BYTES >> 20) + " MiB";
    return -1;
  }
  out->resize(size_t(st.st_size));
  size_t got = 0;
  while (got < out->size()) {
    const ssize_t n = read(f.fd, out->data() + got, out->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *reason = std::strerror(errno);
      return -1;
    }
    if (n == 0) break;  // the file shrank while being read
    got += size_t(n);
  }
  out->resize(got);
  return 0;
}

// The decompressed bytes of a file that may be gzipped.
int read_font_bytes(const char* path, std::vector<unsigned char>* bytes, std::string* reason) {
  if (read_bounded(path, bytes, reason) != 0) return -1;
  if (!GZ_IS(*bytes)) return 0;
  std::vector<unsigned char> plain;
  if (GZ_INFLATE(*bytes, FONT_MAX_FILE_BYTES, &plain, reason) != 0) {
    *reason = "gzip: " + *reason;
    return -1;
  }
  *bytes = std::move(plain);
  return 0;
}

std::string without_gz(std::string_view path) {
  return std::string(FORMAT_NAME_ENDS(path, ".gz") ? path.substr(0, path.size() - 3) : path);
}

// Whether two names are one existing file (a link, another spelling).
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Why files could not be written, with the system's reason, the same for every failure.
std::string write_failure(const std::string& path, size_t files) {
  return path + ": cannot be written: " + PXT_WRITE_REASON() +
         (files > 1 ? "; no file was changed" : "; any old file is kept");
}

}  // namespace

int FONT_FILE_BYTES(const char* path, std::vector<unsigned char>* bytes, std::string* reason) {
  return read_font_bytes(path ? path : "", bytes, reason);
}

const char* FONT_CHECK(const CELL_FONT& font) {
  static char text[120];
  if (font.buffer.size() != size_t(PXT_BUFFER_SIZE)) return "the font's buffer has the wrong size";
  if (font.max_y < 1 || font.max_y > FONT_MAX_ROWS) {
    std::snprintf(text, sizeof text, "the font is %d rows high; a PXT font has 1 to 48", font.max_y);
    return text;
  }
  if (font.drop < 0 || font.drop > font.max_y) return "the drop lies outside the font's height";
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
    if (FONT_WIDTH(font, c) > FONT_MAX_WIDTH) {
      std::snprintf(text, sizeof text, "character %d is %d pixels wide, more than 64", c, FONT_WIDTH(font, c));
      return text;
    }
    if (FONT_HEIGHT(font, c) > FONT_MAX_ROWS) {
      std::snprintf(text, sizeof text, "character %d is %d rows high, more than 48", c, FONT_HEIGHT(font, c));
      return text;
    }
  }
  return nullptr;
}

int FONT_FROM_PXT(std::span<const unsigned char> bytes, CELL_FONT* font, std::string* error) {
  if (const char* problem = PXT_CHECK(bytes.data(), bytes.size())) {
    *error = trimmed(problem);
    return -1;
  }
  *font = CELL_FONT{};
  font->max_x = PXT_DECODE(bytes.data(), bytes.size(), font->buffer.data());
  font->max_y = bytes[1];
  font->drop = FONT_DROP_FROM_A(*font);
  return 0;
}

std::vector<unsigned char> FONT_TO_PXT(const CELL_FONT& font, std::string* warning) {
  if (font.max_y < 1 || font.max_y > 255) {
    if (warning) *warning += "a font of no rows cannot be written as PXT\n";
    return {};
  }
  std::vector<unsigned char> buffer = font.buffer;
  buffer[0] = PXT_CELL_ROW_BYTES;
  buffer[1] = PXT_CELL_ROWS;
  int widest = 0;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) widest = std::max(widest, FONT_WIDTH(font, c));
  return PXT_ENCODE(buffer.data(), widest, font.max_y, warning);
}

int FONT_READ(const char* path, const FORMAT* forced, const FORMAT_OPTIONS& options, FONT* font,
              const FORMAT** found, std::string* error) {
  const std::string name = path ? path : "";
  std::vector<unsigned char> bytes;
  std::string reason;
  if (read_font_bytes(name.c_str(), &bytes, &reason) != 0) {
    *error = name + ": " + reason;
    return -1;
  }
  const FORMAT* format = forced;
  if (!format) format = FORMAT_DETECT(bytes, name);
  if (!format) format = FORMAT_DETECT(bytes, without_gz(name));
  if (!format) {
    *error = name + ": not a font format pxt reads";
    return -1;
  }
  if (found) *found = format;
  if (!format->read) {
    *error = name + ": " + format->name + " fonts can be written but not read";
    return -1;
  }
  // A scalable row's reader asks for --size itself only when the face has
  // outlines: a bitmap-only sfnt (fonttosfnt's .otb) reads at its own strike.
  *font = FONT{};
  // A reader that needs files beside this one (BMFont's pages) finds them by its name.
  FORMAT_OPTIONS named = options;
  if (named.input.empty()) named.input = name;
  if (format->read(bytes, named, font, &reason) != 0) {
    *error = name + ": " + reason;
    return -1;
  }
  FONT_INDEX(font);
  return 0;
}

int FONT_READ(const char* path, const FORMAT* forced, const FORMAT_OPTIONS& options, CELL_FONT* cells,
              const FORMAT** found, std::string* error) {
  FONT font;
  const FORMAT* format = nullptr;
  if (FONT_READ(path, forced, options, &font, &format, error) != 0) {
    if (found) *found = format;
    return -1;
  }
  if (found) *found = format;
  FONT_TO_CELLS(font, format->name, cells);
  if (const char* problem = FONT_CHECK(*cells)) {
    *error = std::string(path ? path : "") + ": " + problem;
    return -1;
  }
  return 0;
}

int FONT_WRITE(const char* path, const FORMAT* forced, const CELL_FONT& cells, const FORMAT_OPTIONS& options,
               std::string* error, std::vector<std::string>* notes) {
  if (const char* problem = FONT_CHECK(cells)) {
    *error = std::string(path ? path : "") + ": " + problem;
    return -1;
  }
  return FONT_WRITE(path, forced, FONT_FROM_CELLS(cells), options, error, notes);
}

int FONT_WRITE(const char* path, const FORMAT* forced, const FONT& font, const FORMAT_OPTIONS& options,
               std::string* error, std::vector<std::string>* notes) {
  const std::string name = path ? path : "";
  const bool gzip = FORMAT_NAME_ENDS(name, ".gz");
  const std::string inner = without_gz(name);
  const FORMAT* format = forced ? forced : FORMAT_WRITER_FOR(inner);
  if (!format) {
    *error = name + ": no format to write is known by this name (use --to FORMAT)";
    return -1;
  }
  if (!format->write) {
    *error = name + ": " + format->name + " fonts can be read but not written";
    return -1;
  }
  std::vector<FORMAT_FILE> files;
  std::string reason;
  if (format->write(font, inner, options, &files, &reason) != 0) {
    *error = name + ": " + reason;
    return -1;
  }
  for (FORMAT_FILE& file : files) {
    if (gzip && file.path == inner) {
      FORMAT_GATHER(&file);
      file.bytes = GZ_DEFLATE(file.bytes);
      file.path = name;
    }
  }
  // Every target is checked before any is written, so a refusal writes nothing.
  for (const FORMAT_FILE& file : files) {
    struct stat st {};
    if (stat(file.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      *error = file.path + ": exists and is not a regular file";
      return -1;
    }
    if (!options.input.empty() && same_file(file.path, options.input)) {
      *error = file.path + ": is the input file; the input is never written";
      return -1;
    }
  }
  if (notes)
    for (const FORMAT_FILE& file : files) notes->insert(notes->end(), file.notes.begin(), file.notes.end());
  // All the files are written or none (BMFont's .fnt never stands beside another page).
  std::vector<PXT_WRITE_FILE> writes;
  for (const FORMAT_FILE& file : files) writes.push_back({file.path.c_str(), &file.bytes, file.more ? &file.more : nullptr});
  size_t failed = 0;
  if (PXT_WRITE_FILES(writes, &failed) != PXT_WRITE_OK) {
    *error = write_failure(files[std::min(failed, files.size() - 1)].path, files.size());
    return -1;
  }
  return 0;
}

namespace {

// Reads bytes as format f for the editor: 1 with the font, or -1 with "NAME: reason".
int import_as(const FORMAT& f, const char* path, std::span<const unsigned char> bytes, CELL_FONT* font,
              std::string* error) {
  FONT whole;
  std::string reason;
  if (f.read(bytes, FORMAT_OPTIONS{}, &whole, &reason) != 0) {
    *error = std::string(path) + ": " + reason;
    // The editor has no --size: a face of outlines is made a bitmap font first.
    if (f.scalable)
      *error += "; the editor reads no scalable face: convert it first (pxt convert --size PIXELS " + std::string(path) +
                " FONT.pxt)";
    return -1;
  }
  FONT_INDEX(&whole);
  FONT_TO_CELLS(whole, f.name, font);
  if (const char* problem = FONT_CHECK(*font)) {
    *error = std::string(path) + ": " + problem;
    return -1;
  }
  // The editor takes the font as its PXT bytes: what their records cut is listed too.
  std::string warning;
  FONT_TO_PXT(*font, &warning);
  for (size_t start = 0; start < warning.size();) {
    const size_t end = std::min(warning.find('\n', start), warning.size());
    font->notes.push_back(warning.substr(start, end - start));
    start = end + 1;
  }
  return 1;
}

}  // namespace

int FONT_IMPORT(const char* path, CELL_FONT* font, std::string* error) {
  std::vector<unsigned char> bytes;
  std::string reason;
  // What cannot be read here is the PXT loader's to report, as it always was.
  if (read_bounded(path, &bytes, &reason) != 0) return 0;
  const FORMAT* pxt = FORMAT_NAMED("pxt");
  // A file of a PXT's size is the loader's (which names what it refuses), unless
  // another format's signature claims it.
  if (pxt->sniff(bytes)) return 0;
  const bool gzipped = GZ_IS(bytes);
  if (gzipped) {
    std::vector<unsigned char> plain;
    if (GZ_INFLATE(bytes, FONT_MAX_FILE_BYTES, &plain, &reason) != 0) {
      *error = std::string(path) + ": gzip: " + reason;
      return -1;
    }
    if (GZ_IS(plain)) {
      *error = std::string(path) + ": gzip: it holds another gzip file, not a font; unpack it once first";
      return -1;
    }
    bytes = std::move(plain);
  }
  for (const FORMAT& f : FORMAT_TABLE()) {
    // A plain PXT file is the loader's; a gzipped one only pxt's reader can take.
    const bool is_pxt = &f == pxt;
    if (!f.sniff || !f.read || (is_pxt && !gzipped) || !f.sniff(bytes)) continue;
    return import_as(f, path, bytes, font, error);
  }
  // What the loader takes whole (a file longer than its header says) it still takes.
  if (!gzipped && PXT_CHECK(bytes.data(), bytes.size()) == nullptr) return 0;
  // Else the name may say what it is meant to be, as it tells pxt.
  const std::string name = gzipped ? without_gz(path) : std::string(path);
  const FORMAT* by_name = FORMAT_BY_EXTENSION(name);
  if (by_name && by_name->read && by_name != pxt) return import_as(*by_name, path, bytes, font, error);
  // A gzip is never a PXT file; anything else is the loader's, which says what it is.
  if (gzipped) {
    *error = std::string(path) + ": gzip: what it holds is not a font format the editor reads";
    return -1;
  }
  return 0;
}

int FONT_LOAD_IMPORTED(char* filename, const CELL_FONT& font, unsigned char* font_buffer) {
  // Through the PXT bytes, so the buffer is exactly what loading the converted file gives.
  const std::vector<unsigned char> bytes = FONT_TO_PXT(font, nullptr);
  PX_MOVE(176, 44);
  PX_SETCOLOR(2);
  for (char* p = filename; *p; p++)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
  PXT_PRINT(filename, int(std::strlen(filename)));
  const int widest = PXT_DECODE(bytes.data(), bytes.size(), font_buffer);
  MAX_Y = bytes[1];
  TOP_LINE = PXT_CELL_ROWS - MAX_Y;
  MAX_X = std::max(MAX_X, widest);
  return 0;
}
