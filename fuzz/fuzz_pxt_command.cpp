// pxt's command line over real files in a folder of its own: arbitrary bytes as
// the input font, under a name of any format, through convert, info, render and
// sheet. Every run ends with status 0 or 1 (the words are always well formed),
// the input is never written, and a converted font is a regular file that pxt
// reads again.
//   byte 0: the command (low two bits), --size (next three: none, or 6..30),
//           whether a --cell is given (bit 5) and the output kind (top two);
//   byte 1: the input's extension; byte 2: the output's extension (convert);
//   the rest: the input file.
#include "tools/pxt/pxt_tool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* INPUT_NAMES[] = {"in.pxt", "in.bdf", "in.pcf.gz", "in.fnt", "in.ttf", "in.psf",
                                       "in.psf.gz", "in.hex", "in.yaff", "in.png", "in.bin", "in.gz"};
constexpr const char* OUTPUT_NAMES[] = {"out.pxt", "out.bdf", "out.psf", "out.hex", "out.yaff",
                                        "out.png", "out.fnt", "out.ttf", "out.bdf.gz", "out.psf.gz"};

std::vector<uint8_t> contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int run(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  PXT_RESET_FONTS();  // render and sheet define the font in the renderer's slots
  return pxt_tool::run(int(words.size()), argv.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const bool quiet = [] {
    // What the commands print is not the point; the sanitizers' reports go to standard error.
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    return null >= 0 && dup2(null, 1) == 1;
  }();
  (void)quiet;
  const fs::path& d = FUZZ_FOLDER("fuzz_pxt_command");
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(d)) fs::remove_all(e.path(), ec);
  const int command = data[0] & 3;
  const int size_px = (data[0] >> 2) & 7;
  const bool cell = data[0] & 0x20;
  const fs::path in = d / INPUT_NAMES[data[1] % std::size(INPUT_NAMES)];
  const fs::path out = d / (command == 0 ? OUTPUT_NAMES[data[2] % std::size(OUTPUT_NAMES)] : "out.png");
  const std::vector<uint8_t> input(data + 3, data + size);
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size()));
  std::vector<std::string> words = {"pxt"};
  switch (command) {
    case 0: words.insert(words.end(), {"convert", in.string(), out.string()}); break;
    case 1: words.insert(words.end(), {"info", in.string()}); break;
    case 2: words.insert(words.end(), {"render", in.string(), "Ab\\ng 1", "-o", out.string()}); break;
    default: words.insert(words.end(), {"sheet", in.string(), "-o", out.string()}); break;
  }
  if (size_px) words.insert(words.end(), {"--size", std::to_string(2 + size_px * 4)});
  if (cell && command != 2) words.insert(words.end(), {"--cell", std::to_string(1 + data[2] % 16) + "x" + std::to_string(1 + data[1] % 24)});
  if (command == 0 && (data[0] >> 6) == 1) words.insert(words.end(), {"--name", std::string(1 + data[2] % 40, 'N')});
  const int status = run(words);
  if (status != 0 && status != 1) __builtin_trap();
  if (contents(in) != input) __builtin_trap();  // the input is never written
  if (status == 0 && command != 1) {
    // A sheet of a font past one page of 256 codes is written as pages OUT-XX.png.
    bool pages = false;
    if (command == 3)
      for (const auto& e : fs::directory_iterator(d))
        pages = pages || (e.path().filename().string().starts_with("out-") && e.is_regular_file(ec));
    if (!fs::is_regular_file(out, ec) && !pages) __builtin_trap();
    // What convert wrote is read again (not the PNG sheet and the scalable face,
    // which need cells or a size, nor BMFont, which has no reader).
    const std::string ext = out.extension().string();
    if (command == 0 && ext != ".fnt" && ext != ".png" && ext != ".ttf") {
      FONT font;
      std::string error;
      if (FONT_READ(out.c_str(), nullptr, FORMAT_OPTIONS{}, &font, nullptr, &error) != 0) __builtin_trap();
    }
  }
  return 0;
}
