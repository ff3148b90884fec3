// Writing a file without ever destroying the one already on disk: through a
// temporary file beside it, links followed, hard links kept.
#include "font/pxt.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Gives an unnamed temporary file a name beside the target.
int name_temp(const std::string& target, Temp& t) {
  const std::string proc = "/proc/self/fd/" + std::to_string(t.fd);
  const std::string base = folder_of(target) + "/" + temp_stem(target);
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
// renaming it: .NAME.save-XXXXXX beside the target that no living save holds locked.
void sweep_leftovers(const std::string& target) {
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
// font; a complete copy is made first, so a crash during the write leaves either
// the old file or the copy, and it goes once the file is whole. The copy takes
// the first free name of NAME.copy, NAME.copy.1 .. NAME.copy.99 and is linked in
// without replacing: a file the user keeps under such a name is never touched.
int write_in_place(const std::string& target, const std::vector<unsigned char>& bytes, const struct stat& st) {
  std::string copy;
  int rv = PXT_WRITE_EXISTS;
  for (int n = 0; n < 100 && rv == PXT_WRITE_EXISTS; n++) {
    copy = target + ".copy";
    if (n > 0) {
      copy += '.';
      copy += std::to_string(n);
    }
    rv = write_new(copy, bytes, false, st.st_mode & 07777, &st);
  }
  if (rv == PXT_WRITE_EXISTS) return fail(PXT_WRITE_CREATE, EEXIST);
  if (rv != PXT_WRITE_OK) return rv;
  // The copy's name must be on disk before the old file is overwritten, or a
  // power cut could leave neither.
  if (const int dir = open(folder_of(copy).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    (void)fsync(dir);
    close(dir);
  }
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
  Target t;
  if (const int rv = check_target(filename, must_be_new, t); rv != PXT_WRITE_OK) return rv;
  if (!must_be_new) sweep_leftovers(t.path);
  if (t.exists && t.st.st_nlink > 1) return write_in_place(t.path, bytes, t.st);
  return write_new(t.path, bytes, !must_be_new, t.exists ? (t.st.st_mode & 07777) : default_mode(),
                   t.exists ? &t.st : nullptr);
}

