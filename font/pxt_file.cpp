// The PXT font file: checked reading into the working buffer, and writing the
// buffer back without ever destroying the file already on disk.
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
  if (record == 0) return "Unable to malloc memory\n";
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

std::vector<unsigned char> PXT_ENCODE(const unsigned char* font_buffer, int max_x, int max_y,
                                      std::string* warning) {
  if (max_y < 1 || max_y > 255) return {};
  PXT_HEAD head = read_head(font_buffer);
  // Bytes per record row: enough for max_x, raised so no character is cut.
  int per_row = std::clamp(row_bytes(std::max(max_x, 0)), 1, 255);
  for (int i = 0; i < PXT_CHARS; i++) {
    const int need = head.y_size[i] * row_bytes(head.x_size[i]);
    per_row = std::max(per_row, std::min(255, (need + max_y - 1) / max_y));
  }
  const int record = per_row * max_y;
  head.MAX_X = uint8_t(per_row);
  head.MAX_Y = uint8_t(max_y);
  for (int i = 0; i < PXT_CHARS; i++) {
    const int num_bytes = row_bytes(head.x_size[i]);
    if (head.y_size[i] * num_bytes > record) {
      // Even 255 bytes a row cannot hold it: keep the bottom rows that fit.
      const int rows = record / num_bytes;
      if (warning)
        *warning += message("Character %d cut to its bottom %d rows to fit the file\n", 32 + i, rows);
      head.y_size[i] = uint8_t(rows);
    }
  }
  std::vector<unsigned char> out(PXT_HEAD_SIZE + size_t(PXT_CHARS) * record, 0);
  std::memcpy(out.data(), &head, sizeof head);
  const std::span<const unsigned char> cells(font_buffer + PXT_HEAD_SIZE, size_t(PXT_CHARS) * PXT_CELL_SIZE);
  for (int i = 0; i < PXT_CHARS; i++) {
    const int w = head.x_size[i], h = head.y_size[i];
    const int num_bytes = row_bytes(w);
    const int kept = std::min(num_bytes, PXT_CELL_ROW_BYTES);  // a ninth byte is written 0
    const auto cell = cells.subspan(size_t(i) * PXT_CELL_SIZE, PXT_CELL_SIZE);
    unsigned char* rec = out.data() + PXT_HEAD_SIZE + size_t(i) * record;
    for (int j = 0; j < h; j++) {
      const int row = PXT_CELL_ROWS - h + j;
      if (row < 0) continue;  // taller than a cell: nothing above row 0 to store
      std::memcpy(rec + j * num_bytes, cell.data() + row * PXT_CELL_ROW_BYTES, kept);
    }
  }
  return out;
}

namespace {

// Ignores SIGXFSZ while alive, so a file size limit shows as a failed write
// instead of killing the program with the temporary file left behind.
struct IgnoreFileSizeSignal {
  struct sigaction old {};
  IgnoreFileSizeSignal() {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGXFSZ, &ign, &old);
  }
  ~IgnoreFileSizeSignal() { sigaction(SIGXFSZ, &old, nullptr); }
};

mode_t default_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A symbolic link is followed, so the link stays and its file gets the font.
std::string resolve_target(const char* filename) {
  struct stat st {};
  if (lstat(filename, &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    auto real = std::filesystem::weakly_canonical(filename, ec);
    if (!ec) return real.string();
  }
  return filename;
}

// Puts the finished temporary file in place of (or, must_be_new, beside no) target.
int install(const std::string& temp, const std::string& target, bool must_be_new) {
  if (!must_be_new) return std::rename(temp.c_str(), target.c_str()) == 0 ? PXT_WRITE_OK : PXT_WRITE_CREATE;
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return PXT_WRITE_OK;
  if (errno == EEXIST) return PXT_WRITE_EXISTS;
  if (errno != EINVAL && errno != ENOSYS) return PXT_WRITE_CREATE;
  // A file system without renameat2: a hard link refuses an existing name too.
  if (link(temp.c_str(), target.c_str()) != 0) return errno == EEXIST ? PXT_WRITE_EXISTS : PXT_WRITE_CREATE;
  unlink(temp.c_str());
  return PXT_WRITE_OK;
}

int write_all(FILE* f, const std::vector<unsigned char>& bytes) {
  const size_t head = std::min(bytes.size(), size_t(PXT_HEAD_SIZE));
  // The header goes out on its own, so a failure there is told apart.
  if (std::fwrite(bytes.data(), 1, head, f) != head || std::fflush(f) != 0) return PXT_WRITE_HEADER;
  const size_t rest = bytes.size() - head;
  if (rest && std::fwrite(bytes.data() + head, 1, rest, f) != rest) return PXT_WRITE_SHORT;
  if (std::fflush(f) != 0 || fsync(fileno(f)) != 0) return PXT_WRITE_SHORT;
  return PXT_WRITE_OK;
}

// Where a save goes: the target (a link followed), what stood there, and an
// open temporary file beside it.
struct SaveTarget {
  std::string target, temp;
  struct stat st {};
  bool exists = false;
  int fd = -1;
};

// PXT_WRITE_OK with t.fd open on a fresh temporary file carrying the target's
// permission bits (and owner, where we may); else the failure, nothing left behind.
int open_temp(const char* filename, bool must_be_new, SaveTarget& t) {
  if (filename == nullptr || *filename == '\0') return PXT_WRITE_CREATE;
  t.target = resolve_target(filename);
  t.exists = stat(t.target.c_str(), &t.st) == 0;
  if (t.exists && must_be_new) return PXT_WRITE_EXISTS;
  // What "wb" could not open is not replaced either: a folder, a read-only file.
  if (t.exists && (!S_ISREG(t.st.st_mode) || access(t.target.c_str(), W_OK) != 0)) return PXT_WRITE_CREATE;
  const mode_t mode = t.exists ? (t.st.st_mode & 07777) : default_mode();

  const std::filesystem::path path(t.target);
  const std::string dir = path.has_parent_path() ? path.parent_path().string() : ".";
  std::string temp_name = ".";
  temp_name += path.filename().string();
  temp_name += ".XXXXXX";
  t.temp = (std::filesystem::path(dir) / temp_name).string();
  t.fd = mkstemp(t.temp.data());
  if (t.fd < 0) return PXT_WRITE_CREATE;
  if (t.exists) (void)!fchown(t.fd, t.st.st_uid, t.st.st_gid);
  if (fchmod(t.fd, mode) != 0) {
    close(t.fd);
    t.fd = -1;
    unlink(t.temp.c_str());
    return PXT_WRITE_CREATE;
  }
  return PXT_WRITE_OK;
}

}  // namespace

int PXT_WRITE_SAFELY(const char* filename, const std::vector<unsigned char>& bytes, bool must_be_new) {
  SaveTarget t;
  if (const int rv = open_temp(filename, must_be_new, t); rv != PXT_WRITE_OK) return rv;
  FILE* f = fdopen(t.fd, "wb");
  if (f == nullptr) {
    close(t.fd);
    unlink(t.temp.c_str());
    return PXT_WRITE_CREATE;
  }
  int rv;
  {
    IgnoreFileSizeSignal guard;
    rv = write_all(f, bytes);
    if (std::fclose(f) != 0 && rv == PXT_WRITE_OK) rv = PXT_WRITE_SHORT;
  }
  if (rv == PXT_WRITE_OK) rv = install(t.temp, t.target, must_be_new);
  // The file is synced before the rename, so a crash leaves the old font or
  // the new one, each whole; the directory itself is not synced (it costs
  // several times the whole save).
  if (rv != PXT_WRITE_OK) unlink(t.temp.c_str());
  return rv;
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

}  // namespace

int LOAD_PXT(char* filename, unsigned char* font_buffer) {
  const int fd = open(filename, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  // A folder opens on this system but is no font: treated as a file that does not open.
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return 1;
  }
  // The whole file is read and checked before anything is drawn or written.
  unsigned char* bytes = nullptr;
  const size_t got = read_font_file(fd, st, bytes);
  close(fd);
  if (bytes == nullptr) ERROR("Unable to malloc memory\n");
  if (const char* problem = PXT_CHECK(bytes, got)) ERROR(problem);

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

void SAVE_PXT(const char* filename, unsigned char* font_buffer) {
  std::string warning;
  const std::vector<unsigned char> bytes = PXT_ENCODE(font_buffer, MAX_X, MAX_Y, &warning);
  if (bytes.empty()) {
    // The output is opened before the record buffer is sized, so an output
    // that cannot be made is reported first; an old file is left as it is.
    SaveTarget t;
    if (open_temp(filename, false, t) != PXT_WRITE_OK) ERROR("Unable to create output file\n");
    close(t.fd);
    unlink(t.temp.c_str());
    ERROR("Unable to calloc the save file\n");
  }
  if (!warning.empty()) std::fputs(warning.c_str(), stderr);
  // From here on the buffer's header holds the file's values, not 8 and 48.
  font_buffer[0] = bytes[0];
  font_buffer[1] = bytes[1];
  switch (PXT_WRITE_SAFELY(filename, bytes, false)) {
    case PXT_WRITE_OK: return;
    case PXT_WRITE_HEADER: ERROR("Problem saving header...\n");
    case PXT_WRITE_SHORT: ERROR("Size mismatch in save_pxt\n");
    default: ERROR("Unable to create output file\n");
  }
}
