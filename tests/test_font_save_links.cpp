// Writing a font where links, hard links and crashes are in play: every name
// keeps seeing the font, nothing is replaced that is not a font's file, and a
// save killed at any moment leaves the old file or the new one, whole, and no
// temporary file.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "editor/editor.h"
#include "font/pxt.h"
#include "tests/harness.h"

namespace {

using Bytes = std::vector<unsigned char>;

ino_t inode(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(SaveLinks, EveryNameOfAFileWithSeveralSeesTheNewFont) {
  TempDir d;
  write_text(d / "out.pxt", "old");
  fs::create_hard_link(d / "out.pxt", d / "second.pxt");
  const ino_t before = inode(d / "out.pxt");
  const Bytes font(5000, 7);
  ASSERT_EQ(PXT_WRITE_SAFELY((d / "out.pxt").c_str(), font, false), PXT_WRITE_OK);
  EXPECT_EQ(read_file(d / "out.pxt"), font);
  EXPECT_EQ(read_file(d / "second.pxt"), font);
  EXPECT_EQ(inode(d / "out.pxt"), before);
  EXPECT_EQ(fs::hard_link_count(d / "out.pxt"), 2u);
  // The complete copy made first is gone once the file is whole; a shorter font leaves no tail.
  const Bytes shorter(10, 3);
  ASSERT_EQ(PXT_WRITE_SAFELY((d / "second.pxt").c_str(), shorter, false), PXT_WRITE_OK);
  EXPECT_EQ(read_file(d / "out.pxt"), shorter);
  EXPECT_EQ(names_in(d.path), (std::vector<std::string>{"out.pxt", "second.pxt"}));
}

TEST(SaveLinks, LinksAreWrittenThroughEvenWhenTheyDangle) {
  TempDir d;
  fs::create_directory(d / "fonts");
  const Bytes font(300, 1);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name, points at
    std::string lands;                                       // the file that gets the font
  } cases[] = {
      {"dangling", {{"out.pxt", "fonts/new.pxt"}}, "fonts/new.pxt"},
      {"dangling, absolute", {{"out.pxt", (d / "fonts" / "abs.pxt").string()}}, "fonts/abs.pxt"},
      {"chain of two, dangling", {{"out.pxt", "mid.pxt"}, {"mid.pxt", "fonts/end.pxt"}}, "fonts/end.pxt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, to] : c.links) fs::create_symlink(to, d / name);
    ASSERT_EQ(PXT_WRITE_SAFELY((d / "out.pxt").c_str(), font, false), PXT_WRITE_OK);
    EXPECT_TRUE(fs::is_symlink(d / "out.pxt"));
    EXPECT_EQ(read_file(d / c.lands), font);
    for (const auto& [name, to] : c.links) fs::remove(d / name);
    fs::remove(d / c.lands);
  }
}

TEST(SaveLinks, ALoopAndWhatIsNoFileAreRefusedWithTheReason) {
  TempDir d;
  fs::create_symlink("b.pxt", d / "a.pxt");
  fs::create_symlink("a.pxt", d / "b.pxt");
  ASSERT_EQ(mkfifo((d / "pipe").c_str(), 0600), 0);
  const struct {
    fs::path target;
    const char* reason;
  } cases[] = {
      {d / "a.pxt", "Too many levels of symbolic links"},
      {d / "pipe", "Not a regular file"},
      {"/dev/null", "Not a regular file"},
      {d / "missing" / "x.pxt", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(PXT_WRITE_SAFELY(c.target.c_str(), Bytes(200, 1), false), PXT_WRITE_CREATE);
    EXPECT_STREQ(PXT_WRITE_REASON(), c.reason);
  }
  EXPECT_TRUE(fs::is_symlink(d / "a.pxt"));
  EXPECT_TRUE(fs::is_fifo(d / "pipe"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A file that must be new (a rescue) is never made through a link that stands
// under its name, dangling or not: the link may have been planted to point
// anywhere the writer can write.
TEST(SaveLinks, ANewFileIsNeverMadeThroughALinkOfItsName) {
  TempDir d;
  fs::create_directory(d / "elsewhere");
  fs::create_symlink(d / "elsewhere" / "planted.pxt", d / "out.pxt.rescue");
  EXPECT_EQ(PXT_WRITE_SAFELY((d / "out.pxt.rescue").c_str(), Bytes(100, 4), true), PXT_WRITE_EXISTS);
  EXPECT_FALSE(fs::exists(d / "elsewhere" / "planted.pxt"));
  EXPECT_TRUE(fs::is_symlink(d / "out.pxt.rescue"));
}

// A name as long as a folder takes still saves, and is saved again over.
TEST(SaveLinks, ANameOfTheLongestLengthSaves) {
  TempDir d;
  const fs::path target = d / (std::string(250, 'n') + ".pxt");
  ASSERT_EQ(PXT_WRITE_SAFELY(target.c_str(), Bytes(30, 1), false), PXT_WRITE_OK);
  ASSERT_EQ(PXT_WRITE_SAFELY(target.c_str(), Bytes(40, 2), false), PXT_WRITE_OK);
  EXPECT_EQ(read_file(target), Bytes(40, 2));
  EXPECT_EQ(names_in(d.path).size(), 1u);
}

// A save killed between naming its temporary file and renaming it: the next
// save sweeps it, while a user's own file of a like name is left alone.
TEST(SaveCrash, LeftoversOfKilledSavesAreSweptAndLiveOnesKept) {
  TempDir d;
  write_text(d / ".out.pxt.save-AbC123", "left by a killed save");
  write_text(d / ".out.pxt.AbC123", "the user's own");
  write_text(d / ".out.pxt.toolong1", "not one of ours");
  write_text(d / "other", "x");
  ASSERT_EQ(PXT_WRITE_SAFELY((d / "out.pxt").c_str(), Bytes(50, 2), false), PXT_WRITE_OK);
  EXPECT_EQ(names_in(d.path), (std::vector<std::string>{".out.pxt.AbC123", ".out.pxt.toolong1", "other", "out.pxt"}));
}

// The copy made before a hard-linked file is written in place takes a name no
// file has: a user's own NAME.copy, or a link of that name, is never replaced.
TEST(SaveLinks, TheCopyBeforeAnInPlaceWriteNeverReplacesAUsersFile) {
  TempDir d;
  write_text(d / "out.pxt", "old");
  fs::create_hard_link(d / "out.pxt", d / "second.pxt");
  write_text(d / "out.pxt.copy", "the user's own copy");
  fs::create_symlink("elsewhere.pxt", d / "out.pxt.copy.1");
  const Bytes font(700, 9);
  ASSERT_EQ(PXT_WRITE_SAFELY((d / "out.pxt").c_str(), font, false), PXT_WRITE_OK);
  EXPECT_EQ(read_file(d / "second.pxt"), font);
  const std::string mine = "the user's own copy";
  EXPECT_EQ(read_file(d / "out.pxt.copy"), Bytes(mine.begin(), mine.end()));
  EXPECT_TRUE(fs::is_symlink(d / "out.pxt.copy.1"));
  EXPECT_EQ(names_in(d.path), (std::vector<std::string>{"out.pxt", "out.pxt.copy", "out.pxt.copy.1", "second.pxt"}));
}

// runs runs of a process that saves in a loop, each killed after a random time:
// the file is always the old font or the new one, whole, and no temporary file
// is left once the next save has run. Returns what went wrong, or "".
std::string kill_loop(const fs::path& d, int runs) {
  const fs::path target = d / "out.pxt";
  const Bytes one(20000, 0x11), two(30000, 0x22);
  if (PXT_WRITE_SAFELY(target.c_str(), one, false) != PXT_WRITE_OK) return "first save failed";
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> wait_us(0, 3000);
  size_t most_names = 0;
  for (int run = 0; run < runs; run++) {
    const pid_t child = fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
      for (int n = 0;; n++) PXT_WRITE_SAFELY(target.c_str(), n % 2 ? two : one, false);
    }
    usleep(useconds_t(wait_us(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const Bytes got = read_file(target);
    if (got != one && got != two) return "run " + std::to_string(run) + ": " + std::to_string(got.size()) + " bytes";
    most_names = std::max(most_names, names_in(d).size());
  }
  if (PXT_WRITE_SAFELY(target.c_str(), one, false) != PXT_WRITE_OK) return "last save failed";
  if (names_in(d) != std::vector<std::string>{"out.pxt"}) return "a temporary file is left";
  if (most_names > 2) return "leftovers pile up between saves";
  return "";
}

TEST(SaveCrash, KilledAtRandomMomentsLeavesAWholeFontAndNoTemporaryFile) {
  TempDir d;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(kill_loop(d.path, 300), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// Where no unnamed file can be had (here: no /proc to name it through) the
// save falls back to a named temporary file, and crashes still leave nothing.
TEST(SaveCrash, TheNamedTemporaryFileFallbackHoldsToo) {
  TempDir d;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A mount namespace of our own without /proc; where that is not allowed the test is skipped (77).
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        umount2("/proc", MNT_DETACH) != 0)
      _exit(77);
    if (access("/proc/self/fd", F_OK) == 0) _exit(77);
    const std::string what = kill_loop(d.path, 100);
    if (!what.empty()) std::fprintf(stderr, "%s\n", what.c_str());
    _exit(what.empty() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace to hide /proc in";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
