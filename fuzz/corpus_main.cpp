// Replays a fuzz corpus: runs every file of the named folders through the target once.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Gives a fuzz target an ordinary main: each file is read whole and passed in-process, so a trap
// in the target ends the run there.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  int files = 0;
  for (int a = 1; a < argc; a++) {
    std::error_code ec;
    // With ec a missing path gives false instead of throwing.
    if (!std::filesystem::is_directory(argv[a], ec)) {
      std::fprintf(stderr, "corpus folder not found: %s\n", argv[a]);
      return 1;
    }
    for (const auto& e : std::filesystem::recursive_directory_iterator(argv[a])) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      files++;
    }
  }
  std::printf("%d corpus files replayed\n", files);
  // Replaying nothing, from empty folders or no arguments, counts as failure.
  return files > 0 ? 0 : 1;
}
