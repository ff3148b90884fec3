// The resource library file: finding it, the entry search and reading entries.
#include "resources/pxr.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

PXR_ENTRY_HEAD PXR_HEAD{};
char PXR_NAME[PXR_NAME_SIZE] = {};
int64_t PXR_LEN = 0;

namespace {

constexpr std::string_view LIBRARY_NAME = "PXT_EDIT.PXR";

bool same_name_any_case(const char* a, std::string_view b) {
  return std::strlen(a) == b.size() && strncasecmp(a, b.data(), b.size()) == 0;
}

// Handle 0 means failure, so a descriptor that lands on 0 (standard input
// closed) is moved to a higher number.
int never_zero(int fd) {
  if (fd != 0) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
  close(fd);
  return moved;
}

// Opened without blocking, so a pipe with no writer or a device cannot hang
// the caller; blocking reads again once open.
int open_as_given(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return never_zero(fd);
}

// Why each place the last library lookup tried did not serve, a line each.
std::string lookup_failures;

void note_failure(const std::string& path, const char* reason) {
  lookup_failures += path;
  lookup_failures += ": ";
  lookup_failures += reason;
  lookup_failures += "\n";
}

constexpr const char* NOT_REGULAR = "not a regular file";

// The library must be a regular file (a link to one will do): a folder is
// passed over, and a device or pipe (/dev/zero would be read for ever) refused.
// The check is made on the open file, so nothing can change in between.
int open_regular(const std::string& path) {
  const int fd = open_as_given(path.c_str());
  if (fd < 0) {
    note_failure(path, std::strerror(errno));
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    note_failure(path, S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : NOT_REGULAR);
    return -1;
  }
  return fd;
}

// The library in folder dir, its name in any mixture of case. The two
// spellings the program uses are tried first, then the folder's other names
// in sorted order, so the choice among several matches is always the same.
int open_in_folder(const std::string& dir) {
  const size_t failures_before = lookup_failures.size();
  for (const char* spelling : {"PXT_EDIT.PXR", "pxt_edit.pxr"}) {
    const int fd = open_regular(dir + "/" + spelling);
    if (fd > 0) return fd;
  }
  // A missing name is said once for the folder, not once per spelling.
  lookup_failures.resize(failures_before);
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    note_failure(dir + "/" + std::string(LIBRARY_NAME), std::strerror(errno));
    return -1;
  }
  std::vector<std::string> matches;
  while (const dirent* e = readdir(d)) {
    if (same_name_any_case(e->d_name, LIBRARY_NAME)) matches.emplace_back(e->d_name);
  }
  closedir(d);
  std::sort(matches.begin(), matches.end());
  for (const std::string& m : matches) {
    const int fd = open_regular(dir + "/" + m);
    if (fd > 0) return fd;
  }
  if (matches.empty()) note_failure(dir + "/" + std::string(LIBRARY_NAME), std::strerror(ENOENT));
  return -1;
}

std::string executable_folder() {
  std::vector<char> buf(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  std::string path(buf.data(), size_t(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The folders the library is looked for in, in order; a new place is one more entry.
std::vector<std::string> lookup_folders() {
  std::vector<std::string> folders = {"."};
  if (const std::string exe_dir = executable_folder(); !exe_dir.empty()) {
    folders.push_back(exe_dir);
    // An installed program: bin/ beside share/pxt_edit/, wherever the prefix went.
    folders.push_back(exe_dir + "/../share/pxt_edit");
  }
#ifdef PXT_EDIT_DATADIR
  folders.emplace_back(PXT_EDIT_DATADIR);
#endif
  return folders;
}

int open_library() {
  lookup_failures.clear();
  if (const char* env = std::getenv("PXT_EDIT_PXR")) {
    const int fd = open_regular(env);
    if (fd < 0) lookup_failures.insert(0, "PXT_EDIT_PXR=");
    return fd;
  }
  for (const std::string& dir : lookup_folders())
    if (const int fd = open_in_folder(dir); fd > 0) return fd;
  return -1;
}

}  // namespace

uint32_t PXR_HEAD_LENGTH(const PXR_ENTRY_HEAD& head) {
  return uint32_t(head.length[0]) | uint32_t(head.length[1]) << 8 |
         uint32_t(head.length[2]) << 16 | uint32_t(head.length[3]) << 24;
}

int PXR_HEAD_WIDTH(const PXR_ENTRY_HEAD& head) {
  return head.width[0] | head.width[1] << 8;
}

const char* PXR_OPEN_FAILURE() { return lookup_failures.c_str(); }

int PXR_OPEN(const char* name) {
  if (name == nullptr) return 0;
  const int fd = same_name_any_case(name, LIBRARY_NAME) ? open_library() : open_as_given(name);
  return fd > 0 ? fd : 0;
}

void PXR_CLOSE(int handle) {
  if (handle > 0) close(handle);
}

long PXR_READPART(void* buffer, size_t count, int handle) {
  if (handle <= 0) return -1;
  auto* out = static_cast<unsigned char*>(buffer);
  size_t got = 0;
  while (got < count) {
    const size_t want = std::min<size_t>(count - got, size_t(1) << 30);
    const ssize_t n = read(handle, out + got, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  return long(got);
}

int PXR_READNEXT(void* buffer, size_t count, int handle) {
  const long n = PXR_READPART(buffer, count, handle);
  if (n < 0) return -1;
  return size_t(n) == count ? 0 : -2;
}

int PXR_SEARCH(const char* name, int handle) {
  if (handle <= 0 || lseek(handle, 0, SEEK_SET) != 0) return -1;
  if (name == nullptr) return -2;
  // Stored names hold at most 13 characters, so a longer request matches
  // nothing; cutting it short could find some other entry.
  const size_t len = strnlen(name, PXR_NAME_SIZE);
  if (len >= size_t(PXR_NAME_SIZE)) {
    PXR_NAME[0] = '\0';
    return -2;
  }
  for (size_t i = 0; i <= len; i++) {
    const char c = name[i];
    PXR_NAME[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  }
  for (;;) {
    if (PXR_READPART(&PXR_HEAD, sizeof PXR_HEAD, handle) != long(sizeof PXR_HEAD)) return -2;
    if (std::memcmp(PXR_HEAD.name, PXR_NAME, len + 1) == 0) return 0;
    // A failed seek is not reported: the walk reads on from where the file stands.
    lseek(handle, off_t(PXR_HEAD_LENGTH(PXR_HEAD)), SEEK_CUR);
  }
}

long PXR_FILESIZE(const char* name, int handle) {
  const int r = PXR_SEARCH(name, handle);
  if (r != 0) return r;
  return long(PXR_HEAD_LENGTH(PXR_HEAD));
}
