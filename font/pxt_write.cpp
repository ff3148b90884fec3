// Writing a file without ever destroying the one already on disk: through a
// temporary file beside it, links followed, hard links kept, the file locked
// while it is written, and several files put in place as one.
#include "font/pxt.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <memory>
#include <new>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

int (*PXT_WRITE_HOOK)(int step) = nullptr;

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

// A step of a save, told to the tests' hook; not 0: the step fails with that errno.
int step(int which) { return PXT_WRITE_HOOK ? PXT_WRITE_HOOK(which) : 0; }

constexpr const char* NOT_REGULAR = "Not a regular file";
constexpr const char* TWO_AS_ONE = "Two of the files to write are one file";
constexpr int MOST_LINKS = 40;  // the system's own limit on a chain of links

// The umask can only be read by setting it; signals wait meanwhile, so a rescue
// written from a handler never gets the mask of 0 in between.
mode_t default_mode() {
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  const mode_t mask = umask(0);
  umask(mask);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return 0666 & ~mask;
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The name of a temporary file for target without its six random letters:
// .NAME.save- beside it. The tag tells ours from a user's own .NAME.abc123,
// which the sweep of leftovers must never remove. A long NAME is cut, so the
// temporary name fits wherever NAME itself does.
std::string temp_stem(const std::string& target) {
  constexpr size_t MOST_NAME = 200;  // of the 255 bytes a name may have
  std::string stem = ".";
  stem += target.substr(target.rfind('/') + 1, MOST_NAME);
  stem += ".save-";
  return stem;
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

// Writes size bytes at data; header: they are the file's header, whose failure
// is told apart. A megabyte a write: one write of hundreds of megabytes runs many
// times slower than the same bytes in pieces.
int write_out(int fd, const unsigned char* data, size_t size, bool header) {
  constexpr size_t most = size_t(1) << 20;
  const int failure = header ? PXT_WRITE_HEADER : PXT_WRITE_SHORT;
  for (size_t done = 0; done < size;) {
    if (const int err = step(PXT_STEP_WRITE)) return fail(failure, err);
    const ssize_t n = write(fd, data + done, std::min(size - done, most));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(failure, n < 0 ? errno : ENOSPC);
    done += size_t(n);
  }
  return PXT_WRITE_OK;
}

// Writes bytes and then every piece more gives, and syncs them.
int write_all(int fd, const std::vector<unsigned char>& bytes, const PXT_MORE* more = nullptr) {
  IgnoreFileSizeSignal guard;
  const size_t head = std::min(bytes.size(), size_t(PXT_HEAD_SIZE));
  int rv = write_out(fd, bytes.data(), head, true);
  if (rv == PXT_WRITE_OK) rv = write_out(fd, bytes.data() + head, bytes.size() - head, false);
  std::vector<unsigned char> piece;
  while (rv == PXT_WRITE_OK && more) {
    piece.clear();
    // Made while the file is open: a piece that cannot be made fails the save as a full disk would.
    try {
      (*more)(&piece);
    } catch (const std::bad_alloc&) {
      rv = fail(PXT_WRITE_SHORT, ENOMEM);
      break;
    }
    if (piece.empty()) break;
    rv = write_out(fd, piece.data(), piece.size(), false);
  }
  if (rv == PXT_WRITE_OK && fsync(fd) != 0) rv = fail(PXT_WRITE_SHORT, errno);
  return rv;
}

// A temporary file in folder dir: unnamed (O_TMPFILE) where the file system
// allows, so a crash leaves nothing behind; else named .NAME.save-XXXXXX. It is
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
    t.name = dir + "/" + temp_stem(target) + "XXXXXX";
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

// Leftovers of saves that were killed between naming their temporary file and
// renaming it: .NAME.save-XXXXXX beside the target that no living save holds
// locked. locked: the target, when this save holds its lock; a second name of
// it in that series was left by a save killed before its rename.
void sweep_leftovers(const std::string& target, const struct stat* locked) {
  const std::string dir = folder_of(target);
  const std::string prefix = temp_stem(target);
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
    const bool known = fstat(fd, &st) == 0;
    const bool of_target = known && locked && st.st_dev == locked->st_dev && st.st_ino == locked->st_ino;
    if (of_target || (known && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid() &&
                      flock(fd, LOCK_EX | LOCK_NB) == 0))
      unlink(path.c_str());
    close(fd);
  }
  closedir(d);
}

// Writes bytes to a new file at target through a temporary file; an existing
// target is left as it is and EXISTS returned.
int write_new(const std::string& target, const std::vector<unsigned char>& bytes, mode_t mode, const struct stat* old) {
  Temp t;
  int rv = open_temp(target, mode, old, t);
  if (rv == PXT_WRITE_OK) rv = write_all(t.fd, bytes);
  // Linking refuses an existing name, so nothing is ever replaced. The file is
  // synced before it is linked in, so a crash leaves no part of a font there.
  if (rv == PXT_WRITE_OK && t.name.empty()) {
    const std::string proc = "/proc/self/fd/" + std::to_string(t.fd);
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0)
      rv = errno == EEXIST ? PXT_WRITE_EXISTS : fail(PXT_WRITE_CREATE, errno);
  } else if (rv == PXT_WRITE_OK) {
    if (renameat2(AT_FDCWD, t.name.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      t.name.clear();
    } else if (errno == EEXIST) {
      rv = PXT_WRITE_EXISTS;
    } else if (errno != EINVAL && errno != ENOSYS) {
      rv = fail(PXT_WRITE_CREATE, errno);
    } else if (link(t.name.c_str(), target.c_str()) != 0) {
      rv = errno == EEXIST ? PXT_WRITE_EXISTS : fail(PXT_WRITE_CREATE, errno);
    }
  }
  drop_temp(t);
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
  // A new file is never made through a link: one planted under the name (in a
  // shared temporary folder, say) could point anywhere the writer may write.
  struct stat ls {};
  if (must_be_new && lstat(filename, &ls) == 0) return PXT_WRITE_EXISTS;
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

}  // namespace

namespace {

// The file a save replaces or rewrites, open and locked (flock, exclusive) from
// before anything is written until the last sync: every save of ours to it waits
// for the one before, so two never mix their bytes, and the copy of a save still
// running is never taken for one left by a save that was cut short.
struct Locked {
  int fd = -1;
  struct stat st {};
  bool readable = false, writable = false;
  Locked() = default;
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  ~Locked() {
    if (fd >= 0) close(fd);
  }
};

// Opens and locks the file at path, waiting for any save of ours that holds it.
// 0; ENOENT when no file stands there (any more); else why not.
int lock_target(const std::string& path, Locked& l) {
  for (int tries = 0; tries < 100; tries++) {
    bool readable = true, writable = true;
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
      readable = false;
      fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    if (fd < 0 && errno == EACCES) {
      readable = true, writable = false;
      fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    if (fd < 0) return errno;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return EINVAL;
    }
    int err = 0;
    while (flock(fd, LOCK_EX) != 0)
      if (errno != EINTR) {
        err = errno;
        break;
      }
    // While it waited, another save may have put a new file under the name.
    struct stat now {};
    const bool gone = stat(path.c_str(), &now) != 0;
    if (err == 0 && !gone && now.st_dev == st.st_dev && now.st_ino == st.st_ino && fstat(fd, &l.st) == 0) {
      l.fd = fd;
      l.readable = readable;
      l.writable = writable;
      return 0;
    }
    close(fd);
    if (err != 0) return err;
    if (gone) return ENOENT;
  }
  return EAGAIN;
}

bool read_whole(int fd, size_t size, std::vector<unsigned char>& out) {
  out.resize(size);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = pread(fd, out.data() + got, size - got, off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
}

uint64_t hash_of(const std::vector<unsigned char>& bytes) {
  uint64_t h = 1469598103934665603u;  // FNV-1a
  for (unsigned char b : bytes) h = (h ^ b) * 1099511628211u;
  return h;
}

// The complete copy made before a file with several names is written in place:
// .NAME.save-copy beside it, the new bytes followed by this mark, which tells
// ours from any file of a user's (the magic and the hash of the bytes before it
// must both agree) and says what the file held before.
struct CopyMark {
  char magic[16];
  uint64_t body_hash;    // of the new bytes
  uint64_t dev, ino;     // the file it was made for
  uint64_t old_size, old_hash;
  uint64_t old_known;    // 0: the old file could not be read
};
constexpr char COPY_MAGIC[16] = "PXT_EDIT copy 1";
constexpr size_t MOST_COPY_BYTES = size_t(1) << 30;

std::string copy_name(const std::string& target) {
  const size_t slash = target.rfind('/');
  return (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + temp_stem(target) + "copy";
}

// Writes bytes over the locked file from its start, cut to their length and synced.
int rewrite(const Locked& l, const std::vector<unsigned char>& bytes) {
  if (!l.writable) return fail(PXT_WRITE_CREATE, EACCES);
  if (lseek(l.fd, 0, SEEK_SET) != 0) return fail(PXT_WRITE_CREATE, errno);
  int rv = write_all(l.fd, bytes);
  if (rv == PXT_WRITE_OK && ftruncate(l.fd, off_t(bytes.size())) != 0) rv = fail(PXT_WRITE_SHORT, errno);
  if (rv == PXT_WRITE_OK && fsync(l.fd) != 0) rv = fail(PXT_WRITE_SHORT, errno);
  return rv;
}

// Whether now is what an in-place write of body over a file of old_size bytes
// leaves when it is cut short: the first bytes of body (at least one) and the
// old file's tail, or more of body than the old file had.
bool cut_short(const std::vector<unsigned char>& now, const std::vector<unsigned char>& body, uint64_t old_size) {
  size_t same = 0;
  while (same < now.size() && same < body.size() && now[same] == body[same]) same++;
  return same >= 1 && (now.size() == old_size || (same == now.size() && now.size() > old_size));
}

void say(const char* shown, const std::string& copy, const char* what) {
  std::fprintf(stderr, "%s: a save of it was cut short; %s %s\n", shown, what, copy.c_str());
}

// Hands a copy of ours whose file changed since to the user, as NAME.copy (or
// NAME.copy.N: nothing is replaced). Its name, or "" when none could be made.
std::string keep_for_user(const std::string& target, const std::vector<unsigned char>& body, mode_t mode) {
  for (int n = 0; n < 100; n++) {
    std::string name = target + ".copy";
    if (n > 0) {
      name += '.';
      name += std::to_string(n);
    }
    const int rv = write_new(name, body, mode, nullptr);
    if (rv == PXT_WRITE_OK) return name;
    if (rv != PXT_WRITE_EXISTS) break;
  }
  return "";
}

// Deals with the copy a save that was cut short left beside the locked target:
// says on standard error which file is whole, restores the target from the copy
// when the target is not, and removes the copy. shown: the name the user gave.
// 0 (no copy of ours is left), or why one is still there.
int recover(const std::string& target, const char* shown, Locked& l) {
  const std::string copy = copy_name(target);
  const int cfd = open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (cfd < 0) return errno == ENOENT ? 0 : EEXIST;
  struct stat cs {};
  std::vector<unsigned char> body;
  const bool ours_to_read = fstat(cfd, &cs) == 0 && S_ISREG(cs.st_mode) && cs.st_nlink == 1 && cs.st_uid == geteuid() &&
                            size_t(cs.st_size) >= sizeof(CopyMark) && size_t(cs.st_size) <= MOST_COPY_BYTES &&
                            read_whole(cfd, size_t(cs.st_size), body);
  close(cfd);
  CopyMark m {};
  if (ours_to_read) std::memcpy(&m, body.data() + body.size() - sizeof m, sizeof m);
  if (ours_to_read) body.resize(body.size() - sizeof m);
  if (!ours_to_read || std::memcmp(m.magic, COPY_MAGIC, sizeof m.magic) != 0 || hash_of(body) != m.body_hash)
    return EEXIST;  // a user's own file
  std::vector<unsigned char> now;
  const bool same_file = m.dev == uint64_t(l.st.st_dev) && m.ino == uint64_t(l.st.st_ino);
  // Far larger than any font of ours: no save of ours left it half written.
  const bool huge = size_t(l.st.st_size) > MOST_COPY_BYTES;
  const bool read = l.readable && !huge && read_whole(l.fd, size_t(l.st.st_size), now);
  if (same_file && read && now == body) {
    say(shown, copy, "it is whole (the new font), and it no longer needs the copy");
  } else if (same_file && read && m.old_known && now.size() == m.old_size && hash_of(now) == m.old_hash) {
    say(shown, copy, "it is whole (the font it held before), and it no longer needs the copy");
  } else if (same_file && !huge && (!read || cut_short(now, body, m.old_size))) {
    if (rewrite(l, body) != PXT_WRITE_OK) {
      std::fprintf(stderr, "%s: a save of it was cut short and left it not whole; the whole font is in %s (%s)\n", shown,
                   copy.c_str(), PXT_WRITE_REASON());
      return EEXIST;
    }
    say(shown, copy, "it was not whole and is restored from");
  } else {
    const std::string kept = keep_for_user(target, body, cs.st_mode & 07777);
    if (kept.empty()) return EEXIST;
    std::fprintf(stderr, "%s: changed since a save of it was cut short; that save's font is kept as %s\n", shown,
                 kept.c_str());
  }
  unlink(copy.c_str());
  fstat(l.fd, &l.st);
  return 0;
}

// One file of a save, made ready beside its target before any file is put in place.
struct Prepared {
  std::string path;  // where the bytes go, links followed
  const std::vector<unsigned char>* bytes = nullptr;
  std::vector<unsigned char> gathered;  // in place: a file given in pieces, whole
  Locked lock;       // the file there now, when there is one
  bool in_place = false;
  Temp temp;               // replacing: the new file, written, synced and named
  std::string backup;      // replacing, once put: a second name of the old file, for undoing it
  std::string copy;        // in place: the complete copy of ours
  std::vector<unsigned char> old;  // in place: what the file held, for undoing it
  bool old_known = false;
  bool copy_needed = false;  // in place: the write failed and the old font could not go back
  bool put = false;
};

// Links from (a path, or an unnamed file's /proc name) to a free name of our
// temporary files beside target. The name, or "" with errno set.
std::string link_beside(const std::string& from, const std::string& target, int flags) {
  const std::string base = folder_of(target) + "/" + temp_stem(target);
  static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int tries = 0; tries < 100; tries++) {
    std::string name = base;
    unsigned v = unsigned(getpid()) * 2654435761u ^ unsigned(tries * 40503) ^ unsigned(reinterpret_cast<uintptr_t>(&name));
    v ^= unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int k = 0; k < 6; k++, v /= 62) name += LETTERS[v % 62];
    if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), flags) == 0) return name;
    if (errno != EEXIST) return "";
  }
  errno = EEXIST;
  return "";
}

// Makes one file of a save ready; before: the files of the save made ready already.
int prepare(const PXT_WRITE_FILE& file, Prepared& p, const std::vector<std::unique_ptr<Prepared>>& before) {
  const char* filename = file.name;
  Target t;
  if (const int rv = check_target(filename, false, t); rv != PXT_WRITE_OK) return rv;
  // A file locked twice would wait for itself.
  for (const auto& b : before)
    if (b->path == t.path || (t.exists && b->lock.fd >= 0 && b->lock.st.st_dev == t.st.st_dev &&
                              b->lock.st.st_ino == t.st.st_ino))
      return fail(PXT_WRITE_CREATE, 0, TWO_AS_ONE);
  p.path = t.path;
  p.bytes = file.bytes;
  if (t.exists) {
    const int err = lock_target(p.path, p.lock);
    if (err != 0 && err != ENOENT) return fail(PXT_WRITE_CREATE, err);
    if (err == 0 && recover(p.path, filename, p.lock) != 0) return fail(PXT_WRITE_CREATE, EEXIST);
  }
  // Before the names are counted: a killed save's second name of the file is no name of the user's.
  sweep_leftovers(p.path, p.lock.fd >= 0 ? &p.lock.st : nullptr);
  if (p.lock.fd >= 0) fstat(p.lock.fd, &p.lock.st);
  const bool exists = p.lock.fd >= 0;
  const mode_t mode = exists ? (p.lock.st.st_mode & 07777) : default_mode();
  if (exists && p.lock.st.st_nlink > 1) {
    // Several names: written in place, so every name sees the new font, after a
    // complete copy is on disk, so a kill during the write leaves a whole font.
    p.in_place = true;
    // The copy and the rewrite both need the whole file (a file with several names is seldom huge).
    if (file.more) {
      p.gathered = *file.bytes;
      PXT_GATHER(*file.more, &p.gathered);
      p.bytes = &p.gathered;
    }
    const std::vector<unsigned char>& bytes = *p.bytes;
    p.old_known = p.lock.readable && size_t(p.lock.st.st_size) <= MOST_COPY_BYTES &&
                  read_whole(p.lock.fd, size_t(p.lock.st.st_size), p.old);
    CopyMark m {};
    std::memcpy(m.magic, COPY_MAGIC, sizeof m.magic);
    m.body_hash = hash_of(bytes);
    m.dev = uint64_t(p.lock.st.st_dev), m.ino = uint64_t(p.lock.st.st_ino);
    m.old_size = uint64_t(p.lock.st.st_size), m.old_hash = hash_of(p.old), m.old_known = p.old_known;
    std::vector<unsigned char> marked = bytes;
    marked.insert(marked.end(), reinterpret_cast<const unsigned char*>(&m), reinterpret_cast<const unsigned char*>(&m + 1));
    const std::string copy = copy_name(p.path);
    const int rv = write_new(copy, marked, mode, &p.lock.st);
    if (rv == PXT_WRITE_EXISTS) return fail(PXT_WRITE_CREATE, EEXIST);
    if (rv != PXT_WRITE_OK) return rv;
    p.copy = copy;
    // The copy's name must be on disk before the old file is overwritten, or a
    // power cut could leave neither.
    if (const int dir = open(folder_of(copy).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
      (void)fsync(dir);
      close(dir);
    }
  } else {
    int rv = open_temp(p.path, mode, exists ? &p.lock.st : nullptr, p.temp);
    if (rv == PXT_WRITE_OK) rv = write_all(p.temp.fd, *p.bytes, file.more);
    // No call puts an unnamed file over a name, so it is named now; a kill
    // before it is put in place leaves a file the next save sweeps.
    if (rv == PXT_WRITE_OK && p.temp.name.empty()) {
      p.temp.name = link_beside("/proc/self/fd/" + std::to_string(p.temp.fd), p.path, AT_SYMLINK_FOLLOW);
      if (p.temp.name.empty()) rv = fail(PXT_WRITE_CREATE, errno);
    }
    if (rv != PXT_WRITE_OK) return rv;
  }
  if (const int err = step(PXT_STEP_PREPARED)) return fail(PXT_WRITE_CREATE, err);
  return PXT_WRITE_OK;
}

// Puts a prepared file in place; keep: what stood there is kept until the save
// is done, so it can be put back.
int put(Prepared& p, bool keep) {
  if (const int err = step(PXT_STEP_PUT)) return fail(PXT_WRITE_CREATE, err);
  if (p.in_place) {
    const int rv = rewrite(p.lock, *p.bytes);
    if (rv != PXT_WRITE_OK) {
      const int err = last_errno;
      // What the write left is neither font: the old one goes back, else the copy stays.
      if (p.old_known && rewrite(p.lock, p.old) == PXT_WRITE_OK) {
        unlink(p.copy.c_str());
        p.copy.clear();
      } else {
        p.copy_needed = true;  // the next save or open restores the file from it
      }
      return fail(rv, err);
    }
  } else {
    if (keep && p.lock.fd >= 0) {
      p.backup = link_beside(p.path, p.path, 0);
      if (p.backup.empty()) return fail(PXT_WRITE_CREATE, errno);
    }
    // The file was synced before, so a crash leaves the old font or the new one,
    // each whole; the folder itself is not synced (it costs several times the whole save).
    if (std::rename(p.temp.name.c_str(), p.path.c_str()) != 0) {
      const int err = errno;
      if (!p.backup.empty()) unlink(p.backup.c_str());
      p.backup.clear();
      return fail(PXT_WRITE_CREATE, err);
    }
    p.temp.name.clear();
  }
  p.put = true;
  return PXT_WRITE_OK;
}

// Puts back what stood where a file was put (a later file of the save failed).
void undo(Prepared& p) {
  if (!p.put) return;
  if (p.in_place) {
    // Cut short, that write leaves neither font: the copy of the new one stays for the next open.
    if (p.old_known && rewrite(p.lock, p.old) != PXT_WRITE_OK) p.copy_needed = true;
  } else if (!p.backup.empty()) {
    if (std::rename(p.backup.c_str(), p.path.c_str()) == 0) p.backup.clear();
  } else {
    // There was no file: the new one goes, unless another has taken its name.
    struct stat mine {}, there {};
    if (fstat(p.temp.fd, &mine) == 0 && stat(p.path.c_str(), &there) == 0 && mine.st_ino == there.st_ino &&
        mine.st_dev == there.st_dev)
      unlink(p.path.c_str());
  }
  p.put = false;
}

// The save is over (done or not): what was kept for it goes.
void finish(Prepared& p, bool done) {
  if (done) (void)step(PXT_STEP_DONE);
  if (!p.copy.empty() && !p.copy_needed) unlink(p.copy.c_str());
  if (!p.backup.empty()) unlink(p.backup.c_str());
  drop_temp(p.temp);
}

}  // namespace

void PXT_GATHER(const PXT_MORE& more, std::vector<unsigned char>* bytes) {
  std::vector<unsigned char> piece;
  for (more(&piece); !piece.empty(); piece.clear(), more(&piece)) bytes->insert(bytes->end(), piece.begin(), piece.end());
}

int PXT_WRITE_FILES(const std::vector<PXT_WRITE_FILE>& files, size_t* failed) {
  std::vector<std::unique_ptr<Prepared>> ready;
  int rv = PXT_WRITE_OK;
  size_t at = 0;
  for (; at < files.size() && rv == PXT_WRITE_OK; at++) {
    auto p = std::make_unique<Prepared>();
    rv = prepare(files[at], *p, ready);
    ready.push_back(std::move(p));
  }
  size_t put_count = 0;
  if (rv == PXT_WRITE_OK) {
    for (at = 0; at < ready.size() && rv == PXT_WRITE_OK; at++) {
      rv = put(*ready[at], at + 1 < ready.size());  // the last one is never undone
      if (rv == PXT_WRITE_OK) put_count++;
    }
  }
  if (rv != PXT_WRITE_OK) {
    if (failed) *failed = at - 1;
    const int err = last_errno;
    const char* text = last_text;
    for (size_t k = put_count; k-- > 0;) undo(*ready[k]);
    last_errno = err, last_text = text;
  }
  for (auto& p : ready) finish(*p, rv == PXT_WRITE_OK);
  return rv;
}

void PXT_WRITE_RECOVER(const char* filename) {
  // The open that follows says why a file cannot be opened: errno is left to it.
  struct KeepErrno {
    int saved = errno;
    ~KeepErrno() { errno = saved; }
  } keep;
  std::string path;
  if (filename == nullptr || !resolve_target(filename, path)) return;
  struct stat st {};
  if (lstat(copy_name(path).c_str(), &st) != 0) return;
  Locked l;
  if (lock_target(path, l) == 0) recover(path, filename, l);
}

int PXT_WRITE_PROBE(const char* filename) {
  Target t;
  if (const int rv = check_target(filename, false, t); rv != PXT_WRITE_OK) return rv;
  Temp temp;
  const int rv = open_temp(t.path, default_mode(), nullptr, temp);
  drop_temp(temp);
  return rv;
}

const char* PXT_WRITE_REASON() {
  if (last_text) return last_text;
  return std::strerror(last_errno);
}

int PXT_WRITE_SAFELY(const char* filename, const std::vector<unsigned char>& bytes, bool must_be_new) {
  if (!must_be_new) {
    size_t failed = 0;
    return PXT_WRITE_FILES({{filename, &bytes}}, &failed);
  }
  Target t;
  if (const int rv = check_target(filename, must_be_new, t); rv != PXT_WRITE_OK) return rv;
  return write_new(t.path, bytes, default_mode(), nullptr);
}
