// The resource library: entry search, reading entries, result codes, and where
// the library file is found.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/test_pxr_fixture.h"

namespace {

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The data of the entry a request finds, or the (negative) search result.
struct Found {
  long size;
  std::string data;
};

Found request(const Bytes& lib, const char* name) {
  OpenLibrary l(lib);
  EXPECT_GT(l.handle, 0);
  const long size = PXR_FILESIZE(name, l.handle);
  if (size <= 0) return {size, ""};
  std::string data(size_t(size), '\0');
  EXPECT_EQ(PXR_READNEXT(data.data(), data.size(), l.handle), 0);
  return {size, data};
}

TEST(PxrSearch, FindsEntriesByName) {
  const Bytes font = pxr_entry("CLASIC08.PXT", 0, text("font"));
  const Bytes lower = pxr_entry("lower.ppr", 2, text("lower"));
  const Bytes first = pxr_entry("TWICE", 2, text("first"));
  const Bytes second = pxr_entry("TWICE", 2, text("second"));
  const Bytes empty = pxr_entry("EMPTY", 2, {});
  const Bytes full13 = pxr_entry("ABCDEFGHIJKLM", 1, text("13"));
  const Bytes odd = pxr_entry("A-1_\xC4.X", 1, text("odd"));
  Bytes garbage_name = pxr_entry("", 1, text("g"));
  std::memset(garbage_name.data(), 'Q', 14);   // no NUL inside the name field
  const Bytes lib = concat({font, lower, empty, first, second, full13, odd, garbage_name,
                            pxr_entry("AFTER", 3, text("after"))});

  const struct {
    const char* name;
    long size;
    const char* data;
  } cases[] = {
      {"clasic08.pxt", 4, "font"},          // any case of the request
      {"CLASIC08.PXT", 4, "font"},
      {"ClAsIc08.pXt", 4, "font"},
      {"lower.ppr", -2, ""},                // a stored lower-case name is never found
      {"LOWER.PPR", -2, ""},
      {"twice", 5, "first"},                // the first of two equal names
      {"empty", 0, ""},                     // a zero-length entry is found, and skipped
      {"after", 5, "after"},                //   by a search for what lies behind it
      {"abcdefghijklm", 2, "13"},           // 13 characters, the most a name holds
      {"ABCDEFGHIJKLMN", -2, ""},           // longer requests match nothing
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", -2, ""},
      {"clasic08", -2, ""},                 // a prefix is not the name
      {"clasic08.pxt2", -2, ""},
      {"a-1_\xC4.x", 3, "odd"},             // only a..z change case
      {"QQQQQQQQQQQQQ", -2, ""},            // a name field without NUL matches nothing
      {"", -2, ""},
      {"MISSING", -2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Found f = request(lib, c.name);
    EXPECT_EQ(f.size, c.size);
    EXPECT_EQ(f.data, c.data);
  }
}

TEST(PxrSearch, BrokenLibrariesFindNothing) {
  const Bytes good = pxr_entry("GOOD", 2, text("data"));
  const Bytes cases[] = {
      {},                                              // empty file
      Bytes(good.begin(), good.begin() + 100),         // ends inside a header
      Bytes(good.begin(), good.begin() + 127),
      concat({pxr_entry("LONG", 2, text("xy"), 0, 0xFFFFFFF0u), good}),  // length past the end
  };
  for (const Bytes& lib : cases) {
    SCOPED_TRACE(lib.size());
    for (const char* name : {"GOOD", "good", "CLASIC08.PXT", "X"}) EXPECT_EQ(request(lib, name).size, -2);
  }
}

TEST(PxrSearch, EveryRequestStartsAtTheTop) {
  const Bytes lib = concat({pxr_entry("ONE", 2, text("1111")), pxr_entry("TWO", 2, text("22"))});
  OpenLibrary l(lib);
  char buf[8] = {};
  ASSERT_EQ(PXR_FILESIZE("two", l.handle), 2);
  ASSERT_EQ(PXR_FILESIZE("one", l.handle), 4);
  ASSERT_EQ(PXR_READNEXT(buf, 4, l.handle), 0);
  EXPECT_EQ(std::string(buf, 4), "1111");
  EXPECT_EQ(std::string(PXR_HEAD.name), "ONE");
  EXPECT_EQ(std::string(PXR_NAME), "ONE");
  ASSERT_EQ(PXR_FILESIZE("two", l.handle), 2);
  ASSERT_EQ(PXR_READNEXT(buf, 2, l.handle), 0);
  EXPECT_EQ(std::string(buf, 2), "22");
}

TEST(PxrRead, ResultCodes) {
  const Bytes lib = pxr_entry("SHORT", 2, text("abc"), 0, 10);   // states 10 bytes, holds 3
  OpenLibrary l(lib);
  char buf[16];
  ASSERT_EQ(PXR_FILESIZE("short", l.handle), 10);
  EXPECT_EQ(PXR_READNEXT(buf, 10, l.handle), -2);   // fewer bytes than asked for
  ASSERT_EQ(PXR_FILESIZE("short", l.handle), 10);
  EXPECT_EQ(PXR_READNEXT(buf, 3, l.handle), 0);
  EXPECT_EQ(PXR_READNEXT(buf, 0, l.handle), 0);
  EXPECT_EQ(PXR_READNEXT(buf, 1, l.handle), -2);    // at the end of the file

  // A handle that cannot be read (a folder) is a read error; one that cannot
  // be positioned (a pipe) fails the search with -1.
  TempDir d;
  const int folder = PXR_OPEN(d.path.c_str());
  ASSERT_GT(folder, 0);
  EXPECT_EQ(PXR_READNEXT(buf, 4, folder), -1);
  PXR_CLOSE(folder);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  EXPECT_EQ(PXR_FILESIZE("X", p[0]), -1);
  EXPECT_EQ(PXR_DISPLAY("X", 0, p[0]), -1);
  close(p[0]);
  close(p[1]);
  EXPECT_EQ(PXR_FILESIZE("X", 0), -1);              // the failed-open handle
  EXPECT_EQ(PXR_READNEXT(buf, 1, 0), -1);
}

TEST(PxrOpen, HandleIsNeverZero) {
  TempDir d;
  write_file(d / "lib.pxr", pxr_entry("A", 2, text("a")));
  EXPECT_EQ(PXR_OPEN((d / "missing.pxr").c_str()), 0);
  EXPECT_EQ(PXR_OPEN(nullptr), 0);
  // With standard input closed, the system hands out descriptor 0 first.
  EXPECT_EXIT(
      {
        close(0);
        const int h = PXR_OPEN((d / "lib.pxr").c_str());
        std::_Exit(h > 0 && PXR_FILESIZE("a", h) == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The library's file: $PXT_EDIT_PXR alone, else the current folder (any case
// of the name), else beside the executable. Each candidate holds a different
// entry, so the size found tells which file was opened.
class PxrLookup : public ::testing::Test {
 protected:
  TempDir cwd;
  static Bytes marked(int n) { return pxr_entry("WHICH", 2, Bytes(size_t(n), 1)); }
  static long which(const char* spelling) {
    const int h = PXR_OPEN(spelling);
    if (h == 0) return 0;
    const long n = PXR_FILESIZE("which", h);
    PXR_CLOSE(h);
    return n;
  }
};

TEST_F(PxrLookup, CurrentFolderInAnyCase) {
  ScopedEnv env("PXT_EDIT_PXR", nullptr);
  ScopedCwd in(cwd.path);
  fs::create_directory(cwd / "PXT_EDIT.PXR");    // a folder of that name is passed over
  write_file(cwd / "pXt_EdIt.PxR", marked(7));
  write_file(cwd / "other.pxr", marked(9));
  for (const char* spelling : {"PXT_EDIT.PXR", "pxt_edit.pxr", "Pxt_Edit.Pxr"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(which(spelling), 7);
  }
  EXPECT_EQ(which("OTHER.PXR"), 0);       // other names are opened as given
  EXPECT_EQ(which("other.pxr"), 9);
  write_file(cwd / "pxt_edit.pxr", marked(3));  // the program's own spellings come first
  EXPECT_EQ(which("PXT_EDIT.PXR"), 3);
}

TEST_F(PxrLookup, EnvironmentNamesTheFileAndNothingElse) {
  ScopedCwd in(cwd.path);
  write_file(cwd / "PXT_EDIT.PXR", marked(7));
  write_file(cwd / "elsewhere.bin", marked(5));
  {
    ScopedEnv env("PXT_EDIT_PXR", (cwd / "elsewhere.bin").c_str());
    EXPECT_EQ(which("pxt_edit.pxr"), 5);
    EXPECT_EQ(which("PXT_EDIT.PXR"), 5);
  }
  {
    ScopedEnv env("PXT_EDIT_PXR", (cwd / "missing").c_str());
    EXPECT_EQ(which("PXT_EDIT.PXR"), 0);   // no falling back to the current folder
  }
}

TEST_F(PxrLookup, BesideTheExecutable) {
  ScopedEnv env("PXT_EDIT_PXR", nullptr);
  TempDir bin;
  fs::copy_file(build_path("pxr_probe"), bin / "pxr_probe");
  fs::permissions(bin / "pxr_probe", fs::perms::owner_all);
  write_file(bin / "Pxt_Edit.PXR", marked(11));
  const auto probe = [&](const std::vector<std::string>& settings) {
    return run_program(bin / "pxr_probe", {"size", "which"}, cwd.path, settings).out;
  };
  EXPECT_EQ(probe({}), "11\n");
  write_file(cwd / "pxt_edit.pxr", marked(4));   // the current folder comes first
  EXPECT_EQ(probe({}), "4\n");
  EXPECT_EQ(probe({"PXT_EDIT_PXR=" + (bin / "none").string()}), "no library\n");
}

// An installed program finds the library in share/pxt_edit/ of its own prefix,
// after the folder it is in; any other place under the prefix is not looked at.
TEST_F(PxrLookup, InTheInstalledDataFolderBesideTheProgramsFolder) {
  ScopedEnv env("PXT_EDIT_PXR", nullptr);
  TempDir prefix;
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "pxt_edit");
  fs::copy_file(build_path("pxr_probe"), prefix / "bin" / "pxr_probe");
  fs::permissions(prefix / "bin" / "pxr_probe", fs::perms::owner_all);
  const auto probe = [&] { return run_program(prefix / "bin" / "pxr_probe", {"size", "which"}, cwd.path).out; };
  write_file(prefix / "share" / "PXT_EDIT.PXR", marked(2));
  write_file(prefix / "PXT_EDIT.PXR", marked(3));
  EXPECT_NE(probe(), "2\n");
  EXPECT_NE(probe(), "3\n");
  write_file(prefix / "share" / "pxt_edit" / "pxt_edit.PXR", marked(13));
  EXPECT_EQ(probe(), "13\n");
  write_file(prefix / "bin" / "PXT_EDIT.PXR", marked(11));  // beside the program comes first
  EXPECT_EQ(probe(), "11\n");
}

}  // namespace
