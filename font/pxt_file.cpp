// The PXT font file: checked reading into the working buffer, and writing the
// buffer back (through PXT_WRITE_SAFELY, pxt_write.cpp).
#include "font/pxt.h"
#include "screen/px.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int MAX_X = 0;      // 0 until a font is loaded or made blank
int MAX_Y = 0;
int TOP_LINE = 48;
int EDIT_DROP = 0;

namespace {

constexpr int MAX_WIDTH_PX = 64;  // the markers allow 64; the ninth byte has no place in a cell

int row_bytes(int width_px) { return width_px / 8 + 1; }

// Messages of our own name the character and the limit it breaks.
const char* message(const char* format, int a = 0, int b = 0) {
  static char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

PXT_HEAD read_head(const unsigned char* bytes) {
  PXT_HEAD head;
  std::memcpy(&head, bytes, sizeof head);
  return head;
}

size_t file_size(const PXT_HEAD& head) {
  return PXT_HEAD_SIZE + size_t(PXT_CHARS) * head.MAX_X * head.MAX_Y;
}

}  // namespace

const char* PXT_CHECK(const unsigned char* bytes, size_t length) {
  if (bytes == nullptr || length < size_t(PXT_HEAD_SIZE)) return "File size mismatch in load_pxt\n";
  const PXT_HEAD head = read_head(bytes);
  const int record = head.MAX_X * head.MAX_Y;
  if (record == 0) return "Unable to malloc memory\nThe font's header gives records of 0 bytes\n";
  if (head.MAX_Y > PXT_CELL_ROWS)
    return message("Font height of %d rows is more than 48 in load_pxt\n", head.MAX_Y);
  for (int i = 0; i < PXT_CHARS; i++) {
    const int w = head.x_size[i], h = head.y_size[i];
    if (w > MAX_WIDTH_PX)
      return message("Character %d is %d pixels wide, more than 64, in load_pxt\n", 32 + i, w);
    if (h > PXT_CELL_ROWS)
      return message("Character %d is %d rows high, more than 48, in load_pxt\n", 32 + i, h);
    if (h * row_bytes(w) > record)
      return message("Character %d does not fit in its record of %d bytes in load_pxt\n", 32 + i, record);
  }
  if (length < file_size(head)) return "File size mismatch in load_pxt\n";
  return nullptr;
}

namespace {

// For each count of bytes 0..8 kept of a row, the 8-byte mask that keeps them
// (in memory order), so a row moves as one 8-byte block.
constexpr std::array<std::array<uint8_t, 8>, 9> KEEP_BYTES = [] {
  std::array<std::array<uint8_t, 8>, 9> t{};
  for (size_t n = 0; n <= 8; n++)
    for (size_t k = 0; k < n; k++) t[n][k] = 0xFF;
  return t;
}();

// The copy of a checked image: rows of character i go to the bottom of its
// cell, only their first num_bytes bytes (the rest of the cell keeps what it held).
int decode_checked(const unsigned char* bytes, size_t length, unsigned char* font_buffer) {
  const PXT_HEAD head = read_head(bytes);
  std::memcpy(font_buffer, &head, sizeof head);
  font_buffer[0] = PXT_CELL_ROW_BYTES;
  font_buffer[1] = PXT_CELL_ROWS;
  const size_t record = size_t(head.MAX_X) * head.MAX_Y;
  int widest = 0;
  for (int i = 0; i < PXT_CHARS; i++) {
    const int w = head.x_size[i], h = head.y_size[i];
    widest = std::max(widest, w);
    const size_t num_bytes = size_t(row_bytes(w));
    // A 64-wide row's ninth byte (columns 64..71) lies outside the cell.
    const size_t kept = std::min<size_t>(num_bytes, PXT_CELL_ROW_BYTES);
    uint64_t keep;
    std::memcpy(&keep, KEEP_BYTES[kept].data(), 8);
    const size_t rec = PXT_HEAD_SIZE + size_t(i) * record;
    unsigned char* cell = PXT_CELL(font_buffer, 32 + i) + size_t(PXT_CELL_ROWS - h) * PXT_CELL_ROW_BYTES;
    // Whole 8-byte loads while they stay inside the image; the image's last bytes one by one.
    size_t whole = size_t(h);
    if (h > 0 && rec + (size_t(h) - 1) * num_bytes + 8 > length)
      whole = rec + 8 > length ? 0 : (length - 8 - rec) / num_bytes + 1;
    const unsigned char* src = bytes + rec;
    if (kept == PXT_CELL_ROW_BYTES) {
      for (size_t j = 0; j < whole; j++) std::memcpy(cell + j * PXT_CELL_ROW_BYTES, src + j * num_bytes, 8);
    } else {
      for (size_t j = 0; j < whole; j++) {
        uint64_t in, out;
        std::memcpy(&in, src + j * num_bytes, 8);
        std::memcpy(&out, cell + j * PXT_CELL_ROW_BYTES, 8);
        out = (out & ~keep) | (in & keep);
        std::memcpy(cell + j * PXT_CELL_ROW_BYTES, &out, 8);
      }
    }
    for (size_t j = whole; j < size_t(h); j++)
      std::memcpy(cell + j * PXT_CELL_ROW_BYTES, src + j * num_bytes, kept);
  }
  return widest;
}

}  // namespace

int PXT_DECODE(const unsigned char* bytes, size_t length, unsigned char* font_buffer) {
  if (PXT_CHECK(bytes, length) != nullptr) return -1;
  return decode_checked(bytes, length, font_buffer);
}

bool PXT_PLAN(const unsigned char* font_buffer, int max_x, int max_y, PXT_LAYOUT* layout) {
  if (max_y < 1 || max_y > 255 || layout == nullptr) return false;
  PXT_HEAD& head = layout->head;
  std::memcpy(&head, font_buffer, sizeof head);
  // Bytes per record row: enough for max_x, raised so no character is cut.
  int per_row = std::clamp(row_bytes(std::max(max_x, 0)), 1, 255);
  for (int i = 0; i < PXT_CHARS; i++) {
    const int need = head.y_size[i] * row_bytes(head.x_size[i]);
    per_row = std::max(per_row, std::min(255, (need + max_y - 1) / max_y));
  }
  layout->record = per_row * max_y;
  layout->cut = 0;
  head.MAX_X = uint8_t(per_row);
  head.MAX_Y = uint8_t(max_y);
  for (int i = 0; i < PXT_CHARS; i++) {
    const int num_bytes = row_bytes(head.x_size[i]);
    if (head.y_size[i] * num_bytes > layout->record) {
      // Even 255 bytes a row cannot hold it: keep the bottom rows that fit.
      head.y_size[i] = uint8_t(layout->record / num_bytes);
      layout->cut++;
    }
  }
  return true;
}

void PXT_RECORD(const unsigned char* font_buffer, const PXT_LAYOUT& layout, int i, unsigned char* rec) {
  std::memset(rec, 0, size_t(layout.record));
  const int w = layout.head.x_size[i], h = layout.head.y_size[i];
  const int num_bytes = row_bytes(w);
  const int kept = std::min(num_bytes, PXT_CELL_ROW_BYTES);  // a ninth byte is written 0
  const unsigned char* cell = font_buffer + PXT_HEAD_SIZE + size_t(i) * PXT_CELL_SIZE;
  for (int j = 0; j < h; j++) {
    const int row = PXT_CELL_ROWS - h + j;
    if (row < 0) continue;  // taller than a cell: nothing above row 0 to store
    std::memcpy(rec + j * num_bytes, cell + row * PXT_CELL_ROW_BYTES, size_t(kept));
  }
}

std::vector<unsigned char> PXT_ENCODE(const unsigned char* font_buffer, int max_x, int max_y,
                                      std::string* warning) {
  PXT_LAYOUT layout;
  if (!PXT_PLAN(font_buffer, max_x, max_y, &layout)) return {};
  if (warning && layout.cut) {
    const PXT_HEAD* before = reinterpret_cast<const PXT_HEAD*>(font_buffer);
    for (int i = 0; i < PXT_CHARS; i++)
      if (layout.head.y_size[i] != before->y_size[i])
        *warning += message("Character %d cut to its bottom %d rows to fit the file\n", 32 + i, layout.head.y_size[i]);
  }
  const size_t record = size_t(layout.record);
  std::vector<unsigned char> out(PXT_HEAD_SIZE + PXT_CHARS * record, 0);
  std::memcpy(out.data(), &layout.head, sizeof layout.head);
  for (int i = 0; i < PXT_CHARS; i++) PXT_RECORD(font_buffer, layout, i, out.data() + PXT_HEAD_SIZE + size_t(i) * record);
  return out;
}

int PXT_BUFFER_DROP(const unsigned char* font_buffer) {
  const unsigned char* row = PXT_CELL(const_cast<unsigned char*>(font_buffer), 'A') + 47 * PXT_CELL_ROW_BYTES;
  int rows = 0;
  while (row >= font_buffer) {
    for (int k = 0; k < PXT_CELL_ROW_BYTES; k++)
      if (row[k]) return rows;
    rows++;
    if (row - font_buffer < PXT_CELL_ROW_BYTES) break;
    row -= PXT_CELL_ROW_BYTES;
  }
  return rows;
}

namespace {

// The largest font file anything can ask for: 96 records of 255 x 255 bytes.
constexpr size_t MOST_FONT_BYTES = PXT_HEAD_SIZE + size_t(PXT_CHARS) * 255 * 255;

// The bytes of the last font file read; kept for the next load, never zero-filled.
struct ReadBuffer {
  std::unique_ptr<unsigned char[]> data;
  size_t capacity = 0;
  unsigned char* reserve(size_t n) {
    if (n > capacity) {
      data.reset(new (std::nothrow) unsigned char[n]);
      capacity = data ? n : 0;
    }
    return data.get();
  }
};
ReadBuffer file_bytes;

// Reads up to the largest font file: a regular file in one read of its size,
// anything else until its end. The count of bytes read (short on a read error).
size_t read_font_file(int fd, const struct stat& st, unsigned char*& bytes) {
  const bool sized = S_ISREG(st.st_mode);
  const size_t want = sized ? std::min(size_t(std::max<off_t>(st.st_size, 0)), MOST_FONT_BYTES) : MOST_FONT_BYTES;
  bytes = file_bytes.reserve(std::max<size_t>(want, 1));
  if (bytes == nullptr) return 0;
  size_t got = 0;
  while (got < want) {
    const ssize_t n = read(fd, bytes + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  return got;
}

// 36290 as "36,290".
std::string grouped(size_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); i++) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The line after the loader's own message: which file it was and what it holds,
// its size beside the size a PXT file of its header would have.
std::string not_a_font(const char* filename, const unsigned char* bytes, size_t length) {
  std::string s = std::string(filename) + ": not a font that pxt_edit reads (" + grouped(length) +
                  (length == 1 ? " byte" : " bytes");
  if (length < size_t(PXT_HEAD_SIZE))
    s += "; a PXT font is at least " + grouped(PXT_HEAD_SIZE);
  else if (const size_t want = file_size(read_head(bytes)); want != length)
    s += "; a PXT font with this header would be " + grouped(want);
  else
    s += ", the size of a PXT font with this header";
  return s + ")\n";
}

}  // namespace

int LOAD_PXT(char* filename, unsigned char* font_buffer) {
  // Only a regular file (or a link to one) is a font: a folder, a device or a
  // pipe is treated as a file that does not open. Opened without blocking, so
  // a pipe with no writer cannot hang the start.
  const int fd = open(filename, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return 1;
  }
  // The whole file is read and checked before anything is drawn or written.
  unsigned char* bytes = nullptr;
  const size_t got = read_font_file(fd, st, bytes);
  close(fd);
  if (bytes == nullptr) ERROR("Unable to malloc memory\n");
  if (const char* problem = PXT_CHECK(bytes, got)) {
    static std::string text;
    text = std::string(problem) + not_a_font(filename, bytes, got);
    ERROR(text.c_str());
  }

  PX_MOVE(176, 44);
  PX_SETCOLOR(2);
  for (char* p = filename; *p; p++)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
  PXT_PRINT(filename, int(std::strlen(filename)));

  const int widest = decode_checked(bytes, got, font_buffer);
  const int height = bytes[1];
  MAX_Y = height;
  TOP_LINE = PXT_CELL_ROWS - height;
  MAX_X = std::max(MAX_X, widest);
  return 0;
}

namespace {

// The system's text, then the file and the reason on a line of their own.
[[noreturn]] void save_failed(const char* text, const char* filename) {
  static std::string s;
  s = text;
  s += filename ? filename : "";
  s += ": ";
  s += PXT_WRITE_REASON();
  s += "\n";
  ERROR(s.c_str());
}

constexpr const char* NO_SAVE_BUFFER = "Unable to calloc the save file\n";

}  // namespace

const char* PXT_SAVE(const char* filename, const unsigned char* font_buffer, std::vector<unsigned char>* image) {
  std::string warning;
  std::vector<unsigned char> bytes = PXT_ENCODE(font_buffer, MAX_X, MAX_Y, &warning);
  if (bytes.empty()) {
    // The output is opened before the record buffer is sized, so an output
    // that cannot be made is reported first; an old file is left as it is.
    if (PXT_WRITE_PROBE(filename) != PXT_WRITE_OK) return "Unable to create output file\n";
    return NO_SAVE_BUFFER;
  }
  if (!warning.empty()) std::fputs(warning.c_str(), stderr);
  const int rv = PXT_WRITE_SAFELY(filename, bytes, false);
  if (image) *image = std::move(bytes);
  switch (rv) {
    case PXT_WRITE_OK: return nullptr;
    case PXT_WRITE_HEADER: return "Problem saving header...\n";
    case PXT_WRITE_SHORT: return "Size mismatch in save_pxt\n";
    default: return "Unable to create output file\n";
  }
}

void SAVE_PXT(const char* filename, unsigned char* font_buffer) {
  std::vector<unsigned char> bytes;
  const char* problem = PXT_SAVE(filename, font_buffer, &bytes);
  // From here on the buffer's header holds the file's values, not 8 and 48.
  if (!bytes.empty()) {
    font_buffer[0] = bytes[0];
    font_buffer[1] = bytes[1];
  }
  if (problem == nullptr) return;
  if (problem == NO_SAVE_BUFFER) ERROR(problem);
  save_failed(problem, filename);
}
