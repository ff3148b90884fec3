// The resource library tool on what is not a plain file: folders, FIFOs and
// devices as inputs and as outputs, links, inputs too large to read, libraries
// far larger than memory, and the command line's options.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "tests/harness.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Long enough for a loaded machine, short enough that a blocked open shows.
constexpr int TIME_BOUND_S = 20;

RunResult pxr(const std::vector<std::string>& args, const fs::path& dir) {
  return run_program(build_path("pxr"), args, dir, {}, TIME_BOUND_S);
}

// A 128-byte entry header claiming `length` data bytes.
Bytes head(const std::string& name, int type, uint32_t length) {
  Bytes h(128, 0);
  std::memcpy(h.data(), name.data(), std::min<size_t>(name.size(), 13));
  h[14] = uint8_t(type);
  for (int i = 0; i < 4; i++) h[size_t(16 + i)] = uint8_t(length >> (8 * i));
  return h;
}

Bytes entry(const std::string& name, const Bytes& data) {
  Bytes e = head(name, 0, uint32_t(data.size()));
  e.insert(e.end(), data.begin(), data.end());
  return e;
}

// A palette PNG of 2 by 1 pixels, colours 1 and 2: enough for a picture entry.
void write_tiny_png(const fs::path& p) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = 2;
  img.height = 1;
  img.format = PNG_FORMAT_RGB_COLORMAP;
  img.colormap_entries = 16;
  uint8_t cmap[16 * 3] = {};
  const uint8_t idx[2] = {1, 2};
  ASSERT_TRUE(png_image_write_to_file(&img, p.c_str(), 0, idx, 2, cmap)) << img.message;
}

// What stands at a path, without following a link.
char kind_of(const fs::path& p) {
  struct stat st {};
  if (lstat(p.c_str(), &st) != 0) return '-';
  if (S_ISLNK(st.st_mode)) return 'l';
  if (S_ISFIFO(st.st_mode)) return 'p';
  if (S_ISCHR(st.st_mode)) return 'c';
  if (S_ISDIR(st.st_mode)) return 'd';
  return S_ISREG(st.st_mode) ? 'f' : '?';
}

// A sparse file: `parts` written at their offsets, holes between, `size` long.
void write_sparse(const fs::path& p, uint64_t size, const std::vector<std::pair<uint64_t, Bytes>>& parts) {
  const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t(size)), 0);
  for (const auto& [at, bytes] : parts)
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), off_t(at)), ssize_t(bytes.size()));
  close(fd);
}

// The most memory (resident, KiB) a run of pxr took, with its status and
// standard error (kept in a file in dir); killed after the time bound.
struct Measured {
  int status = -1;
  long max_rss_kib = 0;
  std::string err;
};

// Measured through time(1): a child forked from this test process would count
// the test's own pages (a fork's peak is kept across its exec), so pxr is run as
// time's child, whose peak is pxr's alone.
Measured pxr_measured(const std::vector<std::string>& args, const fs::path& dir) {
  Measured m;
  const std::string prog = build_path("pxr").string();
  const fs::path err_path = dir / "stderr.txt", rss_path = dir / "rss.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);  // so a run past the bound is killed with its child
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int out = open("/dev/null", O_WRONLY);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<std::string> copy = {"/usr/bin/time", "-q", "-f", "%M", "-o", rss_path.string(), prog};
    copy.insert(copy.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TIME_BOUND_S);
  int st = 0;
  while (waitpid(pid, &st, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) kill(-pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  m.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  const Bytes rss = read_file(rss_path);
  m.max_rss_kib = std::atol(std::string(rss.begin(), rss.end()).c_str());
  EXPECT_GT(m.max_rss_kib, 0) << "time(1) gave no figure";
  const Bytes e = read_file(err_path);
  m.err.assign(e.begin(), e.end());
  return m;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// --- inputs -----------------------------------------------------------------

// Folders, FIFOs and devices are refused with a message before anything is
// read, wherever they are named, and a FIFO does not leave the tool waiting.
TEST(PxrToolFiles, InputsThatAreNotRegularFilesAreRefused) {
  TempDir d;
  fs::create_directory(d / "folder");
  ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0644), 0);
  fs::create_directory_symlink(d / "folder", d / "link_to_folder");
  write_file(d / "lib.pxr", entry("A", {1, 2}));
  write_tiny_png(d / "ok.png");
  const struct {
    const char* what;
    std::string path;   // the input named
    std::string shown;  // how the message names it
  } inputs[] = {
      {"a folder", "folder", "folder"},
      {"a FIFO", "fifo", "fifo"},
      {"/dev/zero", "/dev/zero", "/dev/zero"},
      {"a link to a folder", "link_to_folder", "link_to_folder"},
  };
  for (const auto& in : inputs) {
    SCOPED_TRACE(in.what);
    // The source as a manifest line names it: relative to the manifest's folder.
    const std::string source = in.path[0] == '/' ? in.path : (d / in.path).string();
    std::vector<std::vector<std::string>> runs = {
        {"list", in.path}, {"extract", in.path, "a"}, {"extract", in.path, "a", "out.bin"},
        {"build", "new.pxr", in.path}};
    for (const char* kind : {"pcx", "ppr2", "ppr3", "pxt", "font"}) {
      write_text(d / (std::string("m_") + kind + ".txt"), std::string("ok ppr2 ok.png\nx ") + kind + " " + source + "\n");
      runs.push_back({"build", "new.pxr", std::string("m_") + kind + ".txt"});
    }
    for (const auto& args : runs) {
      SCOPED_TRACE(args[0] + " " + args.back());
      RunResult r = pxr(args, d.path);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_TRUE(has(r.err, in.shown)) << r.err;
      EXPECT_TRUE(has(r.err, "not a regular file") || has(r.err, "is a folder")) << r.err;
      EXPECT_FALSE(fs::exists(d / "new.pxr"));
      EXPECT_FALSE(fs::exists(d / "out.bin"));
    }
  }
  EXPECT_EQ(kind_of(d / "fifo"), 'p');
  // A link to a regular file is read through.
  fs::create_symlink(d / "lib.pxr", d / "link.pxr");
  RunResult l = pxr({"list", "link.pxr"}, d.path);
  EXPECT_EQ(l.status, 0) << l.err;
  EXPECT_TRUE(has(l.out, "A ")) << l.out;
}

// No input is read past 64 MiB: a source that large, and an entry that large,
// are refused with a message (the files are sparse, so they cost no disk).
TEST(PxrToolFiles, InputsLargerThanTheBoundAreRefused) {
  TempDir d;
  const uint64_t big = (uint64_t(64) << 20) + 1;
  write_sparse(d / "big.png", big, {});
  write_sparse(d / "big.txt", big, {});
  write_text(d / "m_png.txt", "p ppr2 big.png\n");
  write_text(d / "m_font.txt", "f font big.txt\n");
  write_sparse(d / "big.pxr", 128 + big, {{0, head("HUGE", 0, uint32_t(big))}});
  const std::vector<std::string> runs[] = {
      {"build", "new.pxr", "m_png.txt"}, {"build", "new.pxr", "m_font.txt"},
      {"build", "new.pxr", "big.txt"},   {"extract", "big.pxr", "huge"}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args.back());
    Measured m = pxr_measured(args, d.path);
    EXPECT_EQ(m.status, 1) << m.err;
    EXPECT_TRUE(has(m.err, "64 MiB")) << m.err;
    EXPECT_LT(m.max_rss_kib, 48 * 1024) << "the refused input was read";
  }
  EXPECT_FALSE(fs::exists(d / "new.pxr"));
}

// list and extract read only the entry headers: a library of 4 GiB (sparse)
// is listed, and an entry behind its largest entries extracted, in little memory.
TEST(PxrToolFiles, ListAndExtractSeekOverEntryData) {
  TempDir d;
  const uint32_t a = 1u << 30, b = 0xC0000000u - 512;
  const uint64_t b_at = 128 + uint64_t(a), end_at = b_at + 128 + b;
  write_sparse(d / "huge.pxr", end_at + 128 + 3,
               {{0, head("ONE", 1, a)}, {b_at, head("TWO", 2, b)}, {end_at, entry("END", {7, 8, 9})}});
  Measured l = pxr_measured({"list", "huge.pxr"}, d.path);
  EXPECT_EQ(l.status, 0) << l.err;
  EXPECT_LT(l.max_rss_kib, 48 * 1024) << "list read the entries' data";
  RunResult out = pxr({"list", "huge.pxr"}, d.path);
  EXPECT_TRUE(has(out.out, "ONE") && has(out.out, std::to_string(a)) && has(out.out, std::to_string(b)) &&
              has(out.out, "END"))
      << out.out;

  Measured x = pxr_measured({"extract", "huge.pxr", "end", "end.bin"}, d.path);
  EXPECT_EQ(x.status, 0) << x.err;
  EXPECT_LT(x.max_rss_kib, 48 * 1024) << "extract read the entries in front";
  EXPECT_EQ(read_file(d / "end.bin"), Bytes({7, 8, 9}));
}

// --- outputs ----------------------------------------------------------------

// extract FILE and build LIB write as the editor saves: a link is followed to
// its regular file, and whatever else stands there is refused and kept.
TEST(PxrToolFiles, OutputsAreWrittenOnlyOverRegularFiles) {
  TempDir d;
  write_file(d / "lib.pxr", entry("A", {1, 2, 3}));
  write_tiny_png(d / "ok.png");
  write_text(d / "m.txt", "a ppr2 ok.png\n");
  const bool root = geteuid() == 0;
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    char kind;   // what must still stand there
  } targets[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, 'p'},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, 'd'},
      {"a link to a FIFO",
       [&](const fs::path& p) {
         ASSERT_EQ(mkfifo((d / "fifo2").c_str(), 0644), 0);
         fs::create_symlink(d / "fifo2", p);
       },
       'l'},
      {"a device node (as /dev/null)",
       [](const fs::path& p) { ASSERT_EQ(mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); }, 'c'},
  };
  for (const auto& t : targets) {
    if (t.kind == 'c' && !root) continue;   // only root makes device nodes
    SCOPED_TRACE(t.what);
    const std::vector<std::string> runs[] = {{"extract", "lib.pxr", "a", "target"}, {"build", "target", "m.txt"}};
    for (const auto& args : runs) {
      SCOPED_TRACE(args[0]);
      std::error_code ec;
      fs::remove(d / "target", ec);
      fs::remove(d / "fifo2", ec);
      t.make(d / "target");
      RunResult r = pxr(args, d.path);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_TRUE(has(r.err, "target")) << r.err;
      EXPECT_EQ(kind_of(d / "target"), t.kind);
    }
  }
  // /dev/null itself is refused the same way (tried only once the private
  // device node was refused, so a fault here cannot replace the system's).
  if (root && !HasFailure()) {
    for (const auto& args : {std::vector<std::string>{"extract", "lib.pxr", "a", "/dev/null"},
                             std::vector<std::string>{"build", "/dev/null", "m.txt"}}) {
      RunResult r = pxr(args, d.path);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(kind_of("/dev/null"), 'c');
    }
  }

  // A link to a regular file is written through: the link stays, its file changes.
  write_text(d / "real.bin", "old");
  fs::create_symlink("real.bin", d / "link.bin");
  RunResult x = pxr({"extract", "lib.pxr", "a", "link.bin"}, d.path);
  EXPECT_EQ(x.status, 0) << x.err;
  EXPECT_EQ(kind_of(d / "link.bin"), 'l');
  EXPECT_EQ(read_file(d / "real.bin"), Bytes({1, 2, 3}));
  write_text(d / "real.pxr", "old");
  fs::create_symlink("real.pxr", d / "link.pxr");
  RunResult b = pxr({"build", "link.pxr", "m.txt"}, d.path);
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(kind_of(d / "link.pxr"), 'l');
  RunResult l = pxr({"list", "real.pxr"}, d.path);
  EXPECT_EQ(l.status, 0) << l.err;
  EXPECT_TRUE(has(l.out, "A ")) << l.out;

  // An entry of no bytes makes an empty file.
  write_file(d / "empty.pxr", entry("NONE", {}));
  RunResult e = pxr({"extract", "empty.pxr", "none", "none.bin"}, d.path);
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(kind_of(d / "none.bin"), 'f');
  EXPECT_TRUE(read_file(d / "none.bin").empty());
}

// --- the command line ---------------------------------------------------------

TEST(PxrToolFiles, Options) {
  TempDir d;
  RunResult v = pxr({"--version"}, d.path);
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, std::string("pxr ") + PXT_EDIT_VERSION + "\n");
  RunResult help = pxr({"--help"}, d.path);
  RunResult h = pxr({"-h"}, d.path);
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.out, help.out);
  EXPECT_TRUE(has(h.out, "--version")) << h.out;

  // An unknown option is a usage error, anywhere before "--".
  for (const auto& args : {std::vector<std::string>{"--frobnicate"}, std::vector<std::string>{"list", "-x"},
                           std::vector<std::string>{"-v", "list", "lib.pxr"}}) {
    SCOPED_TRACE(args.back());
    RunResult r = pxr(args, d.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(has(r.err, "unknown option")) << r.err;
  }

  // After "--" a name starting with '-' is a file.
  write_tiny_png(d / "-pic.png");
  write_text(d / "-m.txt", "a ppr2 -pic.png\n");
  RunResult b = pxr({"build", "--", "-lib.pxr", "-m.txt"}, d.path);
  EXPECT_EQ(b.status, 0) << b.err;
  RunResult l = pxr({"list", "--", "-lib.pxr"}, d.path);
  EXPECT_EQ(l.status, 0) << l.err;
  EXPECT_TRUE(has(l.out, "A ")) << l.out;
  RunResult x = pxr({"extract", "--", "-lib.pxr", "a", "-out.bin"}, d.path);
  EXPECT_EQ(x.status, 0) << x.err;
  EXPECT_EQ(read_file(d / "-out.bin"), Bytes({1, 1, 2, 1}));   // two runs of one pixel
}

}  // namespace
