// Shared test helpers: temporary folders, files, running the editor headless
// on a script, and reading the screenshots it writes.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

// A fresh folder under the system's temporary directory, removed at the end
// (and at exit, by the process that made it, when no destructor ran).
struct TempDir {
  fs::path path;
  TempDir();
  ~TempDir();
  fs::path operator/(const std::string& name) const { return path / name; }
};

// Removes a folder and all in it, whatever permissions a test left on them.
void remove_folder(const fs::path& path);

std::vector<uint8_t> read_file(const fs::path& p);
void write_file(const fs::path& p, const std::vector<uint8_t>& bytes);
void write_text(const fs::path& p, const std::string& text);
// The names in a folder, sorted.
std::vector<std::string> names_in(const fs::path& d);

// Where the built programs and the built resource library are.
fs::path build_path(const std::string& name);   // e.g. build_path("pxt_edit")
fs::path source_path(const std::string& name);  // e.g. source_path("tests/fixtures/blank.pxt")

struct RunResult {
  int status = -1;   // exit status, or 128 + signal
  std::string out;   // standard output
  std::string err;   // standard error
};

// Runs a program with arguments in folder dir, with extra environment settings
// ("NAME=value"), standard input closed; waits at most timeout_s seconds.
RunResult run_program(const fs::path& program, const std::vector<std::string>& args,
                      const fs::path& dir, const std::vector<std::string>& env = {},
                      int timeout_s = 60);

// As run_program, with standard output and/or standard error a terminal of its
// own (raw, so line ends arrive as written); what shows there lands in out or err.
RunResult run_program_at_terminal(const fs::path& program, const std::vector<std::string>& args,
                                  const fs::path& dir, const std::vector<std::string>& env,
                                  bool out_terminal, bool err_terminal);

// Runs build/pxt_edit in dir on the given script text (written to dir/script.txt),
// with PXT_EDIT_PXR naming the built library unless env sets it.
RunResult run_editor(const fs::path& dir, const std::string& script,
                     const std::vector<std::string>& args = {},
                     const std::vector<std::string>& env = {});

// The editor's note on standard error when the input gives no font (before it
// starts a blank one), and its last line on standard output after writing the font.
inline std::string blank_font_note(const std::string& input, const std::string& reason = "No such file or directory") {
  return input + ": " + reason + "; starting a blank font\n";
}
inline std::string wrote_line(const std::string& output) { return "Wrote " + output + "\n"; }
// What the save says when output cannot be made, and what start-up says first about such an output.
inline std::string cannot_create(const std::string& output, const std::string& reason) {
  return "Unable to create output file\n" + output + ": " + reason + "\n";
}

// An 8-bit palette PNG as the script display writes it.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> index;             // colour index per pixel, row by row
  std::vector<std::array<uint8_t, 3>> plte;
  int bit_depth = 0;                      // 8 (screenshots) or 4 (pxt's pictures)
  int at(int x, int y) const { return index[size_t(y) * width + x]; }
};
// Where two screenshots first differ, or "" when they agree. Where two grid
// lines cross, the one drawn last shows; a drag and a change of character draw
// the lines in different orders, so with crossings false those points are not compared.
std::string first_difference(const Shot& a, const Shot& b, bool crossings = true);
Shot read_png(const fs::path& p);   // fails the current test when the file is not a palette PNG of 8 or 4 bits
