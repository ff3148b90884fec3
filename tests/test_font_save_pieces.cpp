// A file given in pieces as it is written (a text too large to hold whole):
// every kind of target gets all of it, in order, and a failure in the middle
// of the pieces (a full disk, a piece that cannot be made) keeps the old file.
#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "font/pxt.h"
#include "tests/harness.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Pieces of these sizes, each filled with its own byte, after a head of 300 bytes.
struct PIECES {
  std::vector<size_t> sizes;
  size_t next = 0;
  void operator()(Bytes* piece) {
    if (next < sizes.size()) piece->assign(sizes[next], static_cast<unsigned char>('a' + next));
    next++;
  }
  Bytes whole(const Bytes& head) const {
    Bytes b = head;
    for (size_t i = 0; i < sizes.size(); i++) b.insert(b.end(), sizes[i], static_cast<unsigned char>('a' + i));
    return b;
  }
};
const std::vector<size_t> SIZES = {(size_t(3) << 20) + 7, 1, 4096};  // one larger than a single write

TEST(SavePieces, EveryKindOfTargetGetsTheWholeFileInOrder) {
  enum Target { NEW, REPLACED, HARD_LINKED };
  for (const Target t : {NEW, REPLACED, HARD_LINKED}) {
    SCOPED_TRACE(t);
    TempDir d;
    const fs::path out = d / "big.yaff";
    if (t != NEW) write_text(out, "old");
    if (t == HARD_LINKED) fs::create_hard_link(out, d / "other.yaff");
    const Bytes head(300, 'h');
    PIECES pieces{SIZES};
    const PXT_MORE more = std::ref(pieces);
    size_t failed = 9;
    ASSERT_EQ(PXT_WRITE_FILES({{out.c_str(), &head, &more}}, &failed), PXT_WRITE_OK) << PXT_WRITE_REASON();
    EXPECT_EQ(read_file(out), pieces.whole(head));
    if (t == HARD_LINKED) {
      EXPECT_EQ(read_file(d / "other.yaff"), pieces.whole(head));
    }
    EXPECT_EQ(names_in(d.path).size(), t == HARD_LINKED ? 2u : 1u);
  }
}

int writes = 0, fail_at = 0;
int failing_hook(int step) { return step == PXT_STEP_WRITE && ++writes == fail_at ? ENOSPC : 0; }

// The header's 194 bytes and the rest of the head take a write each, the pieces
// a megabyte a write: writes 3 to 6 are the first piece's, 8 the last's. A
// piece that cannot be made (no memory) fails the save as a full disk does.
TEST(SavePieces, AFailureAmongThePiecesKeepsTheOldFile) {
  struct Case {
    int write_fails, piece_fails;  // 0: none
    int rv;
    const char* reason;
  } cases[] = {{1, 0, PXT_WRITE_HEADER, "No space left on device"}, {3, 0, PXT_WRITE_SHORT, "No space left on device"},
               {5, 0, PXT_WRITE_SHORT, "No space left on device"},  {8, 0, PXT_WRITE_SHORT, "No space left on device"},
               {0, 2, PXT_WRITE_SHORT, "Cannot allocate memory"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.write_fails) + " " + std::to_string(c.piece_fails));
    TempDir d;
    const fs::path out = d / "big.yaff";
    write_text(out, "old font");
    const Bytes head(300, 'h');
    PIECES pieces{SIZES};
    const PXT_MORE more = [&](Bytes* piece) {
      if (int(pieces.next) + 1 == c.piece_fails) throw std::bad_alloc();
      pieces(piece);
    };
    writes = 0, fail_at = c.write_fails;
    PXT_WRITE_HOOK = failing_hook;
    size_t failed = 9;
    const int rv = PXT_WRITE_FILES({{out.c_str(), &head, &more}}, &failed);
    PXT_WRITE_HOOK = nullptr;
    EXPECT_EQ(rv, c.rv);
    EXPECT_STREQ(PXT_WRITE_REASON(), c.reason);
    EXPECT_EQ(read_file(out), Bytes({'o', 'l', 'd', ' ', 'f', 'o', 'n', 't'}));
    EXPECT_EQ(names_in(d.path), std::vector<std::string>{"big.yaff"});
  }
}

}  // namespace
