// The PXT font file: checked reading into the working buffer, and writing the
// buffer back without ever destroying the file already on disk.
#include "font/pxt.h"
#include "screen/px.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

int PXT_DECODE(const unsigned char* bytes, size_t length, unsigned char* font_buffer) {
  if (PXT_CHECK(bytes, length) != nullptr) return -1;
  const PXT_HEAD head = read_head(bytes);
  std::memcpy(font_buffer, &head, sizeof head);
  font_buffer[0] = PXT_CELL_ROW_BYTES;
  font_buffer[1] = PXT_CELL_ROWS;
  const size_t record = size_t(head.MAX_X) * head.MAX_Y;
  int widest = 0;
  for (int i = 0; i < PXT_CHARS; i++) {
    const int w = head.x_size[i], h = head.y_size[i];
    widest = std::max(widest, w);
    const int num_bytes = row_bytes(w);
    // A 64-wide row's ninth byte (columns 64..71) lies outside the cell.
    const int kept = std::min(num_bytes, PXT_CELL_ROW_BYTES);
    const unsigned char* rec = bytes + PXT_HEAD_SIZE + i * record;
    unsigned char* cell = PXT_CELL(font_buffer, 32 + i);
    const int skip = PXT_CELL_ROWS - h;
    for (int j = 0; j < h; j++)
      std::memcpy(cell + (skip + j) * PXT_CELL_ROW_BYTES, rec + j * num_bytes, kept);
  }
  return widest;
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

// Why the last PXT_WRITE_SAFELY failed: a system error number, or our own text.
int last_errno = 0;
const char* last_text = nullptr;

int fail(int rv, int err, const char* text = nullptr) {
  last_errno = err;
  last_text = text;
  return rv;
}

constexpr const char* NOT_REGULAR = "Not a regular file";
constexpr int MOST_LINKS = 40;  // the system's own limit on a chain of links

mode_t default_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows a chain of symbolic links to the name the font goes to, also when
// the last one dangles (the font then makes the file it points at). A loop, or
// a chain longer than the system follows, is refused with ELOOP.
bool resolve_target(const char* filename, std::string& target) {
  target = filename;
  for (int hops = 0;; hops++) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (hops == MOST_LINKS) {
      errno = ELOOP;
      return false;
    }
    std::vector<char> buf(std::max<size_t>(size_t(st.st_size), PATH_MAX) + 1);
    const ssize_t n = readlink(target.c_str(), buf.data(), buf.size());
    if (n < 0) return false;
    if (n == 0 || size_t(n) == buf.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string to(buf.data(), size_t(n));
    target = (to.front() == '/') ? to : folder_of(target) + "/" + to;
  }
}

int write_all(int fd, const std::vector<unsigned char>& bytes) {
  IgnoreFileSizeSignal guard;
  const size_t head = std::min(bytes.size(), size_t(PXT_HEAD_SIZE));
  size_t done = 0;
  // The header goes out on its own, so a failure there is told apart.
  while (done < bytes.size()) {
    const size_t end = done < head ? head : bytes.size();
    const ssize_t n = write(fd, bytes.data() + done, end - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      return fail(done < head ? PXT_WRITE_HEADER : PXT_WRITE_SHORT, err);
    }
    done += size_t(n);
  }
  if (fsync(fd) != 0) return fail(PXT_WRITE_SHORT, errno);
  return PXT_WRITE_OK;
}

// A temporary file in folder dir: unnamed (O_TMPFILE) where the file system
// allows, so a crash leaves nothing behind; else named .NAME.XXXXXX. It is
// locked while its writer lives, which tells a crashed save's leftover from a
// save still running.
struct Temp {
  int fd = -1;
  std::string name;  // empty while unnamed
};

int open_temp(const std::string& target, mode_t mode, const struct stat* old, Temp& t) {
  const std::string dir = folder_of(target);
  // An unnamed file is named through /proc/self/fd, so it needs /proc.
  const bool can_name = access("/proc/self/fd", X_OK) == 0;
  t.fd = can_name ? open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode) : -1;
  if (!can_name) errno = EOPNOTSUPP;
  if (t.fd < 0) {
    // A file system without unnamed files: a named one, as before.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(PXT_WRITE_CREATE, errno);
    t.name = dir + "/." + target.substr(target.rfind('/') + 1) + ".XXXXXX";
    t.fd = mkostemp(t.name.data(), O_CLOEXEC);
    if (t.fd < 0) return fail(PXT_WRITE_CREATE, errno);
  }
  flock(t.fd, LOCK_EX);
  if (old) (void)!fchown(t.fd, old->st_uid, old->st_gid);
  if (fchmod(t.fd, mode) != 0) return fail(PXT_WRITE_CREATE, errno);
  return PXT_WRITE_OK;
}

void drop_temp(Temp& t) {
  if (!t.name.empty()) unlink(t.name.c_str());
  if (t.fd >= 0) close(t.fd);
  t.fd = -1;
}

// Gives an unnamed temporary file a name beside the target.
int name_temp(const std::string& target, Temp& t) {
  const std::string proc = "/proc/self/fd/" + std::to_string(t.fd);
  const std::string base = folder_of(target) + "/." + target.substr(target.rfind('/') + 1) + ".";
  static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int tries = 0; tries < 100; tries++) {
    std::string name = base;
    unsigned v = unsigned(getpid()) * 2654435761u ^ unsigned(tries * 40503) ^ unsigned(reinterpret_cast<uintptr_t>(&t));
    v ^= unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int k = 0; k < 6; k++, v /= 62) name += LETTERS[v % 62];
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      t.name = name;
      return PXT_WRITE_OK;
    }
    if (errno != EEXIST) return fail(PXT_WRITE_CREATE, errno);
  }
  return fail(PXT_WRITE_CREATE, EEXIST);
}

// Leftovers of saves that were killed between naming their temporary file and
// renaming it: .NAME.XXXXXX beside the target that no living save holds locked.
void sweep_leftovers(const std::string& target) {
  const std::string dir = folder_of(target);
  const std::string prefix = "." + target.substr(target.rfind('/') + 1) + ".";
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* e = readdir(d)) {
    const std::string_view n = e->d_name;
    if (n.size() != prefix.size() + 6 || n.substr(0, prefix.size()) != prefix) continue;
    if (!std::all_of(n.begin() + long(prefix.size()), n.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
      continue;
    const std::string path = dir + "/" + std::string(n);
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlink(path.c_str());
    close(fd);
  }
  closedir(d);
}

// Writes bytes to a new file at target through a temporary file; replace: an
// existing target is replaced in one step, else it is left and EXISTS returned.
int write_new(const std::string& target, const std::vector<unsigned char>& bytes, bool replace, mode_t mode,
              const struct stat* old) {
  Temp t;
  int rv = open_temp(target, mode, old, t);
  if (rv == PXT_WRITE_OK) rv = write_all(t.fd, bytes);
  if (rv == PXT_WRITE_OK && !replace) {
    // Linking refuses an existing name, so nothing is ever replaced.
    if (t.name.empty()) {
      const std::string proc = "/proc/self/fd/" + std::to_string(t.fd);
      if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0)
        rv = errno == EEXIST ? PXT_WRITE_EXISTS : fail(PXT_WRITE_CREATE, errno);
    } else if (renameat2(AT_FDCWD, t.name.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      t.name.clear();
    } else if (errno == EEXIST) {
      rv = PXT_WRITE_EXISTS;
    } else if (errno != EINVAL && errno != ENOSYS) {
      rv = fail(PXT_WRITE_CREATE, errno);
    } else if (link(t.name.c_str(), target.c_str()) != 0) {
      rv = errno == EEXIST ? PXT_WRITE_EXISTS : fail(PXT_WRITE_CREATE, errno);
    }
  } else if (rv == PXT_WRITE_OK) {
    // No call puts an unnamed file over an existing name, so it is named just
    // before the rename; a kill in between leaves a file the next save sweeps.
    if (t.name.empty()) rv = name_temp(target, t);
    if (rv == PXT_WRITE_OK) {
      if (std::rename(t.name.c_str(), target.c_str()) == 0)
        t.name.clear();
      else
        rv = fail(PXT_WRITE_CREATE, errno);
    }
  }
  // The file is synced before it is linked in, so a crash leaves the old font
  // or the new one, each whole; the folder itself is not synced (it costs
  // several times the whole save).
  drop_temp(t);
  return rv;
}

// A file with several names is written in place, so every name sees the new
// font; a complete copy (NAME.copy) is made first, so a crash during the write
// leaves either the old file or the copy, and it goes once the file is whole.
int write_in_place(const std::string& target, const std::vector<unsigned char>& bytes, const struct stat& st) {
  const std::string copy = target + ".copy";
  struct stat cs {};
  if (lstat(copy.c_str(), &cs) == 0 && (!S_ISREG(cs.st_mode) || cs.st_nlink != 1))
    return fail(PXT_WRITE_CREATE, EEXIST);  // not a copy of ours: left alone
  int rv = write_new(copy, bytes, true, st.st_mode & 07777, &st);
  if (rv != PXT_WRITE_OK) return rv;
  const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(PXT_WRITE_CREATE, errno);
  rv = write_all(fd, bytes);
  if (rv == PXT_WRITE_OK && ftruncate(fd, off_t(bytes.size())) != 0) rv = fail(PXT_WRITE_SHORT, errno);
  if (rv == PXT_WRITE_OK && fsync(fd) != 0) rv = fail(PXT_WRITE_SHORT, errno);
  close(fd);
  if (rv == PXT_WRITE_OK) unlink(copy.c_str());
  return rv;
}

}  // namespace

namespace {

// Where a save of filename goes and what stands there now; PXT_WRITE_OK, or the
// failure (with its reason) when nothing may be written there.
struct Target {
  std::string path;
  struct stat st {};
  bool exists = false;
};

int check_target(const char* filename, bool must_be_new, Target& t) {
  if (filename == nullptr || *filename == '\0') return fail(PXT_WRITE_CREATE, ENOENT);
  if (!resolve_target(filename, t.path)) return fail(PXT_WRITE_CREATE, errno);
  t.exists = stat(t.path.c_str(), &t.st) == 0;
  if (t.exists && must_be_new) return PXT_WRITE_EXISTS;
  // What "wb" could not open is not replaced either: a folder, a read-only file;
  // nor what is no file at all (a device, a pipe).
  if (t.exists && S_ISDIR(t.st.st_mode)) return fail(PXT_WRITE_CREATE, EISDIR);
  if (t.exists && !S_ISREG(t.st.st_mode)) return fail(PXT_WRITE_CREATE, 0, NOT_REGULAR);
  if (t.exists && access(t.path.c_str(), W_OK) != 0) return fail(PXT_WRITE_CREATE, errno);
  return PXT_WRITE_OK;
}

// Whether a file could be made at filename now (a temporary one is made and dropped).
int probe_target(const char* filename) {
  Target t;
  if (const int rv = check_target(filename, false, t); rv != PXT_WRITE_OK) return rv;
  Temp temp;
  const int rv = open_temp(t.path, default_mode(), nullptr, temp);
  drop_temp(temp);
  return rv;
}

}  // namespace

const char* PXT_WRITE_REASON() {
  if (last_text) return last_text;
  return std::strerror(last_errno);
}

int PXT_WRITE_SAFELY(const char* filename, const std::vector<unsigned char>& bytes, bool must_be_new) {
  Target t;
  if (const int rv = check_target(filename, must_be_new, t); rv != PXT_WRITE_OK) return rv;
  if (!must_be_new) sweep_leftovers(t.path);
  if (t.exists && t.st.st_nlink > 1) return write_in_place(t.path, bytes, t.st);
  return write_new(t.path, bytes, !must_be_new, t.exists ? (t.st.st_mode & 07777) : default_mode(),
                   t.exists ? &t.st : nullptr);
}

int LOAD_PXT(char* filename, unsigned char* font_buffer) {
  // Only a regular file (or a link to one) is a font: a folder, a device or a
  // pipe is treated as a file that does not open. Opened without blocking, so
  // a pipe with no writer cannot hang the start.
  const int fd = open(filename, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 1;
  struct stat st {};
  FILE* f = nullptr;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (f = fdopen(fd, "rb")) == nullptr) {
    close(fd);
    return 1;
  }
  // The whole file is read and checked before anything is drawn or written.
  std::vector<unsigned char> bytes(PXT_HEAD_SIZE);
  size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  if (got == bytes.size()) {
    bytes.resize(file_size(read_head(bytes.data())));
    got += std::fread(bytes.data() + got, 1, bytes.size() - got, f);
  }
  std::fclose(f);
  if (const char* problem = PXT_CHECK(bytes.data(), got)) ERROR(problem);

  PX_MOVE(176, 44);
  PX_SETCOLOR(2);
  for (char* p = filename; *p; p++)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
  PXT_PRINT(filename, int(std::strlen(filename)));

  const int widest = PXT_DECODE(bytes.data(), got, font_buffer);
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

}  // namespace

void SAVE_PXT(const char* filename, unsigned char* font_buffer) {
  std::string warning;
  const std::vector<unsigned char> bytes = PXT_ENCODE(font_buffer, MAX_X, MAX_Y, &warning);
  if (bytes.empty()) {
    // The output is opened before the record buffer is sized, so an output
    // that cannot be made is reported first; an old file is left as it is.
    if (probe_target(filename) != PXT_WRITE_OK) save_failed("Unable to create output file\n", filename);
    ERROR("Unable to calloc the save file\n");
  }
  if (!warning.empty()) std::fputs(warning.c_str(), stderr);
  // From here on the buffer's header holds the file's values, not 8 and 48.
  font_buffer[0] = bytes[0];
  font_buffer[1] = bytes[1];
  switch (PXT_WRITE_SAFELY(filename, bytes, false)) {
    case PXT_WRITE_OK: return;
    case PXT_WRITE_HEADER: save_failed("Problem saving header...\n", filename);
    case PXT_WRITE_SHORT: save_failed("Size mismatch in save_pxt\n", filename);
    default: save_failed("Unable to create output file\n", filename);
  }
}
