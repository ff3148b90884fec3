// The rescue file: what a fatal error leaves of the run's edits.
#include "editor/editor.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

const char* RESCUE_OUTPUT = nullptr;
unsigned char* RESCUE_BUFFER = nullptr;

namespace {

constexpr int MAX_TRIES = 100;  // "<base>.rescue", then ".rescue.1" .. ".rescue.99"

// Writes bytes under the first free name of the series; PXT_WRITE_OK and the
// name, PXT_WRITE_CREATE when the folder takes no new file.
int write_series(const std::string& base, const std::vector<unsigned char>& bytes, std::string* name) {
  for (int n = 0; n < MAX_TRIES; n++) {
    *name = base;
    *name += ".rescue";
    if (n > 0) {
      *name += '.';
      *name += std::to_string(n);
    }
    const int rv = PXT_WRITE_SAFELY(name->c_str(), bytes, true);
    if (rv != PXT_WRITE_EXISTS) return rv;
  }
  return PXT_WRITE_EXISTS;
}

}  // namespace

int WRITE_RESCUE(const char* output, const unsigned char* buffer, std::string* name) {
  if (buffer == nullptr || name == nullptr) return -1;
  name->clear();
  // 9 bytes a row and 48 rows hold every cell whole, whatever the font's own sizes.
  const std::vector<unsigned char> bytes = PXT_ENCODE(buffer, 64, 48, nullptr);
  if (bytes.empty()) return -1;

  std::string out = (output && *output) ? output : "a.out";
  std::string file = std::filesystem::path(out).filename().string();
  if (file.empty() || file == "." || file == "..") {
    // A folder was named as the output: the rescue goes inside it.
    file = "a.out";
    out = (std::filesystem::path(out) / file).string();
  }

  if (write_series(out, bytes, name) == PXT_WRITE_OK) return 0;
  // The output's folder takes no new file: the system's temporary directory instead.
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (!ec && write_series((temp / file).string(), bytes, name) == PXT_WRITE_OK) return 0;
  name->clear();
  return -1;
}
