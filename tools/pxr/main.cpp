// pxr: lists, extracts and builds resource libraries.
#include "tools/pxr/pxr_tool.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

namespace {

constexpr const char* USAGE =
    "Usage: pxr list LIB\n"
    "       pxr extract LIB NAME [FILE]\n"
    "       pxr build LIB MANIFEST\n"
    "       pxr --help | -h | --version\n"
    "\n"
    "  list     prints the name, type, length and width of every entry, in file order\n"
    "  extract  writes the data of entry NAME (any case) to FILE, or to standard output\n"
    "  build    makes LIB from MANIFEST: one line per entry, NAME KIND SOURCE, with\n"
    "           KIND pcx, ppr2 or ppr3 (a PNG picture), pxt (a PXT font file) or\n"
    "           font (the text source of a font); sources are found relative to\n"
    "           the manifest. LIB is replaced only when the whole build succeeds.\n"
    "\n"
    "Inputs must be regular files (or links to them); a manifest or a source may\n"
    "hold at most 64 MiB. An output is written only over a regular file, or\n"
    "through a link to one. Put -- before a file name that starts with '-'.\n"
    "\n"
    "Exit status 0 on success, 1 on failure, 2 for a usage error (no command, an\n"
    "unknown command or option, the wrong number of arguments).\n";

// Returns the exit status, so a command can report and leave in one statement.
int fail(const std::string& msg) {
  std::fprintf(stderr, "pxr: %s\n", msg.c_str());
  return 1;
}

// A command line that names no task the tool can do: status 2, as pxt gives.
int usage_error(const std::string& msg) {
  std::fprintf(stderr, "pxr: %s\n", msg.c_str());
  return 2;
}

// Entries are printed during the walk, so a library damaged partway still lists those in front of
// the damage before the error.
int cmd_list(const char* path) {
  std::string err;
  const bool ok = pxr::list_library(path, stdout, err);
  // Flushed before fail() writes to stderr, which keeps the listing ahead of the message when both
  // go to one terminal.
  std::fflush(stdout);
  return ok ? 0 : fail(err);
}

// A null out means standard output. The whole entry is in memory before any output starts, so a
// failed extraction leaves FILE untouched.
int cmd_extract(const char* path, const char* name, const char* out) {
  pxr::Bytes data;
  std::string err;
  if (!pxr::extract_entry(path, name, data, err)) return fail(err);
  if (out) {
    if (!pxr::write_atomically(out, data, err)) return fail(err);
    return 0;
  }
  // An empty entry skips fwrite, since its data() may be null. The flush is checked as well
  // because fwrite may only have filled the buffer, and a full disk would then show up here.
  if ((!data.empty() && std::fwrite(data.data(), 1, data.size(), stdout) != data.size()) || std::fflush(stdout) != 0)
    return fail("cannot write to standard output");
  return 0;
}

// LIB is not touched until the complete image exists in memory, so a bad manifest or source leaves
// the old library in place.
int cmd_build(const char* path, const char* manifest) {
  pxr::Bytes lib;
  std::string err;
  if (!pxr::build_library(manifest, lib, err)) return fail(err);
  if (!pxr::write_atomically(path, lib, err)) return fail(err);
  return 0;
}

int run(int argc, char** argv) {
  // Options may stand anywhere before "--"; everything after it is an operand.
  std::vector<const char*> args;
  // Once set, it stays set: a second "--" is an ordinary operand.
  bool operands_only = false;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    // A lone "-" is an operand too and names a file called "-", not a standard stream. An empty
    // argument also lands here.
    if (operands_only || a[0] != '-' || a[1] == '\0') {
      args.push_back(a);
    } else if (std::strcmp(a, "--") == 0) {
      operands_only = true;
    } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      std::fputs(USAGE, stdout);
      // Options act in the order they are met: "--help --bad" prints the help with status 0, while
      // "--bad --help" stops with status 2.
      return 0;
    } else if (std::strcmp(a, "--version") == 0) {
      std::printf("pxr %s\n", PXT_EDIT_VERSION);
      return 0;
    } else {
      std::fprintf(stderr, "pxr: unknown option %s (see pxr --help)\n", pxr::printable_name(a).c_str());
      return 2;
    }
  }
  if (args.empty()) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  const std::string cmd = args[0];
  const size_t n = args.size();
  if (cmd == "list" && n == 2) return cmd_list(args[1]);
  // The count includes the command word, so "extract LIB NAME" is 3 and a FILE makes it 4.
  if (cmd == "extract" && (n == 3 || n == 4)) return cmd_extract(args[1], args[2], n == 4 ? args[3] : nullptr);
  if (cmd == "build" && n == 3) return cmd_build(args[1], args[2]);
  // A known command gets this far only when its count did not fit above, so the message can blame
  // the arguments and not the command.
  if (cmd == "list" || cmd == "extract" || cmd == "build")
    return usage_error("wrong number of arguments for " + cmd + " (see pxr --help)");
  return usage_error("unknown command " + pxr::printable_name(cmd) + " (see pxr --help)");
}

}  // namespace

int main(int argc, char** argv) {
  // The tool's own code reports every failure as a result; this is the last
  // guard for what the standard library throws (memory exhaustion), so that
  // even then the user gets a message and status 1, not an abort.
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    return fail(std::string("internal failure: ") + e.what());
  }
}
