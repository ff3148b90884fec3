// Whole runs of the editor where the machine or the user is hostile: signals,
// inputs that are no regular files, outputs that cannot be written, a library
// that is nowhere, and what the rescue file then holds.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

#include "editor/editor.h"
#include "tests/editor_support.h"
#include "tests/harness.h"

namespace {

using editor_test::FontFile;
using Bytes = std::vector<uint8_t>;

std::string at(int j, int i) { return std::to_string(178 + 7 * j + 2) + " " + std::to_string(62 + 7 * i + 2); }
std::string paint(int j, int i) { return "click " + at(j, i) + "\ntick 2\n"; }
void ink(FontFile& f, int c, int j, int i, int h) { f.at(c, i - (48 - h), j / 8) |= uint8_t(0x80 >> (j % 8)); }

// The blank 63 by 47 font as the normal save writes it, with B inked at (3, 30).
FontFile blank_with_b() {
  FontFile f(8, 47, 32, 24);
  ink(f, 'B', 3, 30, 24);
  return f;
}

// B painted and folded back (by choosing A), then a screenshot that says the run
// is in its loop, then a very long wait for the signal.
const std::string PAINT_B_AND_WAIT = "tick 2\nkey B\ntick 2\n" + paint(3, 30) + "key A\ntick 2\nscreenshot ready.png\ntick 1000000000\n";

// Runs the editor on the script in the background of a shell, sends it signal
// sig once it is in its loop, and prints its exit status as "status N".
RunResult signalled(const fs::path& dir, const std::string& sig, const std::vector<std::string>& env = {}) {
  write_text(dir / "script.txt", PAINT_B_AND_WAIT);
  const std::string shell =
      "ulimit -c 0\n"
      "PXT_EDIT_SCRIPT=script.txt PXT_EDIT_PXR='" + build_path("PXT_EDIT.PXR").string() + "' '" +
      build_path("pxt_edit").string() + "' missing.pxt out.pxt & p=$!\n"
      "for i in $(seq 400); do [ -s ready.png ] && break; sleep 0.05; done\n"
      "sleep 0.3; kill -" + sig + " $p; { wait $p; } 2>/dev/null; echo \"status $?\"\n";
  return run_program("/bin/bash", {"-c", shell}, dir, env, 60);
}

TEST(EditorSignals, HangupWritesTheFontAsTermDoes) {
  for (const char* sig : {"HUP", "TERM"}) {
    SCOPED_TRACE(sig);
    TempDir d;
    const RunResult r = signalled(d.path, sig);
    EXPECT_EQ(r.out, wrote_line("out.pxt") + "status 0\n");
    EXPECT_EQ(r.err, blank_font_note("missing.pxt"));
    EXPECT_EQ(read_file(d / "out.pxt"), blank_with_b().bytes);
  }
}

TEST(EditorSignals, QuitAndUserSignalsWriteTheRescueBeforeTheyEndTheRun) {
  const struct {
    const char* sig;
    int number;
  } cases[] = {{"QUIT", SIGQUIT}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"XCPU", SIGXCPU}, {"ALRM", SIGALRM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sig);
    TempDir d;
    write_text(d / "out.pxt.rescue", "an older rescue");  // never replaced
    const RunResult r = signalled(d.path, c.sig);
    EXPECT_EQ(r.out, "status " + std::to_string(128 + c.number) + "\n");
    EXPECT_EQ(r.err, blank_font_note("missing.pxt") + "Ended by SIG" + c.sig +
                         "\nThe font being edited was saved to out.pxt.rescue.1\n");
    EXPECT_EQ(read_file(d / "out.pxt.rescue.1"), blank_with_b().bytes);
    EXPECT_FALSE(fs::exists(d / "out.pxt"));
  }
}

// SIGPIPE (standard error a pipe whose reader went) does not end the run: the
// editor goes on, and a later SIGTERM writes the font as always.
TEST(EditorSignals, ABrokenPipeDoesNotEndTheRun) {
  TempDir d;
  const RunResult r = signalled(d.path, "PIPE $p; sleep 0.3; kill -TERM");
  EXPECT_EQ(r.out, wrote_line("out.pxt") + "status 0\n");
  EXPECT_EQ(read_file(d / "out.pxt"), blank_with_b().bytes);
}

// What is no regular file never makes the run wait: each case must end well
// inside the harness's time bound, with its message.
TEST(EditorInputs, PipesAndDevicesAreRefusedWithoutWaiting) {
  TempDir d;
  ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
  constexpr int BOUND_S = 20;
  const std::string script = "tick 3\nkey esc\n";
  write_text(d / "script.txt", script);
  const std::string pxr = "PXT_EDIT_PXR=" + build_path("PXT_EDIT.PXR").string();
  const std::string run_script = "PXT_EDIT_SCRIPT=" + (d / "script.txt").string();
  struct Case {
    const char* what;
    std::vector<std::string> args, env;
    int status;
    std::string err;
  } cases[] = {
      {"library /dev/zero", {}, {run_script, "PXT_EDIT_PXR=/dev/zero"}, 1,
       "Unable to open library PXT_EDIT.PXR.\nPXT_EDIT_PXR=/dev/zero: not a regular file\n"},
      {"library a pipe", {}, {run_script, "PXT_EDIT_PXR=" + (d / "fifo").string()}, 1,
       "Unable to open library PXT_EDIT.PXR.\nPXT_EDIT_PXR=" + (d / "fifo").string() + ": not a regular file\n"},
      {"library missing", {}, {run_script, "PXT_EDIT_PXR=" + (d / "none.pxr").string()}, 1,
       "Unable to open library PXT_EDIT.PXR.\nPXT_EDIT_PXR=" + (d / "none.pxr").string() +
           ": No such file or directory\n"},
      {"script a pipe nobody writes to", {}, {pxr, "PXT_EDIT_SCRIPT=" + (d / "fifo").string()}, 2,
       (d / "fifo").string() + ": cannot read the script: the pipe gave nothing (no writer)\n"},
      {"script a device", {}, {pxr, "PXT_EDIT_SCRIPT=/dev/null"}, 2,
       "/dev/null: cannot read the script: not a regular file or a pipe\n"},
      // A font that is no file is one that cannot be opened: a blank font, written at the end.
      {"font a pipe", {"fifo", "out.pxt"}, {pxr, run_script}, 0, blank_font_note("fifo", "Not a regular file")},
      {"font /dev/zero", {"/dev/zero", "out.pxt"}, {pxr, run_script}, 0,
       blank_font_note("/dev/zero", "Not a regular file")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(d / "out.pxt");
    const RunResult r = run_program(build_path("pxt_edit"), c.args, d.path, c.env, BOUND_S);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    if (c.status == 0) {
      EXPECT_EQ(read_file(d / "out.pxt"), FontFile(8, 47, 32, 24).bytes);
    }
  }
}

// A screenshot named as a pipe nobody reads fails at once rather than hanging
// the run; one named as a device that fails the write (a /dev/full) leaves the
// device in place instead of removing it as a half-written picture.
TEST(EditorInputs, AScreenshotToAPipeOrDeviceNeitherHangsNorRemovesIt) {
  TempDir d;
  ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
  const bool device = mknod((d / "full").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
  const std::string script = std::string("screenshot fifo\n") + (device ? "screenshot full\n" : "") + "tick 3\nkey esc\n";
  write_text(d / "script.txt", script);
  const RunResult r = run_program(build_path("pxt_edit"), {"in.pxt", "out.pxt"}, d.path,
                                  {"PXT_EDIT_PXR=" + build_path("PXT_EDIT.PXR").string(),
                                   "PXT_EDIT_SCRIPT=" + (d / "script.txt").string()},
                                  20);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("cannot write screenshot fifo"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_fifo(d / "fifo"));
  EXPECT_TRUE(fs::exists(d / "out.pxt"));
  if (device) {
    EXPECT_NE(r.err.find("cannot write screenshot full"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_character_file(d / "full"));
  }
}

// A pipe with a writer is still a script, as the guide's example has it.
TEST(EditorInputs, AScriptThroughAPipeStillRuns) {
  TempDir d;
  const std::string shell = "printf 'tick 3\\nkey esc\\n' | PXT_EDIT_SCRIPT=/dev/stdin PXT_EDIT_PXR='" +
                            build_path("PXT_EDIT.PXR").string() + "' '" + build_path("pxt_edit").string() +
                            "' missing.pxt out.pxt; echo \"status $?\"";
  const RunResult r = run_program("/bin/bash", {"-c", shell}, d.path, {}, 30);
  EXPECT_EQ(r.out, wrote_line("out.pxt") + "status 0\n");
  EXPECT_EQ(r.err, blank_font_note("missing.pxt"));
  EXPECT_EQ(read_file(d / "out.pxt"), FontFile(8, 47, 32, 24).bytes);
}

// Without PXT_EDIT_PXR every place looked in is named with the reason it failed.
TEST(EditorInputs, NoLibraryAnywhereNamesEveryPlaceTried) {
  TempDir cwd, bin;
  fs::copy_file(build_path("pxt_edit"), bin / "pxt_edit");
  fs::permissions(bin / "pxt_edit", fs::perms::owner_all);
  write_text(cwd / "script.txt", "tick 3\nkey esc\n");
  const RunResult r = run_program(bin / "pxt_edit", {}, cwd.path, {"PXT_EDIT_SCRIPT=script.txt"}, 30);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Unable to open library PXT_EDIT.PXR.\n"
                   "./PXT_EDIT.PXR: No such file or directory\n" +
                       (bin / "PXT_EDIT.PXR").string() + ": No such file or directory\n" + bin.path.string() +
                       "/../share/pxt_edit/PXT_EDIT.PXR: No such file or directory\n" + PXT_EDIT_DATADIR +
                       "/PXT_EDIT.PXR: No such file or directory\n");
}

class EditorRescueHarden : public ::testing::Test {
 protected:
  TempDir d;
  fs::path tmp = d / "tmp";
  void SetUp() override { fs::create_directory(tmp); }
  const std::string script = "tick 2\nkey B\ntick 2\n" + paint(3, 30) + "key A\ntick 2\nkey esc\n";
};

TEST_F(EditorRescueHarden, BesideAnOutputThatIsNoFileTheRescueGoesToTheTemporaryFolder) {
  const RunResult r = run_editor(d.path, script, {"missing.pxt", "/dev/full"}, {"TMPDIR=" + tmp.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, cannot_create("/dev/full", "Not a regular file") + blank_font_note("missing.pxt") +
                       cannot_create("/dev/full", "Not a regular file") +
                       "The font being edited was saved to " + (tmp / "full.rescue").string() + "\n");
  EXPECT_EQ(read_file(tmp / "full.rescue"), blank_with_b().bytes);
  EXPECT_FALSE(fs::exists("/dev/full.rescue"));
}

TEST_F(EditorRescueHarden, ALinkLoopIsRefusedAndTheEditsRescued) {
  fs::create_symlink("loop.pxt", d / "loop.pxt");
  const RunResult r = run_editor(d.path, script, {"missing.pxt", "loop.pxt"}, {"TMPDIR=" + tmp.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, cannot_create("loop.pxt", "Too many levels of symbolic links") + blank_font_note("missing.pxt") +
                       cannot_create("loop.pxt", "Too many levels of symbolic links") +
                       "The font being edited was saved to loop.pxt.rescue\n");
  EXPECT_EQ(read_file(d / "loop.pxt.rescue"), blank_with_b().bytes);
  EXPECT_TRUE(fs::is_symlink(d / "loop.pxt"));
}

// Under a file size limit of 40 KiB the rescue of the blank font (36290 bytes,
// as the normal save writes it) fits where the whole-cell layout (41666) did not.
TEST_F(EditorRescueHarden, TheRescueIsNoLargerThanTheNormalSave) {
  write_text(d / "script.txt", script);
  const std::string shell = "ulimit -f 40; exec '" + build_path("pxt_edit").string() + "' missing.pxt nowhere/out.pxt";
  const RunResult r = run_program("/bin/bash", {"-c", shell}, d.path,
                                  {"PXT_EDIT_SCRIPT=script.txt", "PXT_EDIT_PXR=" + build_path("PXT_EDIT.PXR").string(),
                                   "TMPDIR=" + tmp.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, cannot_create("nowhere/out.pxt", "No such file or directory") + blank_font_note("missing.pxt") +
                       cannot_create("nowhere/out.pxt", "No such file or directory") +
                       "The font being edited was saved to " + (tmp / "out.pxt.rescue").string() + "\n");
  const Bytes rescued = read_file(tmp / "out.pxt.rescue");
  EXPECT_EQ(rescued, blank_with_b().bytes);
  ASSERT_GE(rescued.size(), 2u);
  EXPECT_EQ(rescued[1], 47) << "the rescue keeps the font's own height";
}

// The rescue in-process: the normal layout, and the whole-cell one only when
// the normal one would cut a character.
// An output of the longest name a folder takes still gets its rescue, under
// the name cut short.
TEST(Rescue, AnOutputOfTheLongestNameStillGetsItsRescue) {
  TempDir d;
  std::vector<unsigned char> buffer(PXT_BUFFER_SIZE, 0);
  INIT_BLANK(buffer.data());
  std::string name;
  const std::string file(251, 'n');
  const std::string out = (d / (file + ".pxt")).string();
  ASSERT_EQ(WRITE_RESCUE(out.c_str(), buffer.data(), &name), 0);
  EXPECT_EQ(name, (d / file.substr(0, 200)).string() + ".rescue");
  EXPECT_EQ(read_file(name), FontFile(8, 47, 32, 24).bytes);
}

TEST(Rescue, WholeCellsOnlyWhenTheNormalLayoutWouldCut) {
  TempDir d;
  std::vector<unsigned char> buffer(PXT_BUFFER_SIZE, 0);
  INIT_BLANK(buffer.data());
  std::string name;
  const std::string out = (d / "out.pxt").string();
  ASSERT_EQ(WRITE_RESCUE(out.c_str(), buffer.data(), &name), 0);
  EXPECT_EQ(name, out + ".rescue");
  EXPECT_EQ(read_file(name), FontFile(8, 47, 32, 24).bytes);

  // One row high: a character 64 wide and 48 high needs 432 bytes, more than a record of 255 can hold.
  MAX_X = 64;
  MAX_Y = 1;
  buffer[2 + 1] = 64;
  buffer[98 + 1] = 48;
  PXT_CELL(buffer.data(), 33)[0] = 0x80;  // the top left pixel, which a cut would lose
  ASSERT_EQ(WRITE_RESCUE(out.c_str(), buffer.data(), &name), 0);
  EXPECT_EQ(name, out + ".rescue.1");
  FontFile want(9, 48, 32, 24);
  want.size('!', 64, 48);
  want.at('!', 0, 0) = 0x80;
  EXPECT_EQ(read_file(name), want.bytes);
}

}  // namespace
