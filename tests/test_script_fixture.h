// The script display under test: a script written to a temporary folder, loaded
// in-process, and the library started on it as the program starts.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "screen/backends/backend.h"
#include "screen/backends/script.h"
#include "screen/px.h"
#include "screen/px_state.h"
#include "tests/harness.h"

namespace script_test {

class ScriptDisplay : public ::testing::Test {
 protected:
  TempDir dir;

  // Loads the script; with start, also sets mode 18 and prepares the mouse.
  void load(const std::string& text, bool start = true) {
    write_text(dir / "s.txt", text);
    ASSERT_EQ(px_script_load((dir / "s.txt").c_str()), 0);
    px_set_backend(&PX_SCRIPT_BACKEND);
    for (int b = 0; b < 3; b++) px_button_changed(b, 0);
    px::g.key_count = 0;
    px::g.closed = 0;
    if (!start) return;
    ASSERT_EQ(PX_TESTMODE(18, 1), 1);
    PX_SETMODE(18);
    ASSERT_EQ(PX_MOUSEINI(), 3);
  }
  void TearDown() override {
    PX_SETMODE(3);
    px_set_backend(nullptr);
  }
  static void poll(int n = 1) {
    for (int i = 0; i < n; i++) {
      unsigned char k, a;
      PX_INTKEY(&k, &a);
    }
  }
  static std::pair<int, int> pointer() {
    int x = -1, y = -1, b = -1;
    PX_MOUSEPOS(&x, &y, &b);
    return {x, y};
  }
  static int buttons() {
    int x, y, b = -1;
    PX_MOUSEPOS(&x, &y, &b);
    return b;
  }
};

}  // namespace script_test
