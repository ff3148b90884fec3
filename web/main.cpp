// The web page's program: the editor's own MAIN, with the font kept in the
// browser's storage after every step, and the conversions the page offers
// (a scalable face read at a size, "download as" every writable format).
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "editor/editor.h"
#include "formats/formats.h"
#include "screen/backends/web.h"

namespace {

// The IndexedDB-backed folder the page mounts; the font of the run goes there.
constexpr const char* STORED_FONT = "/store/font.pxt";

// What the stored file was made from: the working buffer and the sizes the markers set.
uint64_t font_key(const unsigned char* buffer) {
  uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](unsigned v) { h = (h ^ v) * 1099511628211ull; };
  for (int i = 0; i < PXT_BUFFER_SIZE; i++) mix(buffer[i]);
  for (const int v : {MAX_X, MAX_Y, EDIT_DROP, TOP_LINE}) mix(unsigned(v));
  return h;
}

uint64_t stored_key = 0;
bool stored = false;

// clang-format off
EM_JS(void, web_stored, (), { Module.web.stored(); });
// The run is over with this status (the page's own sign: after a wait, main's
// return reaches no exit of the runtime).
EM_JS(void, web_ended, (int status), { Module.web.ended(status); });
// clang-format on

// After a step: the font as the editor's save writes it, when it changed.
void keep_font() {
  if (!RESCUE_BUFFER) return;
  const uint64_t key = font_key(RESCUE_BUFFER);
  if (stored && key == stored_key) return;
  // A store that refuses the write (full) is tried again at the next step.
  if (const char* problem = PXT_SAVE(STORED_FONT, RESCUE_BUFFER, nullptr)) {
    static bool said = false;
    if (!said) std::fprintf(stderr, "The browser's storage did not take the font: %s", problem);
    said = true;
    return;
  }
  stored_key = key;
  stored = true;
  web_stored();
}

// Emscripten starts with a mask of 0777, which would make every file written
// one that nobody may read or write again; the usual mask instead.
const mode_t usual_mask = umask(022);

}  // namespace

extern "C" {

// 1 when the file is a face that needs a pixel size (TrueType, OpenType).
EMSCRIPTEN_KEEPALIVE int web_scalable(const char* path) {
  std::vector<unsigned char> bytes;
  std::string reason;
  if (FONT_FILE_BYTES(path, &bytes, &reason) != 0) return 0;
  const FORMAT* f = FORMAT_DETECT(bytes, path);
  return f && f->scalable ? 1 : 0;
}

// Whether the editor would load path, or end at its start with a message (which
// is then said as the editor says it): 0 loads, -1 does not. The page asks
// first, so a file the editor refuses leaves the run in progress alone.
EMSCRIPTEN_KEEPALIVE int web_check(const char* path) {
  // The editor's own opening decides, so what it would refuse at its start is said here first.
  const FORMAT* format = nullptr;
  std::string error;
  const int import = WHOLE_OPEN(path, 0, &format, &error);
  if (import < 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return -1;
  }
  if (import > 0) return 0;
  std::vector<unsigned char> bytes;
  if (FILE* f = std::fopen(path, "rb")) {
    unsigned char piece[1 << 16];
    size_t n = 0;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0 && bytes.size() <= FONT_MAX_FILE_BYTES)
      bytes.insert(bytes.end(), piece, piece + n);
    std::fclose(f);
  }
  if (const char* problem = PXT_CHECK(bytes.data(), bytes.size())) {
    std::fputs(problem, stderr);
    std::fputs(PXT_NOT_A_FONT(path, bytes.data(), bytes.size()).c_str(), stderr);
    return -1;
  }
  return 0;
}

// pxt convert IN OUT [--to FORMAT] [--size PIXELS]: 0, or -1 after the reason on standard error.
EMSCRIPTEN_KEEPALIVE int web_convert(const char* in, const char* to, const char* out, int size_px) {
  FORMAT_OPTIONS options;
  options.size_px = size_px;
  options.input = in;
  FONT font;
  const FORMAT* found = nullptr;
  std::string error;
  if (FONT_READ(in, nullptr, options, &font, &found, &error) != 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return -1;
  }
  const FORMAT* forced = to && *to ? FORMAT_NAMED(to) : nullptr;
  if (to && *to && !forced) {
    std::fprintf(stderr, "%s: no such format\n", to);
    return -1;
  }
  std::vector<std::string> notes;
  if (FONT_WRITE(out, forced, font, options, &error, &notes) != 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return -1;
  }
  for (const std::string& note : notes) std::fprintf(stderr, "%s: %s\n", out, note.c_str());
  return 0;
}

// The formats that can be written, one a line: name, first extension, summary (tab-separated).
EMSCRIPTEN_KEEPALIVE const char* web_writers() {
  static std::string list;
  list.clear();
  for (const FORMAT& f : FORMAT_TABLE()) {
    if (!f.write) continue;
    const std::string ext = f.extensions;
    list += std::string(f.name) + "\t" + ext.substr(0, ext.find(' ')) + "\t" + f.summary + "\n";
  }
  return list.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
  setenv("PXT_EDIT_PXR", "/PXT_EDIT.PXR", 0);  // built into the page
  px_web_set_step_hook(keep_font);
  const int status = MAIN(argc, argv);
  web_ended(status);
  return status;
}
