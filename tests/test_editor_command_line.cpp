// The editor's command line beyond the two names: -h, --version, "--" before a
// name that starts with a dash, unknown options; and the notes it gives at a
// terminal and into a pipe alike (an input that did not open, the file written,
// why no window); and the example script of docs/script.md.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/editor_support.h"
#include "tests/harness.h"

namespace {

using editor_test::FontFile;

const std::string QUIT = "tick 3\nkey esc\n";

// The file SAVE_PXT writes for the blank font, and a small font it writes back as read.
FontFile blank_saved() { return FontFile(8, 47, 32, 24); }
FontFile small_font() {
  FontFile f(2, 10, 9, 10);
  for (int j = 0; j < 10; j++) f.at('A', j, 0) = uint8_t(0xC1 >> (j % 3));
  return f;
}

// The headless editor's settings for a run that builds its own environment.
std::vector<std::string> editor_env(const fs::path& dir, const std::string& script) {
  write_text(dir / "script.txt", script);
  return {"PXT_EDIT_SCRIPT=" + (dir / "script.txt").string(), "PXT_EDIT_PXR=" + build_path("PXT_EDIT.PXR").string()};
}

// Names in dir other than the script: what a run left behind.
std::vector<std::string> left_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename() != "script.txt") names.push_back(e.path().filename().string());
  return names;
}

TEST(EditorOptions, HelpAndVersionAnswerWithoutStarting) {
  struct Case {
    const char* option;
    const char* expect;  // found in standard output
  };
  for (const Case c : {Case{"-h", "Usage: pxt_edit [input [output]]\n       pxt_edit -- input [output]"}, Case{"--help", "Alt+Enter"},
                       Case{"--version", "pxt_edit " PXT_EDIT_VERSION "\n"}}) {
    SCOPED_TRACE(c.option);
    TempDir d;
    const RunResult r = run_program(build_path("pxt_edit"), {c.option}, d.path, {"PXT_EDIT_SCRIPT=/nonexistent"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(c.expect), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(d.path)) << "nothing is written";
  }
  // Beside names, and wherever they stand before "--": an answer, and the fonts
  // named are neither read nor written (a blank font used to go over myfont.pxt).
  const std::vector<std::vector<std::string>> beside = {
      {"--help", "myfont.pxt"}, {"myfont.pxt", "-h"}, {"--version", "in.pxt", "myfont.pxt"},
      {"in.pxt", "myfont.pxt", "--help"}, {"-h", "-x"}, {"--version", "--", "-x"}};
  for (const auto& args : beside) {
    SCOPED_TRACE(args.front() + " ... " + args.back());
    TempDir d;
    write_file(d / "in.pxt", small_font().bytes);
    write_file(d / "myfont.pxt", small_font().bytes);
    const RunResult r = run_editor(d.path, "not a command\n", args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(args[0] == "--version" ? "pxt_edit " : "Usage: pxt_edit", 0), 0u) << r.out;
    EXPECT_EQ(read_file(d / "myfont.pxt"), small_font().bytes);
    const std::vector<std::string> left = left_in(d.path);
    EXPECT_EQ(std::set<std::string>(left.begin(), left.end()), (std::set<std::string>{"in.pxt", "myfont.pxt"}));
  }
  TempDir d;
  const RunResult h = run_program(build_path("pxt_edit"), {"-h"}, d.path);
  const RunResult help = run_program(build_path("pxt_edit"), {"--help"}, d.path);
  EXPECT_EQ(h.out, help.out) << "-h is --help";
  for (const char* word : {"whole scale", "-- input", "whole bytes", "PXT_EDIT_PXR"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

TEST(EditorOptions, UnknownOptionsAreUsageErrorsBeforeAnythingStarts) {
  const std::vector<std::vector<std::string>> cases = {
      {"-x"}, {"--bogus"}, {"-x", "out.pxt"}, {"in.pxt", "-o"}, {"in.pxt", "out.pxt", "--help=me"}, {"-x", "-h"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front() + " ... " + args.back());
    TempDir d;
    write_file(d / "in.pxt", small_font().bytes);
    // A script that would fail to parse shows that the run never got as far as the display.
    const RunResult r = run_editor(d.path, "not a command\n", args);
    EXPECT_EQ(r.status, 2);
    std::string bad;
    for (const std::string& a : args)
      if (bad.empty() && a.size() > 1 && a[0] == '-') bad = a;  // the first option met decides
    EXPECT_EQ(r.err.rfind("pxt_edit: unknown option " + bad + " ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("Usage: pxt_edit"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(left_in(d.path), std::vector<std::string>{"in.pxt"}) << "no font is written";
  }
}

TEST(EditorOptions, DoubleDashMakesTheNextWordsNames) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* output;
    bool loaded;          // the output holds the input font
    const char* missing;  // else this input named no file: a blank font
  };
  const Case cases[] = {
      {"an input that starts with a dash", {"--", "-in.pxt", "out.pxt"}, "out.pxt", true, nullptr},
      {"both names start with a dash", {"--", "-in.pxt", "-out.pxt"}, "-out.pxt", true, nullptr},
      {"the mark between the names", {"-in.pxt", "--", "out.pxt"}, nullptr, false, nullptr},
      {"a missing input after it", {"--", "-missing.pxt"}, "a.out", false, "-missing.pxt"},
      {"a second mark is a name", {"--", "-in.pxt", "--"}, "--", true, nullptr},
      {"a lone dash is a name", {"-", "out.pxt"}, "out.pxt", false, "-"},
      {"an option after the mark is a name", {"--", "--help", "out.pxt"}, "out.pxt", false, "--help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    const FontFile in = small_font();
    write_file(d / "-in.pxt", in.bytes);
    const RunResult r = run_editor(d.path, QUIT, c.args);
    if (c.output == nullptr) {  // -in.pxt before the mark is an unknown option
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(left_in(d.path), std::vector<std::string>{"-in.pxt"});
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.missing ? blank_font_note(c.missing) : "");
    EXPECT_EQ(read_file(d / c.output), c.loaded ? in.bytes : blank_saved().bytes);
    EXPECT_EQ(read_file(d / "-in.pxt"), in.bytes) << "the input is only read";
  }
}

// At a terminal and into a pipe alike the editor says what it did with the names.
TEST(EditorNotes, TheMissingInputAndTheFileWrittenAreNamed) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string err;  // on standard error
    const char* written;
  };
  const Case cases[] = {
      {"missing input", {"myfont.pxt", "out.pxt"}, blank_font_note("myfont.pxt"), "out.pxt"},
      {"missing input, default output", {"myfont.pxt"}, blank_font_note("myfont.pxt"), "a.out"},
      {"a folder as input", {"folder", "out.pxt"}, blank_font_note("folder", "Is a directory"), "out.pxt"},
      {"a missing folder on the way", {"no/such.pxt", "out.pxt"}, blank_font_note("no/such.pxt"), "out.pxt"},
      {"an input that opens", {"in.pxt", "out.pxt"}, "", "out.pxt"},
      {"no names", {}, "", "a.out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    write_file(d / "in.pxt", small_font().bytes);
    fs::create_directory(d / "folder");
    const std::vector<std::string> env = editor_env(d.path, QUIT);
    const RunResult both = run_program_at_terminal(build_path("pxt_edit"), c.args, d.path, env, true, true);
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.err, c.err);
    // The line comes last, after the terminal is cleared for the text screen.
    const std::string line = wrote_line(c.written);
    ASSERT_GE(both.out.size(), line.size()) << both.out;
    EXPECT_EQ(both.out.substr(both.out.size() - line.size()), line) << both.out;
    EXPECT_EQ(both.out.find("Wrote "), both.out.rfind("Wrote ")) << "one line";
    EXPECT_TRUE(fs::exists(d / c.written));
    // Each note goes to its own stream, whichever of the two is a terminal: a
    // pipe gets exactly the note, with nothing of the screen's around it.
    const RunResult err_only = run_program_at_terminal(build_path("pxt_edit"), c.args, d.path, env, false, true);
    EXPECT_EQ(err_only.out, line);
    EXPECT_EQ(err_only.err, c.err);
    const RunResult out_only = run_program_at_terminal(build_path("pxt_edit"), c.args, d.path, env, true, false);
    EXPECT_EQ(out_only.err, c.err);
    EXPECT_EQ(out_only.out.substr(out_only.out.size() - std::min(out_only.out.size(), line.size())), line);
    const RunResult piped = run_program(build_path("pxt_edit"), c.args, d.path, env);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, line);
    EXPECT_EQ(piped.err, c.err);
  }
}

TEST(EditorNotes, NoLineNamesAFileThatWasNotWritten) {
  TempDir d;
  fs::create_directory(d / "tmp");
  std::vector<std::string> env = editor_env(d.path, QUIT);
  env.push_back("TMPDIR=" + (d / "tmp").string());
  const RunResult r =
      run_program_at_terminal(build_path("pxt_edit"), {"in.pxt", "nowhere/out.pxt"}, d.path, env, true, false);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("Wrote"), std::string::npos) << r.out;
  const RunResult help = run_program_at_terminal(build_path("pxt_edit"), {"--version"}, d.path, env, true, true);
  EXPECT_EQ(help.out, "pxt_edit " PXT_EDIT_VERSION "\n");
}

// No display at all: the VGA message, then the window system's reason (here at
// a terminal; the no-display window test has standard error in a file).
TEST(EditorNotes, WithoutADisplayTheReasonFollowsAtATerminal) {
  TempDir d;
  // A name without "=" takes the variable away (glibc's putenv).
  const std::vector<std::string> env = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER",
                                        "PXT_EDIT_SCRIPT", "PXT_EDIT_PXR=" + build_path("PXT_EDIT.PXR").string()};
  const RunResult r = run_program_at_terminal(build_path("pxt_edit"), {}, d.path, env, false, true);
  EXPECT_EQ(r.status, 1);
  const std::string first = "Sorry, this program requires a VGA display\n";
  ASSERT_EQ(r.err.rfind(first, 0), 0u) << r.err;
  const std::string second = r.err.substr(first.size());
  EXPECT_EQ(second.rfind("SDL: ", 0), 0u) << second;
  EXPECT_NE(second.find("neither DISPLAY nor WAYLAND_DISPLAY is set\n"), std::string::npos) << second;
  EXPECT_EQ(second.find('\n'), second.size() - 1) << "one line";
  EXPECT_TRUE(fs::is_empty(d.path));
  // The headless display's refusal has no reason to give.
  const RunResult script = run_program_at_terminal(build_path("pxt_edit"), {}, d.path,
                                                   editor_env(d.path, "nodisplay\n" + QUIT), false, true);
  EXPECT_EQ(script.status, 1);
  EXPECT_EQ(script.err, first);
}

// The example of docs/script.md, run as the page says: its painted cells reach the file.
TEST(ScriptDocs, TheExampleSavesWhatItPaints) {
  std::ifstream page(source_path("docs/script.md"));
  std::string line, script;
  bool inside = false;
  while (std::getline(page, line)) {
    if (line == "## Example") inside = true;
    else if (inside && line.rfind("    ", 0) == 0) script += line.substr(4) + "\n";
    else if (inside && !script.empty()) break;
  }
  ASSERT_NE(script.find("screenshot painted.png"), std::string::npos) << script;
  TempDir d;
  const RunResult r = run_editor(d.path, script);
  ASSERT_EQ(r.status, 0) << r.err;
  // Columns 17 to 19 of grid row 40: stored row 16 of A's 24, byte 2 of its 5.
  FontFile want = blank_saved();
  want.at('A', 40 - 24, 2) = 0x70;
  EXPECT_EQ(read_file(d / "a.out"), want.bytes);
  EXPECT_TRUE(fs::exists(d / "painted.png"));
}

// A file that is no font the editor reads ends the run with the loader's message,
// then a line naming the file with its size beside the size its header asks for.
TEST(EditorNotes, AFileThatIsNoFontIsNamedWithItsSize) {
  std::string passwd;
  while (passwd.size() < 1000) passwd += "root:x:0:0:root:/root:/bin/bash\n";
  std::string eight_by_47(1234, '\0');
  eight_by_47[0] = 8, eight_by_47[1] = 47;
  FontFile wide = small_font();
  wide.size('!', 65, 2);
  struct Case {
    const char* name;
    std::string bytes;
    std::string err;
  };
  const Case cases[] = {
      {"notes.txt", eight_by_47,
       "File size mismatch in load_pxt\n"
       "notes.txt: not a font that pxt_edit reads (1,234 bytes; a PXT font with this header would be 36,290)\n"},
      {"passwd", passwd,
       "Font height of 111 rows is more than 48 in load_pxt\n"
       "passwd: not a font that pxt_edit reads (1,024 bytes; a PXT font with this header would be 1,214,978)\n"},
      {"short", std::string(100, '\x01'),
       "File size mismatch in load_pxt\nshort: not a font that pxt_edit reads (100 bytes; a PXT font is at least 194)\n"},
      {"one", "\x08",
       "File size mismatch in load_pxt\none: not a font that pxt_edit reads (1 byte; a PXT font is at least 194)\n"},
      {"wide.pxt", std::string(wide.bytes.begin(), wide.bytes.end()),
       "Character 33 is 65 pixels wide, more than 64, in load_pxt\n"
       "wide.pxt: not a font that pxt_edit reads (2,114 bytes, the size of a PXT font with this header)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    write_text(d / c.name, c.bytes);
    const RunResult r = run_editor(d.path, QUIT, {c.name, "out.pxt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(left_in(d.path), std::vector<std::string>{c.name}) << "nothing is written";
  }
}

// An output that cannot be written is named at start-up in the words the save
// ends with; the run goes on and ends as it always did, the edits rescued.
TEST(EditorNotes, AnOutputThatCannotBeWrittenIsNamedAtStartUp) {
  struct Case {
    const char* output;
    const char* reason;
  };
  for (const Case c : {Case{"nowhere/out.pxt", "No such file or directory"}, Case{"folder", "Is a directory"},
                       Case{"file.txt/out.pxt", "Not a directory"}}) {
    SCOPED_TRACE(c.output);
    TempDir d;
    fs::create_directory(d / "folder");
    write_text(d / "file.txt", "text");
    fs::create_directory(d / "tmp");
    std::vector<std::string> env = {"TMPDIR=" + (d / "tmp").string()};
    const RunResult r = run_editor(d.path, "tick 2\nclick 201 273\ntick 3\nkey esc\ntick\n", {"in.pxt", c.output}, env);
    const std::string said = std::string("Unable to create output file\n") + c.output + ": " + c.reason + "\n";
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.err.rfind(blank_font_note("in.pxt"), said.size()), said.size()) << r.err;
    EXPECT_EQ(r.err.substr(0, said.size()), said) << "said first, before the work";
    const std::string end = r.err.substr(said.size() + blank_font_note("in.pxt").size());
    EXPECT_EQ(end.rfind(said + "The font being edited was saved to ", 0), 0u) << end;
  }
  // A writable output says nothing at start-up, and the probe leaves nothing beside it.
  TempDir d;
  const RunResult r = run_editor(d.path, QUIT, {"in.pxt", "out.pxt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, blank_font_note("in.pxt"));
  const std::vector<std::string> left = left_in(d.path);
  EXPECT_EQ(left, std::vector<std::string>{"out.pxt"});
}

}  // namespace
