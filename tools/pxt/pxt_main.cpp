// pxt's entry point; the command line is pxt_tool::run (main.cpp).
#include "tools/pxt/pxt_tool.h"

#include <cstdio>
#include <cstdlib>

// The font layer's fatal exit, which each program defines: the editor's rescues
// the font being edited; pxt has none (it never loads through LOAD_PXT).
void ERROR(const char* s) {
  std::fputs(s, stderr);
  std::exit(pxt_tool::FAILED);
}

int main(int argc, char** argv) { return pxt_tool::run(argc, argv); }
