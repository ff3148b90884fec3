/*
 * Gives tests temporary folders to work in, runs programs there while capturing their output, and
 * loads files and palette PNGs for comparison. The program runners all end in one fork-and-poll
 * routine, which differs only in whether each output stream is a pipe or a terminal; the editor
 * runner first prepares a script and environment for it. Temporary folders are recorded in a list
 * shared by the whole process, so that one whose destructor never runs is still removed at exit.
 */
#include "tests/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

extern char** environ;

namespace {

// The folders this process made that are still there. A death test's child
// ends in exit() without unwinding, so its folders would stay in the temporary
// directory: at exit each process removes the ones it made itself (a forked
// child leaves its parent's alone; the parent still uses them).
struct LiveFolder {
  // A forked child inherits a copy of the list, so the pid tells its own folders from its
  // parent's.
  pid_t owner;
  fs::path path;
};
// The static's initializer runs once, on the first call, so the exit handler is registered once
// per process and a forked child inherits both it and the list.
std::vector<LiveFolder>* live_folders() {
  static std::vector<LiveFolder>* folders = [] {
    auto* v = new std::vector<LiveFolder>;  // never freed: the exit handler reads it last
    std::atexit([] {
      for (const LiveFolder& f : *live_folders())
        if (f.owner == getpid()) remove_folder(f.path);
    });
    return v;
  }();
  return folders;
}

}  // namespace

// Gives back write permission a test may have taken away, so the folder can go.
void remove_folder(const fs::path& path) {
  // Errors go into ec and are not reported. A subfolder gets its permissions back before the
  // iterator steps on, and so before it is opened for listing.
  std::error_code ec;
  for (auto& e : fs::recursive_directory_iterator(path, ec))
    fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  // The iterator visits only what lies below the folder, so the folder itself needs its own step;
  // its entries can't be deleted while it is read-only.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path, ec);
}

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    path = fs::temp_directory_path() / ("pxt_test_" + std::to_string(getpid()) + "_" + std::to_string(rd()));
    std::error_code ec;
    // create_directory returns false for a folder that already exists, so the loop ends only with
    // one this call made, and two tests can't share it.
    if (fs::create_directory(path, ec)) break;
  }
  live_folders()->push_back({getpid(), path});
}

TempDir::~TempDir() {
  remove_folder(path);
  std::vector<LiveFolder>& folders = *live_folders();
  // Drops the record as well, leaving the exit handler only folders whose destructor has not run.
  std::erase_if(folders, [&](const LiveFolder& f) { return f.path == path; });
}

// A file that can't be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

fs::path build_path(const std::string& name) { return fs::path(PXT_BUILD_DIR) / name; }
fs::path source_path(const std::string& name) { return fs::path(PXT_SOURCE_DIR) / name; }

namespace {

// A pipe, or a raw terminal when asked: [0] the side the test reads, [1] the program's.
bool make_stream(bool terminal, int fds[2]) {
  if (!terminal) return pipe(fds) == 0;
  if (openpty(&fds[0], &fds[1], nullptr, nullptr, nullptr) != 0) return false;
  termios t{};
  tcgetattr(fds[1], &t);
  // Raw mode turns off output processing; otherwise the terminal would turn each "\n" the program
  // writes into "\r\n" and the captured text would differ from a pipe's.
  cfmakeraw(&t);
  tcsetattr(fds[1], TCSANOW, &t);
  return true;
}

RunResult run_with_streams(const fs::path& program, const std::vector<std::string>& args, const fs::path& dir,
                           const std::vector<std::string>& env, int timeout_s, bool out_terminal,
                           bool err_terminal) {
  RunResult r;
  int out_pipe[2], err_pipe[2];
  if (!make_stream(out_terminal, out_pipe) || !make_stream(err_terminal, err_pipe)) return r;
  pid_t pid = fork();
  if (pid == 0) {
    // The child leaves by _exit, so exit handlers and stdio buffers copied from the parent don't
    // run or flush a second time. A status of 126 means the folder could not be entered, 127 that
    // the program could not be started. A relative program path is resolved from dir, as execv
    // comes after this.
    if (chdir(dir.c_str()) != 0) _exit(126);
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]); close(err_pipe[0]);
    // putenv keeps the pointer instead of copying; the strings last because the child either
    // becomes the program or exits.
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    std::string prog = program.string();
    argv.push_back(prog.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(prog.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held these ends open, its reads would never see the end of the output.
  close(out_pipe[1]); close(err_pipe[1]);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;
  char buf[4096];
  while (open_fds > 0) {
    // Worked out anew on each pass, so a program that keeps printing can't extend its time. One
    // killed at the deadline gets status 128 + 9 = 137.
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) { kill(pid, SIGKILL); break; }
    if (poll(fds, 2, left) <= 0) continue;
    for (int i = 0; i < 2; i++) {
      // A closed stream has fd -1, which poll ignores. POLLHUP must count too, since a drained
      // pipe whose writer has gone may report it without POLLIN.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      // A terminal whose program side has closed reads as an error (EIO), not as the end.
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) { close(fds[i].fd); fds[i].fd = -1; open_fds--; continue; }
      (i == 0 ? r.out : r.err).append(buf, size_t(n));
    }
  }
  for (auto& f : fds) if (f.fd >= 0) close(f.fd);
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

}  // namespace

RunResult run_program(const fs::path& program, const std::vector<std::string>& args,
                      const fs::path& dir, const std::vector<std::string>& env, int timeout_s) {
  return run_with_streams(program, args, dir, env, timeout_s, false, false);
}

RunResult run_program_at_terminal(const fs::path& program, const std::vector<std::string>& args,
                                  const fs::path& dir, const std::vector<std::string>& env,
                                  bool out_terminal, bool err_terminal) {
  return run_with_streams(program, args, dir, env, 60, out_terminal, err_terminal);
}

RunResult run_editor(const fs::path& dir, const std::string& script,
                     const std::vector<std::string>& args, const std::vector<std::string>& env) {
  write_text(dir / "script.txt", script);
  std::vector<std::string> e = {"PXT_EDIT_SCRIPT=" + (dir / "script.txt").string()};
  bool has_pxr = false;
  // Tests for the prefix, so a caller's own PXT_EDIT_PXR suppresses the default. The caller's
  // entries are appended last and therefore win over the script entry as well.
  for (const auto& s : env) has_pxr |= s.rfind("PXT_EDIT_PXR=", 0) == 0;
  if (!has_pxr) e.push_back("PXT_EDIT_PXR=" + build_path("PXT_EDIT.PXR").string());
  e.insert(e.end(), env.begin(), env.end());
  return run_program(build_path("pxt_edit"), args, dir, e);
}

Shot read_png(const fs::path& p) {
  Shot s;
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, p.c_str())) {
    ADD_FAILURE() << "cannot read PNG " << p;
    return s;
  }
  // Keep the colour indices: read the raw rows with the low-level API instead.
  png_image_free(&img);
  FILE* f = std::fopen(p.c_str(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so a damaged file found at any later read ends as
  // a test failure with an empty Shot.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    ADD_FAILURE() << "bad PNG " << p;
    return Shot{};
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // Screenshots are 8-bit; pxt's pictures of 16 colours are 4-bit, read as a byte an index.
  const int depth = png_get_bit_depth(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || (depth != 8 && depth != 4)) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    ADD_FAILURE() << "not an 8-bit or 4-bit palette PNG " << p;
    return Shot{};
  }
  s.bit_depth = depth;
  // Unpacks to one byte per pixel: a row 5 pixels wide takes 5 bytes instead of 3, matching the
  // width-sized rows of s.index.
  if (depth == 4) png_set_packing(png);
  s.width = int(png_get_image_width(png, info));
  s.height = int(png_get_image_height(png, info));
  png_colorp pal = nullptr;
  int n = 0;
  png_get_PLTE(png, info, &pal, &n);
  for (int i = 0; i < n; i++) s.plte.push_back({pal[i].red, pal[i].green, pal[i].blue});
  s.index.resize(size_t(s.width) * s.height);
  std::vector<png_bytep> rows(s.height);
  // Rows point straight into s.index, so it must not be resized before the read is done.
  for (int y = 0; y < s.height; y++) rows[y] = s.index.data() + size_t(y) * s.width;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return s;
}

std::vector<std::string> names_in(const fs::path& d) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Returns an empty string when the shots match, otherwise the first differing pixel, scanning row
// by row from the top.
std::string first_difference(const Shot& a, const Shot& b, bool crossings) {
  if (a.width != b.width || a.height != b.height) return "sizes differ";
  auto crossing = [](int x, int y) {
    // Points where both coordinates fall on a 7-pixel step, 65 across by 49 down: (183, 67) is
    // skipped when crossings is false, while (184, 67) is still compared.
    return x >= 176 && x <= 624 && y >= 60 && y <= 396 && (x - 176) % 7 == 0 && (y - 60) % 7 == 0;
  };
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++)
      if (a.at(x, y) != b.at(x, y) && (crossings || !crossing(x, y)))
        return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a.at(x, y)) + " vs " +
               std::to_string(b.at(x, y));
  // Reached only when no compared pixel differs, so a palette change is reported after any pixel
  // change.
  return a.plte == b.plte ? "" : "palettes differ";
}
