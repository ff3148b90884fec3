// The program's entry point; the editor itself starts in MAIN.
#include "editor/editor.h"

int main(int argc, char** argv) { return MAIN(argc, argv); }
