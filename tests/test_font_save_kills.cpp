// Saves of a file with several names killed at each of their steps, two saves
// of one file at once, and several files written as one: the file is always a
// whole font, the copy a killed save left is dealt with (and said) at the next
// open or save, and a user's own files beside it are never touched.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "font/pxt.h"
#include "formats/formats.h"
#include "tests/harness.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A font-like image: a header of its own, then a body, so a new header over an
// old body is told from either.
Bytes image(size_t size, unsigned char head, unsigned char body) {
  Bytes b(size, body);
  for (size_t i = 0; i < std::min<size_t>(size, PXT_HEAD_SIZE); i++) b[i] = head;
  return b;
}

int kill_at = 0;  // the hook's call that kills the save (in the child)
int calls = 0;
int killing_hook(int) {
  if (++calls == kill_at) raise(SIGKILL);
  return 0;
}

// Runs one save of bytes to target in a child that is killed at the hook's
// call k. Whether the child was killed (else the save ran to its end).
bool save_killed_at(const fs::path& target, const Bytes& bytes, int k) {
  const pid_t child = fork();
  if (child == 0) {
    kill_at = k;
    PXT_WRITE_HOOK = killing_hook;
    _exit(PXT_WRITE_SAFELY(target.c_str(), bytes, false) == PXT_WRITE_OK ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << k;
  }
  return WIFSIGNALED(status);
}

// The next open (or save) after a kill at each step of an in-place write: both
// names hold one whole font, a copy left is said and removed, at most one copy
// of ours ever stands there, and a user's own NAME.copy is never touched.
TEST(SaveKills, AKillAtAnyStepOfAnInPlaceWriteIsMendedAtTheNextOpenOrSave) {
  struct Case {
    const char* what;
    Bytes old_font, new_font;
    bool open_next;  // the next is an open (else a save of the old font again)
  } cases[] = {
      {"longer, then opened", image(5000, 1, 0x11), image(9000, 2, 0x22), true},
      {"shorter, then opened", image(9000, 3, 0x33), image(5000, 4, 0x44), true},
      {"longer, then saved", image(5000, 5, 0x55), image(9000, 6, 0x66), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    const fs::path out = d / "out.pxt";
    write_text(d / "out.pxt.copy", "the user's own copy");
    bool restored = false, said_whole = false;
    int k = 1;
    for (;; k++) {
      ASSERT_LT(k, 40) << "the save never ran to its end";
      write_file(out, c.old_font);
      fs::remove(d / "second.pxt");
      fs::create_hard_link(out, d / "second.pxt");
      const bool killed = save_killed_at(out, c.new_font, k);
      int copies = 0;
      for (const std::string& n : names_in(d.path)) copies += n.ends_with(".save-copy");
      EXPECT_LE(copies, 1) << "step " << k;
      ::testing::internal::CaptureStderr();
      if (c.open_next) {
        Bytes got;
        std::string reason;
        ASSERT_EQ(FONT_FILE_BYTES(out.c_str(), &got, &reason), 0) << reason;
        EXPECT_TRUE(got == c.old_font || got == c.new_font) << "step " << k << ": " << got.size() << " bytes";
      } else {
        ASSERT_EQ(PXT_WRITE_SAFELY(out.c_str(), c.old_font, false), PXT_WRITE_OK);
      }
      const std::string said = ::testing::internal::GetCapturedStderr();
      const Bytes now = read_file(out);
      EXPECT_TRUE(now == c.old_font || now == c.new_font) << "step " << k << ": " << now.size() << " bytes";
      EXPECT_EQ(read_file(d / "second.pxt"), now) << "step " << k;
      EXPECT_FALSE(fs::exists(d / ".out.pxt.save-copy")) << "step " << k;
      if (copies == 1) {
        EXPECT_NE(said.find("out.pxt: a save of it was cut short; "), std::string::npos) << "step " << k << ": " << said;
        restored |= said.find("it was not whole and is restored from ") != std::string::npos;
        said_whole |= said.find("it is whole") != std::string::npos;
      } else {
        EXPECT_EQ(said, "") << "step " << k;
      }
      const std::string mine = "the user's own copy";
      EXPECT_EQ(read_file(d / "out.pxt.copy"), Bytes(mine.begin(), mine.end()));
      if (!killed) break;
    }
    EXPECT_TRUE(restored) << "no step left the file not whole";
    EXPECT_TRUE(said_whole) << "no step left a whole file beside a copy";
    // The next save sweeps what is left of the killed ones' temporary files.
    ASSERT_EQ(PXT_WRITE_SAFELY(out.c_str(), c.new_font, false), PXT_WRITE_OK);
    EXPECT_EQ(names_in(d.path), (std::vector<std::string>{"out.pxt", "out.pxt.copy", "second.pxt"}));
  }
}

// The editor opening a file a killed save left with a new header over its old
// body (the kill came between the in-place write's header and its body): it
// says so, restores the file from the copy and edits that font.
TEST(SaveKills, TheEditorOpeningAFileACutSaveLeftRestoresIt) {
  TempDir d;
  const fs::path out = d / "out.pxt";
  const Bytes old_font = read_file(source_path("tests/fixtures/varied.pxt"));
  const Bytes new_font = read_file(source_path("tests/fixtures/tall.pxt"));
  write_file(out, old_font);
  fs::create_hard_link(out, d / "second.pxt");
  // Hook calls: the copy's header and body, ready, put, the file's header, its body.
  ASSERT_TRUE(save_killed_at(out, new_font, 6));
  const Bytes mixed = read_file(out);
  ASSERT_TRUE(mixed != old_font && mixed != new_font);
  const RunResult r = run_editor(d.path, "tick 3\nkey esc\n", {"out.pxt", "saved.pxt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "out.pxt: a save of it was cut short; it was not whole and is restored from .out.pxt.save-copy\n");
  EXPECT_EQ(read_file(out), new_font);
  EXPECT_EQ(read_file(d / "second.pxt"), new_font);
  EXPECT_FALSE(fs::exists(d / ".out.pxt.save-copy"));
  CELL_FONT want, got;
  std::string error;
  ASSERT_EQ(FONT_FROM_PXT(new_font, &want, &error), 0) << error;
  ASSERT_EQ(FONT_FROM_PXT(read_file(d / "saved.pxt"), &got, &error), 0) << error;
  EXPECT_EQ(got.buffer, want.buffer);
}

// A copy of ours whose file was changed since by someone else is not put over
// that change: it is handed to the user as NAME.copy (or NAME.copy.N).
TEST(SaveKills, ACopyWhoseFileChangedSinceIsKeptForTheUser) {
  TempDir d;
  const fs::path out = d / "out.pxt";
  const Bytes old_font = image(3000, 1, 0x11), new_font = image(4000, 2, 0x22);
  write_file(out, old_font);
  fs::create_hard_link(out, d / "second.pxt");
  write_text(d / "out.pxt.copy", "the user's own copy");
  ASSERT_TRUE(save_killed_at(out, new_font, 3));  // the copy is made (its header, its body); nothing written yet
  ASSERT_TRUE(fs::exists(d / ".out.pxt.save-copy"));
  const Bytes theirs = image(2000, 9, 0x99);
  write_file(d / "second.pxt", theirs);  // written through the other name, in place
  ::testing::internal::CaptureStderr();
  PXT_WRITE_RECOVER(out.c_str());
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, out.string() + ": changed since a save of it was cut short; that save's font is kept as " +
                      (d / "out.pxt.copy.1").string() + "\n");
  EXPECT_EQ(read_file(out), theirs);
  EXPECT_EQ(read_file(d / "out.pxt.copy.1"), new_font);
  EXPECT_FALSE(fs::exists(d / ".out.pxt.save-copy"));
}

// A file of a user's under our copy's name is never read as ours nor replaced:
// the in-place save that needs the name is refused and says why.
TEST(SaveKills, AUsersFileUnderTheCopysNameIsNeverTouched) {
  TempDir d;
  const fs::path out = d / "out.pxt";
  write_file(out, image(300, 1, 0x11));
  fs::create_hard_link(out, d / "second.pxt");
  write_text(d / ".out.pxt.save-copy", "mine");
  EXPECT_EQ(PXT_WRITE_SAFELY(out.c_str(), image(400, 2, 0x22), false), PXT_WRITE_CREATE);
  EXPECT_STREQ(PXT_WRITE_REASON(), "File exists");
  ::testing::internal::CaptureStderr();
  PXT_WRITE_RECOVER(out.c_str());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(read_file(d / ".out.pxt.save-copy"), Bytes({'m', 'i', 'n', 'e'}));
  EXPECT_EQ(read_file(out), image(300, 1, 0x11));
}

// Two processes saving one hard-linked file over and over: each save holds the
// file's lock from its first write to its last sync, so whoever holds the lock
// (as every save of ours waits for it) finds a whole font, and so does the end.
TEST(SaveKills, TwoWritersOfAHardLinkedFileTakeTurns) {
  TempDir d;
  const fs::path out = d / "out.psf";
  const Bytes a = image(20000, 1, 0x11), b = image(30000, 2, 0x22);
  write_file(out, a);
  fs::create_hard_link(out, d / "second.psf");
  std::vector<pid_t> writers;
  for (const Bytes* bytes : {&a, &b}) {
    const pid_t child = fork();
    if (child == 0) {
      for (int n = 0; n < 150; n++)
        if (PXT_WRITE_SAFELY(out.c_str(), *bytes, false) != PXT_WRITE_OK) _exit(1);
      _exit(0);
    }
    writers.push_back(child);
  }
  int mixed = 0, looks = 0;
  for (; looks < 300; looks++) {
    const int fd = open(out.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    const Bytes now = read_file(out);
    mixed += now != a && now != b;
    close(fd);
    usleep(200);
  }
  for (const pid_t w : writers) {
    int status = 0;
    waitpid(w, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(mixed, 0) << "of " << looks << " looks";
  const Bytes end = read_file(out);
  EXPECT_TRUE(end == a || end == b);
  EXPECT_EQ(names_in(d.path), (std::vector<std::string>{"out.psf", "second.psf"}));
}

int failing_put = 0;  // which put fails (1 = the first)
int puts_seen = 0;
int put_failing_hook(int step) {
  if (step == PXT_STEP_PUT && ++puts_seen == failing_put) return EIO;
  return 0;
}

// Several files written as one: when the second cannot be put in place, the
// first gets its old file back (or goes, when there was none), with every kind
// of first file: a new one, one of one name, one of several.
TEST(SaveKills, WhenTheSecondFileFailsTheFirstIsPutBack) {
  struct Case {
    const char* what;
    bool first_exists, first_linked;
  } cases[] = {{"no first file", false, false}, {"a first file", true, false}, {"a first file of two names", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    const Bytes old_first = image(500, 1, 0x11), old_second = image(600, 2, 0x22);
    if (c.first_exists) write_file(d / "f.fnt", old_first);
    if (c.first_linked) fs::create_hard_link(d / "f.fnt", d / "g.fnt");
    write_file(d / "f_0.png", old_second);
    const std::vector<std::string> before = names_in(d.path);
    const Bytes first = image(700, 3, 0x33), second = image(800, 4, 0x44);
    const std::string a = (d / "f.fnt").string(), b = (d / "f_0.png").string();
    failing_put = 2, puts_seen = 0;
    PXT_WRITE_HOOK = put_failing_hook;
    size_t failed = 9;
    const int rv = PXT_WRITE_FILES({{a.c_str(), &first}, {b.c_str(), &second}}, &failed);
    PXT_WRITE_HOOK = nullptr;
    EXPECT_EQ(rv, PXT_WRITE_CREATE);
    EXPECT_EQ(failed, 1u);
    EXPECT_STREQ(PXT_WRITE_REASON(), "Input/output error");
    if (c.first_exists) {
      EXPECT_EQ(read_file(d / "f.fnt"), old_first);
    }
    if (c.first_linked) {
      EXPECT_EQ(read_file(d / "g.fnt"), old_first);
    }
    EXPECT_EQ(read_file(d / "f_0.png"), old_second);
    EXPECT_EQ(names_in(d.path), before);
    // Without the failure both go in.
    ASSERT_EQ(PXT_WRITE_FILES({{a.c_str(), &first}, {b.c_str(), &second}}, &failed), PXT_WRITE_OK);
    EXPECT_EQ(read_file(d / "f.fnt"), first);
    EXPECT_EQ(read_file(d / "f_0.png"), second);
  }
}

// Two names of a save that are one file (a link, another spelling) are refused
// at once, before anything is written; locking it twice would wait for ever.
TEST(SaveKills, TwoNamesOfOneFileInASaveAreRefused) {
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "the file exists" : "the file is new");
    TempDir d;
    if (exists) write_text(d / "f.fnt", "old");
    fs::create_symlink("f.fnt", d / "f_0.png");
    const Bytes one(10, 1), two(20, 2);
    const std::string a = (d / "f.fnt").string(), b = (d / "f_0.png").string();
    size_t failed = 9;
    EXPECT_EQ(PXT_WRITE_FILES({{a.c_str(), &one}, {b.c_str(), &two}}, &failed), PXT_WRITE_CREATE);
    EXPECT_EQ(failed, 1u);
    EXPECT_STREQ(PXT_WRITE_REASON(), "Two of the files to write are one file");
    EXPECT_EQ(fs::exists(d / "f.fnt"), exists);
    EXPECT_EQ(names_in(d.path).size(), exists ? 2u : 1u);
  }
}

int full_disk_hook(int step) { return step == PXT_STEP_WRITE ? ENOSPC : 0; }

// BMFont's .fnt and its page through FONT_WRITE: a page that cannot be made
// (a link into a missing folder, a full disk) leaves the old .fnt and page,
// and the message gives the system's reason.
TEST(SaveKills, ABmfontFntIsNeverLeftBesideAnotherPage) {
  CELL_FONT font;
  font.max_y = 8;
  for (int c = FONT_FIRST; c <= FONT_LAST; c++) FONT_SET_SIZE(font, c, 5, 8);
  FONT_SET_PIXEL(font, 'A', 1, 44, true);
  struct Case {
    const char* what;
    bool page_link;  // the page a link into a missing folder (else a full disk)
    const char* reason;
  } cases[] = {{"page a link into a missing folder", true, "game_0.png: cannot be written: No such file or directory"},
               {"full disk", false, "cannot be written: No space left on device; no file was changed"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    write_text(d / "game.fnt", "old fnt");
    if (c.page_link)
      fs::create_symlink("missing/page.png", d / "game_0.png");
    else
      write_text(d / "game_0.png", "old page");
    std::string error;
    PXT_WRITE_HOOK = c.page_link ? nullptr : full_disk_hook;
    EXPECT_EQ(FONT_WRITE((d / "game.fnt").c_str(), nullptr, font, FORMAT_OPTIONS{}, &error), -1);
    PXT_WRITE_HOOK = nullptr;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(read_file(d / "game.fnt"), Bytes({'o', 'l', 'd', ' ', 'f', 'n', 't'}));
    if (!c.page_link) {
      EXPECT_EQ(read_file(d / "game_0.png").size(), 8u);
    }
    EXPECT_EQ(names_in(d.path), (std::vector<std::string>{"game.fnt", "game_0.png"}));
  }
}

}  // namespace
