// Saving without ending the run (PXT_SAVE, behind Ctrl+S): the same file as
// SAVE_PXT, the same messages where SAVE_PXT would end the run, the working
// buffer untouched and the old file kept.
#include "font/pxt.h"
#include "tests/harness.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A working buffer as the editor holds it (header bytes 8 and 48), characters
// of varied sizes with their cells filled.
Bytes working_font() {
  Bytes buf(PXT_BUFFER_SIZE, 0);
  auto* head = reinterpret_cast<PXT_HEAD*>(buf.data());
  head->MAX_X = 8;
  head->MAX_Y = 48;
  for (int i = 0; i < PXT_CHARS; i++) {
    head->x_size[i] = uint8_t((i * 7) % 65);
    head->y_size[i] = uint8_t((i * 5) % 49);
  }
  for (size_t k = PXT_HEAD_SIZE; k < buf.size(); k++) buf[k] = uint8_t(k * 13 + 5);
  return buf;
}

struct Globals {
  int max_x = MAX_X, max_y = MAX_Y, top = TOP_LINE;
  ~Globals() {
    MAX_X = max_x;
    MAX_Y = max_y;
    TOP_LINE = top;
  }
};

// Gives a file size limit for as long as it lives; the hard limit stays.
struct FileSizeLimit {
  rlimit old{};
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old);
    if (bytes == 0) return;
    rlimit lim = old;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

TEST(FontSave, WritesTheFileTheEndOfTheRunWritesAndLeavesTheBuffer) {
  Globals keep;
  MAX_X = 64;
  MAX_Y = 48;
  TOP_LINE = 0;
  TempDir d;
  Bytes buf = working_font();
  const Bytes before = buf;
  Bytes image;
  EXPECT_EQ(PXT_SAVE((d / "now.pxt").c_str(), buf.data(), &image), nullptr);
  EXPECT_EQ(buf, before) << "the working buffer keeps its header bytes 8 and 48";
  EXPECT_EQ(read_file(d / "now.pxt"), image);
  SAVE_PXT((d / "end.pxt").c_str(), buf.data());
  EXPECT_EQ(read_file(d / "end.pxt"), read_file(d / "now.pxt"));
  EXPECT_EQ(buf[0], image[0]) << "SAVE_PXT still gives the buffer the file's header bytes";
  EXPECT_EQ(buf[1], image[1]);
}

TEST(FontSave, FailuresGiveSavePxtsMessagesAndKeepTheOldFile) {
  struct Case {
    const char* what;
    std::string target;  // under the test's folder
    rlim_t size_limit;   // 0: none
    int max_y;
    const char* message;
  };
  const Case cases[] = {
      {"no such folder", "nowhere/out.pxt", 0, 47, "Unable to create output file\n"},
      {"target is a folder", "folder", 0, 47, "Unable to create output file\n"},
      {"limit inside the header", "out.pxt", 100, 47, "Problem saving header...\n"},
      {"limit inside the records", "out.pxt", 1000, 47, "Size mismatch in save_pxt\n"},
      {"font height 0", "out.pxt", 0, 0, "Unable to calloc the save file\n"},
      {"font height 0, no such folder", "nowhere/out.pxt", 0, 0, "Unable to create output file\n"},
  };
  Globals keep;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    fs::create_directory(d / "folder");
    write_text(d / "out.pxt", "old");
    Bytes buf = working_font();
    const Bytes before = buf;
    MAX_X = 63;
    MAX_Y = c.max_y;
    TOP_LINE = 48 - c.max_y;
    const char* problem = nullptr;
    {
      FileSizeLimit limit(c.size_limit);
      problem = PXT_SAVE((d / c.target).c_str(), buf.data(), nullptr);
    }
    ASSERT_NE(problem, nullptr);
    EXPECT_STREQ(problem, c.message);
    EXPECT_EQ(buf, before);
    EXPECT_EQ(read_file(d / "out.pxt"), Bytes({'o', 'l', 'd'}));
    int entries = 0;
    for (auto it = fs::directory_iterator(d.path); it != fs::directory_iterator(); ++it) entries++;
    EXPECT_EQ(entries, 2) << "a temporary file was left behind";
  }
}

}  // namespace
