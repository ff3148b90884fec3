// The rescue file: what a fatal error, or a signal that would end the run
// without a save, leaves of the run's edits.
#include "editor/editor.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* RESCUE_OUTPUT = nullptr;
unsigned char* RESCUE_BUFFER = nullptr;

namespace {

constexpr int MAX_TRIES = 100;  // "<base>.rescue", then ".rescue.1" .. ".rescue.99"

// The font as the normal save writes it; the whole-cell layout (9 bytes a row,
// 48 rows) only when that would cut a character or the height is unusable.
PXT_LAYOUT rescue_layout(const unsigned char* buffer) {
  PXT_LAYOUT layout;
  if (!PXT_PLAN(buffer, MAX_X, MAX_Y, &layout) || layout.cut) PXT_PLAN(buffer, 64, 48, &layout);
  return layout;
}

std::vector<unsigned char> rescue_bytes(const unsigned char* buffer) {
  const PXT_LAYOUT layout = rescue_layout(buffer);
  const size_t record = size_t(layout.record);
  std::vector<unsigned char> bytes(PXT_HEAD_SIZE + PXT_CHARS * record);
  std::memcpy(bytes.data(), &layout.head, PXT_HEAD_SIZE);
  for (int i = 0; i < PXT_CHARS; i++) PXT_RECORD(buffer, layout, i, bytes.data() + PXT_HEAD_SIZE + size_t(i) * record);
  return bytes;
}

// Writes bytes under the first free name of the series; PXT_WRITE_OK and the
// name, PXT_WRITE_CREATE when the folder takes no new file.
int write_series(const std::string& base, const std::vector<unsigned char>& bytes, std::string* name) {
  for (int n = 0; n < MAX_TRIES; n++) {
    *name = base;
    *name += ".rescue";
    if (n > 0) {
      *name += '.';
      *name += std::to_string(n);
    }
    const int rv = PXT_WRITE_SAFELY(name->c_str(), bytes, true);
    if (rv != PXT_WRITE_EXISTS) return rv;
  }
  return PXT_WRITE_EXISTS;
}

// Where rescues go: beside the output (empty when the output is no regular
// file, a device or a pipe, beside which nothing belongs) and in the
// temporary folder.
struct Places {
  std::string beside, temp;
};

Places rescue_places(const char* output) {
  std::string out = (output && *output) ? output : "a.out";
  std::string file = std::filesystem::path(out).filename().string();
  if (file.empty() || file == "." || file == "..") {
    // A folder was named as the output: the rescue goes inside it.
    file = "a.out";
    out = (std::filesystem::path(out) / file).string();
  }
  Places p;
  struct stat st {};
  const bool beside = stat(out.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
  // An output name too long for ".rescue.99" (and a temporary file's ending) after
  // it is cut, so the rescue can still be made.
  constexpr size_t MOST_FILE = 200;
  if (file.size() > MOST_FILE) {
    file.resize(MOST_FILE);
    out = (std::filesystem::path(out).parent_path() / file).string();
  }
  if (beside) p.beside = out;
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (!ec) p.temp = (temp / file).string();
  return p;
}

// What the signal handler needs, made ready before any signal can come: it may
// not allocate, so names and the record buffer are fixed arrays.
constexpr size_t NAME_ROOM = 4096 + 32;
char beside_base[NAME_ROOM];
char temp_base[NAME_ROOM];
char signal_name[NAME_ROOM];
unsigned char signal_record[255 * 255];

// Every signal whose default ends the run without a save, but for the crashes
// (a handler of ours could not trust the memory it would write) and SIGPIPE,
// which is ignored: a closed standard error must not end the run mid-edit.
struct RescueSignal {
  int sig;
  const char* ended;
};
constexpr RescueSignal RESCUE_SIGNALS[] = {
    {SIGQUIT, "Ended by SIGQUIT\n"}, {SIGUSR1, "Ended by SIGUSR1\n"},     {SIGUSR2, "Ended by SIGUSR2\n"},
    {SIGALRM, "Ended by SIGALRM\n"}, {SIGVTALRM, "Ended by SIGVTALRM\n"}, {SIGPROF, "Ended by SIGPROF\n"},
    {SIGXCPU, "Ended by SIGXCPU\n"}, {SIGPWR, "Ended by SIGPWR\n"},
};

void say(const char* s) {
  size_t n = std::strlen(s);
  while (n > 0) {
    const ssize_t w = write(2, s, n);
    if (w <= 0) return;
    s += w;
    n -= size_t(w);
  }
}

bool write_whole(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// base + ".rescue" + (n ? "." + n : "") into signal_name, without the library.
void series_name(const char* base, int n) {
  size_t len = std::strlen(base);
  std::memcpy(signal_name, base, len);
  std::memcpy(signal_name + len, ".rescue", 8);
  len += 7;
  if (n > 0) {
    signal_name[len++] = '.';
    if (n >= 10) signal_name[len++] = char('0' + n / 10);
    signal_name[len++] = char('0' + n % 10);
  }
  signal_name[len] = '\0';
}

// A new file of the series under base, written straight (O_EXCL: nothing is
// replaced); true with its name in signal_name.
bool signal_series(const char* base, const unsigned char* buffer, const PXT_LAYOUT& layout) {
  if (*base == '\0') return false;
  for (int n = 0; n < MAX_TRIES; n++) {
    series_name(base, n);
    const int fd = open(signal_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    bool ok = write_whole(fd, reinterpret_cast<const unsigned char*>(&layout.head), PXT_HEAD_SIZE);
    for (int i = 0; ok && i < PXT_CHARS; i++) {
      PXT_RECORD(buffer, layout, i, signal_record);
      ok = write_whole(fd, signal_record, size_t(layout.record));
    }
    ok = ok && fsync(fd) == 0;
    close(fd);
    if (ok) return true;
    unlink(signal_name);
    return false;
  }
  return false;
}

// SIGQUIT, SIGUSR1, SIGUSR2 (and the others of the table, SIGXCPU of a CPU time
// limit among them) would end the run with every edit lost: the buffer
// goes to a rescue file first, as it stands. The grid cannot be folded back
// here (the screen may be half drawn), so edits of the character on the grid
// since its last fold-back are not in it. Then the signal ends the run as it
// would have.
void on_rescue_signal(int sig) {
  const int saved_errno = errno;
  if (unsigned char* buffer = RESCUE_BUFFER) {
    for (const RescueSignal& r : RESCUE_SIGNALS)
      if (r.sig == sig) say(r.ended);
    const PXT_LAYOUT layout = rescue_layout(buffer);
    if (signal_series(beside_base, buffer, layout) || signal_series(temp_base, buffer, layout)) {
      say("The font being edited was saved to ");
      say(signal_name);
      say("\n");
    } else {
      say("The font being edited could not be saved to a rescue file\n");
    }
  }
  errno = saved_errno;
  signal(sig, SIG_DFL);
  raise(sig);
}

void copy_name(char* to, const std::string& from) {
  if (from.size() + 1 > NAME_ROOM - 12) {  // room for ".rescue.99"
    to[0] = '\0';
    return;
  }
  std::memcpy(to, from.c_str(), from.size() + 1);
}

}  // namespace

int WRITE_RESCUE(const char* output, const unsigned char* buffer, std::string* name) {
  if (buffer == nullptr || name == nullptr) return -1;
  name->clear();
  const std::vector<unsigned char> bytes = rescue_bytes(buffer);
  if (bytes.empty()) return -1;
  const Places p = rescue_places(output);
  if (!p.beside.empty() && write_series(p.beside, bytes, name) == PXT_WRITE_OK) return 0;
  // The output's folder takes no new file: the system's temporary directory instead.
  if (!p.temp.empty() && write_series(p.temp, bytes, name) == PXT_WRITE_OK) return 0;
  name->clear();
  return -1;
}

void ARM_RESCUE_SIGNALS(const char* output) {
  const Places p = rescue_places(output);
  copy_name(beside_base, p.beside);
  copy_name(temp_base, p.temp);
  struct sigaction sa {};
  sa.sa_handler = on_rescue_signal;
  sigemptyset(&sa.sa_mask);
  for (const RescueSignal& r : RESCUE_SIGNALS) sigaddset(&sa.sa_mask, r.sig);  // one rescue at a time
  for (const RescueSignal& r : RESCUE_SIGNALS) sigaction(r.sig, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a write to a closed pipe fails instead
}
