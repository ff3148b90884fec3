// pxt's entry point; the command line is pxt_tool::run (main.cpp).
#include "tools/pxt/pxt_tool.h"

int main(int argc, char** argv) { return pxt_tool::run(argc, argv); }
