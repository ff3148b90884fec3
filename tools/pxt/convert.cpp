// pxt convert IN OUT: one font read whole, written whole (or the --chars codes
// of it), what either had to cut listed.
#include "tools/pxt/pxt_tool.h"

#include <cstdio>

namespace pxt_tool {

int convert(const Options& o) {
  const std::string& in = o.args[0];
  const std::string& out = o.args[1];
  if (same_file(in, out)) return fail(out + ": is the input file; the input is never written");
  FONT font;
  const FORMAT* found = nullptr;
  if (read_whole(in, o, &font, &found) != OK) return FAILED;
  for (const std::string& note : font.notes) std::fprintf(stderr, "pxt: %s: %s\n", in.c_str(), note.c_str());
  std::string error;
  std::vector<std::string> notes;
  FORMAT_OPTIONS options = o.format;
  options.input = in;  // also guards the files a writer adds beside OUT (BMFont's pages)
  if (FONT_WRITE(out.c_str(), o.to, font, options, &error, &notes) != 0) return fail(error);
  for (const std::string& note : notes) std::fprintf(stderr, "pxt: %s: %s\n", out.c_str(), note.c_str());
  return OK;
}

}  // namespace pxt_tool
